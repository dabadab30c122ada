#pragma once

// The GUI XML "presetloader": shows the name of the preset it holds, opens the pack menu when
// pressed and reports the choice through its "ComponentChanged" signal. It loads nothing itself:
// whoever is connected to it loads the chosen preset (the multi loader reads the chosen identity
// and part from its menu). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    // "mode" ("single", "multi", "all"; anything else is "all"), "display-multi-child" and
    // "display-preset-name" ("0" or "1"; another value stops the build).
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* manager);
    static std::int32_t ParseMode(const std::string& text);

    PresetLoaderComponent(const std::string& name, WrapperLib::IPresetManager* manager, std::int32_t mode,
                          bool displayMultiChild, bool displayPresetName);
    ~PresetLoaderComponent() override;

    // The selected identity (not its part) becomes `identity`; its name is shown when the loader
    // shows names; with `notify` "ComponentChanged" goes out.
    void SetPreset(const PresetDataId& identity, bool notify);
    // The shown name with the manager's modified mark (added once).
    void UpdateDisplayedName();
    PresetPopupMenu& GetMenu() { return mMenu; }
    bool GetDisplayPresetName() const { return mDisplayPresetName; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void enablementChanged() override;

private:
    WrapperLib::IPresetManager* mManager;
    bool mDisplayPresetName;
    PresetPopupMenu mMenu;
    DeclarativeUI::Signal<void(const std::string&)> mOpenPopup;
    DeclarativeUI::Signal<void(const std::string&)> mPresetNameHovered;
};

} // namespace Kestova::JuceKestovaLib
