#pragma once

// The root component of the editor ("JUCED_VIEW_COMP"): the controller keeps it (with the tree
// built into it) while the host closes and reopens its window; each host view shows it while it
// lives. Its size is the editor's natural size: when the tree inside changes it, the host view
// asks the host to resize its window. It carries the editor-wide signals through which the
// controller tells the tree what it does: "CurrentGuiVariation" (text: the splash image of the
// instrument whose part view is being built, empty when done), "CurrentGuiBuildInvalid" (a part
// view failed to build), "CurrentSlotEdited" (int: the part slot being edited), "GuiLoaded"
// (after every build of the tree), "SetAudioSettingsEnabled" (int: 1 while a stand-alone host
// offers its audio settings), "KeyPressedEchap" (Escape), "CanOptimizeSize" (int: 1 while a
// larger size of the editor would fit on its screen) and "BaseViewLoaded" (a host view shows the
// root). Its slots: "OpenAudioSettings" asks that host to open them; "OpenAbout" shows the about
// box, "OptimizeSize" fits the editor to its screen now, "Automap" reloads the current slot's
// macro mapping, "FocusSearchBar" is Ctrl+F (the preset search bar takes the keyboard), "ZoomIn"
// and "ZoomOut" step the builder's sizes; each of these does nothing outside a host view.
//
// While a host view shows it, a timer fits it to the screen it is on every 100 ms (UpdateSize):
// when the tree grows or shrinks at the same size (a panel opens: KEYS), when the view is placed
// in a host window and on "OptimizeSize", the screen fit chooses the largest size whose editor
// fits below the view's top on that display (the controller's fit; without one the root's height
// is cut to the space).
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

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class UIBuilder;
}

namespace Kestova::WrapperLib {

class JucedBaseView;
class JucedViewComp;

// Runs the root's UpdateSize every 100 ms while the root sits in a host view.
class SizeUpdaterTimer : public juce::Timer
{
public:
    static constexpr int kPeriodMs = 100;
    explicit SizeUpdaterTimer(JucedViewComp& view) : mView(view) {}
    void timerCallback() override;

private:
    JucedViewComp& mView;
};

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
    // The builder of the tree (the zoom slots, the about box, the search bar); not owned.
    void SetUIBuilder(JuceKestovaLib::DeclarativeUI::UIBuilder* builder) { mBuilder = builder; }
    JuceKestovaLib::DeclarativeUI::UIBuilder* GetUIBuilder() const { return mBuilder; }
    // What the slot "Automap" runs (the controller's macro mapping of the current slot).
    void SetAutomap(std::function<void()> automap) { mAutomap = std::move(automap); }

    // ---- Fitting the screen ----------------------------------------------------------------------
    // The controller's fit: `space` is the room below the view's top on its display (a host's
    // content scale is not counted against it); `fit` chooses the size whose
    // editor fits there, `larger` answers whether a larger size than the shown one would.
    struct ScreenFit
    {
        std::function<void(int width, int space)> fit;
        std::function<bool(int width, int space)> larger;
    };
    void SetScreenFit(ScreenFit fit) { mScreenFit = std::move(fit); }
    // One step of fitting the view to its screen (the size timer's tick, "OptimizeSize").
    void UpdateSize();
    // The next UpdateSize fits the view to its screen (set by the host view's attached).
    void SetSizeUpdatePending() { mSizeUpdatePending = true; }
    bool IsSizeUpdatePending() const { return mSizeUpdatePending; }
    bool HasSizeTimer() const { return mSizeTimer != nullptr; }
    // The room below the view's top on the display its host view is on (host pixels), or the
    // root view's own measure outside a shown host view.
    int GetSpaceBelowOnDisplay() override;
    // Forgets the display scale seen last, then attaches the OpenGL context.
    void AttachToRootView() override;

    // What the editor does with a key no widget used (shortcuts): answers whether it used it. The
    // host view asks it for every key that reaches the editor's top window unused.
    using KeyHandler = std::function<bool(const juce::KeyPress&)>;
    void SetKeyHandler(KeyHandler handler) { mKeyHandler = std::move(handler); }
    bool HandleKey(const juce::KeyPress& key) { return mKeyHandler && mKeyHandler(key); }

    void paint(juce::Graphics& g) override;
    void childBoundsChanged(juce::Component* child) override;

private:
    // The display's work area that holds the view (its host view's top left when shown).
    const juce::Displays::Display* DisplayOfView() const;
    // The builder was told that the host takes vendor-specific callbacks.
    bool InVendorHost() const;

    JucedBaseView* mHostView = nullptr;
    JuceKestovaLib::DeclarativeUI::UIBuilder* mBuilder = nullptr;
    std::unique_ptr<SizeUpdaterTimer> mSizeTimer;
    ScreenFit mScreenFit;
    std::function<void()> mAutomap;
    float mLastDisplayScale = 0.0f;
    // In a host that takes vendor callbacks: the height the editor was last held to.
    int mHeightLimit = 0;
    bool mSizeUpdatePending = false;
    bool mCanOptimize = false;
    // The tree's height at the resolution scale it had: a change of height at the same scale is
    // a panel that opened or closed, and the view fits its screen again.
    int mLastContentHeight = 0;
    float mLastContentScale = 0.0f;
    std::unique_ptr<juce::Component> mContent;
    bool mFollowingContent = false;
    KeyHandler mKeyHandler;
    JuceKestovaLib::DeclarativeUI::Signal<void(const std::string&)> mGuiVariation;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mGuiBuildInvalid;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mSlotEdited;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mGuiLoaded;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mAudioSettingsEnabled;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mKeyPressedEchap;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mCanOptimizeSize;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mBaseViewLoaded;
    std::function<void()> mOpenAudioSettings;
};

} // namespace Kestova::WrapperLib
