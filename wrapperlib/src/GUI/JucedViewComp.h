#pragma once

// The root component of the editor ("JUCED_VIEW_COMP"): the controller keeps it (with the tree
// built into it) while the host closes and reopens its window; each host view shows it while it
// lives. Its size is the editor's natural size: when the tree inside changes it, the host view
// asks the host to resize its window. It carries the editor-wide signals through which the
// controller tells the tree what it does: "CurrentGuiVariation" (text: the splash image of the
// instrument whose part view is being built, empty when done), "CurrentGuiBuildInvalid" (a part
// view failed to build), "CurrentSlotEdited" (int: the part slot being edited), "GuiLoaded"
// (after every build of the tree) and "SetAudioSettingsEnabled" (int: 1 while a stand-alone host
// offers its audio settings). Its slot "OpenAudioSettings" asks that host to open them.
//
// It is the library's root view: each host view is its base view while it shows it, and once the
// host window holds it the root draws the editor through an OpenGL context where the display
// offers OpenGL 2 or later (in software otherwise). The built tree shares its render state.
//
// Message thread only, except the OpenGL renderer callbacks (the context's render thread).

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {

class JucedBaseView;

class JucedViewComp : public JuceKestovaLib::DeclarativeUI::ViewComp
{
public:
    static constexpr const char* kComponentName = "JUCED_VIEW_COMP";

    JucedViewComp();
    ~JucedViewComp() override;
    JucedViewComp(const JucedViewComp&) = delete;
    JucedViewComp& operator=(const JucedViewComp&) = delete;

    // Places the root in a host view or takes it out (null). The host view's base component is
    // the root's base view from then on.
    void SetHostView(JucedBaseView* view);
    JucedBaseView* GetHostView() const { return mHostView; }

    // The built tree: the root's only child, at (0, 0); the root takes its size and follows it.
    void SetContent(std::unique_ptr<juce::Component> content);
    juce::Component* GetContent() const { return mContent.get(); }
    // The tree needs frames of its own only when one of its components draws with OpenGL.
    bool NeedsOpenGLRendering() const override;
    // The host view sizes the base component (the root's size times the content scale).
    void UpdateBaseViewBounds() override;

    // Tells the host view that the editor's size changed; answers the host view's new height
    // (0 outside a host view).
    int ResizeParentView();

    // Emits "CurrentGuiVariation" with the instrument's splash image, or an empty text for an
    // empty name.
    void SetGuiVariation(const std::string& name);
    void EmitGuiBuildInvalid() { mGuiBuildInvalid(); }
    void EmitSlotEdited(std::int32_t slot) { mSlotEdited(static_cast<int>(slot)); }
    void EmitGuiLoaded() { mGuiLoaded(); }
    void EmitAudioSettingsEnabled(bool enabled) { mAudioSettingsEnabled(enabled ? 1 : 0); }
    void EmitKeyPressedEchap() { mKeyPressedEchap(); }
    // What the slot "OpenAudioSettings" runs (the controller's request to its stand-alone host).
    void SetOpenAudioSettings(std::function<void()> open) { mOpenAudioSettings = std::move(open); }

    // What the editor does with a key no widget used (shortcuts): answers whether it used it. The
    // host view asks it for every key that reaches the editor's top window unused.
    using KeyHandler = std::function<bool(const juce::KeyPress&)>;
    void SetKeyHandler(KeyHandler handler) { mKeyHandler = std::move(handler); }
    bool HandleKey(const juce::KeyPress& key) { return mKeyHandler && mKeyHandler(key); }

    void paint(juce::Graphics& g) override;
    void childBoundsChanged(juce::Component* child) override;

private:
    JucedBaseView* mHostView = nullptr;
    std::unique_ptr<juce::Component> mContent;
    bool mFollowingContent = false;
    KeyHandler mKeyHandler;
    JuceKestovaLib::DeclarativeUI::Signal<void(const std::string&)> mGuiVariation;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mGuiBuildInvalid;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mSlotEdited;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mGuiLoaded;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mAudioSettingsEnabled;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mKeyPressedEchap;
    std::function<void()> mOpenAudioSettings;
};

} // namespace Kestova::WrapperLib
