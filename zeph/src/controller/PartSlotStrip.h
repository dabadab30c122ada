#pragma once

// The GUI XML action "partslotstrip": the controls of one layered part (part slot 1 or 2) on the
// parts panel. Its preset loader chooses the part's preset (the pack menu, or its previous and
// next buttons through the loader's list) and loads it into the part slot, which takes the
// preset's instrument first; CLEAR empties the part (its engine and view go); EDIT shows the
// part's own view in its frame over the page, Close hides it again. The loader shows the name of
// the part's preset, and nothing while the part is empty. Each load and each CLEAR is one undo
// step ("Part <slot> Load : <name>", "Part <slot> Clear : <name>") that gives the part back as it
// was, its engine freed again when it was empty.
//
// Attributes: "slot" (1 or 2, required), "loader" (a "presetloader", required), and the
// optional components "previous", "next", "clear", "edit", "close", "frame" (shown by EDIT,
// hidden by Close) and "panel" (hidden by EDIT).
//
// Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {
class PresetLoaderComponent;
namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Kestova::JuceKestovaLib

namespace Kestova::Zeph {

class PartSlotStrip : public JuceKestovaLib::DeclarativeUI::ISmartComponentListener,
                      public JuceKestovaLib::DeclarativeUI::Slots,
                      public WrapperLib::IPresetManager::IListener
{
public:
    // Throws CException for a missing or wrong attribute or component.
    static std::unique_ptr<PartSlotStrip> Create(XmlNode* element, const std::string& name,
                                                 JuceKestovaLib::DeclarativeUI::UIBuilder& builder);

    PartSlotStrip(const std::string& name, std::int32_t slot, WrapperLib::IPresetManager* manager,
                  JuceKestovaLib::PresetLoaderComponent& loader);
    ~PartSlotStrip() override;
    PartSlotStrip(const PartSlotStrip&) = delete;
    PartSlotStrip& operator=(const PartSlotStrip&) = delete;

    void SetButtons(JuceKestovaLib::DeclarativeUI::SmartComponent* previous, JuceKestovaLib::DeclarativeUI::SmartComponent* next,
                    JuceKestovaLib::DeclarativeUI::SmartComponent* clear, JuceKestovaLib::DeclarativeUI::SmartComponent* edit,
                    JuceKestovaLib::DeclarativeUI::SmartComponent* close);
    void SetFrames(JuceKestovaLib::DeclarativeUI::SmartComponent* frame, JuceKestovaLib::DeclarativeUI::SmartComponent* panel);

    // Loads the loader's chosen preset into the part; false when nothing was loaded.
    bool LoadChosenPreset();
    // The previous (-1) or next (+1) preset of the loader's list into the part.
    bool Step(std::int32_t direction);
    bool Clear();
    void Edit();
    void Close();
    // The loader shows the part's preset.
    void ShowPart();

    std::int32_t GetSlot() const { return mSlot; }

    void onSmartComponentClicked(JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(JuceKestovaLib::DeclarativeUI::SmartComponent* component) override;
    // A screen built again while the part is shown shows its frame again.
    void onGuiLoaded() override;
    void OnCurrentPresetChanged() override { ShowPart(); }
    void OnPresetRefresh() override { ShowPart(); }

private:
    bool LoadIdentity(const JuceKestovaLib::PresetDataId& identity);
    bool PartHoldsInstrument() const;
    JuceKestovaLib::PresetDataId PartIdentity() const;
    void Forget(JuceKestovaLib::DeclarativeUI::SmartComponent* component);

    std::int32_t mSlot;
    WrapperLib::IPresetManager* mManager;
    JuceKestovaLib::PresetLoaderComponent* mLoader;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mPrevious = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mNext = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mClear = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mEdit = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mClose = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mFrame = nullptr;
    JuceKestovaLib::DeclarativeUI::SmartComponent* mPanel = nullptr;
};

} // namespace Kestova::Zeph
