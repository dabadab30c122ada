#pragma once

// The root of the product's editor tree: the builder makes the screen from the GUI XML into it and
// lives exactly as long as it (the builder goes first, while the widgets it made still exist; the
// widgets then let go of their parameters). When the build fails the screen keeps why, at a fixed
// size, and binds nothing: the editor's base view answers it as the builder and paints its error
// screen with that text over it.
//
// The values of the widgets under the mouse are the GUI XML's business: its message manager shows
// them. A GUI XML that declares the developer toolbar ("debugtoolbar") gets it over the top of
// the screen: its Save writes the selected component's position into the GUI XML file (and the
// edited display names into the description).
//
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/dialogs/DebugToolbar.h"
#include "zeph/src/controller/ZephUIBuilder.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::Zeph {

class ZephEditorScreen : public JuceKestovaLib::DeclarativeUI::SmartComponent,
                         public JuceKestovaLib::DeclarativeUI::ISmartComponentListener,
                         public JuceKestovaLib::DeclarativeUI::IEditorBuild
{
public:
    static constexpr int kErrorWidth = 800;
    static constexpr int kErrorHeight = 600;

    ZephEditorScreen();
    ~ZephEditorScreen() override;

    // Builds the GUI XML file at `guiPath` with the controller's parameters; false (the error kept
    // and shown) when it fails.
    // `midi` (may be null) gives the widgets their MIDI learn; `prepare` (may be empty) sets up
    // the new builder before it builds.
    bool Build(WrapperLib::IParamManager& manager, WrapperLib::JucedUIBuilder::NameResolver resolve,
               WrapperLib::IPresetManager* presetManager, const std::string& guiPath, std::int32_t slot,
               JuceKestovaLib::IMidiAssignmentManager* midi = nullptr,
               const std::function<void(ZephUIBuilder&)>& prepare = {});

    ZephUIBuilder* GetBuilder() const { return mBuilder.get(); }
    // The editor's root, whose editor-wide signals ("CurrentSlotEdited", "CurrentGuiBuildInvalid",
    // "CurrentGuiVariation", "GuiLoaded") GUI XML reaches under this screen's name, "View
    // Component". Set before Build; the root outlives the screen.
    void SetSignalSource(JuceKestovaLib::DeclarativeUI::Signals* root) { mSignalSource = root; }
    bool CreateSignal(const std::string& name) override;
    // The root's slots ("OpenAbout", "OptimizeSize", "ZoomIn" ...) are reached under this screen's
    // name the same way. Set before Build; the root outlives the screen.
    void SetSlotSource(JuceKestovaLib::DeclarativeUI::Slots* root) { mSlotSource = root; }
    bool CreateSlot(const std::string& name) override;
    const std::string& GetError() const { return mError; }

    // What the base view asks of the build.
    bool HasBuildError() const override { return !mError.empty(); }
    std::string GetBuildErrorText() const override { return mError; }
    // The developer toolbar's buttons.
    void onSmartComponentClicked(JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;

    JuceKestovaLib::DebugToolbar* GetDeveloperToolbar() const { return mToolbar.get(); }

private:
    void ShowDeveloperToolbar();

    std::unique_ptr<ZephUIBuilder> mBuilder;
    std::unique_ptr<JuceKestovaLib::DebugToolbar> mToolbar;
    std::string mError;
    JuceKestovaLib::DeclarativeUI::Signals* mSignalSource = nullptr;
    JuceKestovaLib::DeclarativeUI::Slots* mSlotSource = nullptr;
};

} // namespace Kestova::Zeph
