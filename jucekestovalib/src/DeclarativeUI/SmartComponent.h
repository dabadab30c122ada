#pragma once

// The base of every component that GUI XML declares: a JUCE component that is also its own
// drawable (background, border, text), a registry of named slots and of named signals, an owned
// list of named smart children laid out relative to it, and an ordered set of listeners. The
// standard signals and slots are registered on first request by name. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/KDrawable.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IRegisterSignalSlotListener;

class SmartComponent : public juce::Component, public KDrawable, public Slots, public Signals
{
public:
    // How a child of the list follows this component's size.
    enum LayoutMode : std::int32_t
    {
        kLayoutFixed = 0,        // left where it is
        kLayoutRelative = 1,     // fractions of this component's size
        kLayoutRootScale = 2,    // unscaled bounds times the root view's scale
        kLayoutDesktopScale = 3, // unscaled bounds through the root view's desktop scale
    };

    struct ChildEntry
    {
        std::string mName;
        std::unique_ptr<SmartComponent> mChild;
        double mRelative[4] = {0, 0, 0, 0}; // x / W, y / H, width / W, height / H
        double mUnscaled[4] = {0, 0, 0, 0}; // x, y, width, height at scale 1
    };

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;
    SmartComponent(const SmartComponent&) = delete;
    SmartComponent& operator=(const SmartComponent&) = delete;

    // ---- Hooks the builder runs -------------------------------------------------------------
    virtual void UpdateAfterChildrenLoading() {}
    virtual void InitAfterAllGUILoaded() {}
    virtual void InitAsynchronouslyAtTheEnd() {}
    // Takes the root view state of the nearest smart-component parent.
    virtual void AttachToRootView();
    void SetRootViewState(RootViewState* state) { mRootViewState = state; }
    RootViewState* GetRootViewState() const { return mRootViewState; }

    // ---- Painting (own drawable, extra drawables, foreground, disabled overlay) ---------------
    virtual void PaintContent(juce::Graphics& g);
    virtual void PaintDisabledOverlay(juce::Graphics& g);
    virtual void ChangeSkin(const std::string& skinName);
    virtual void ReloadSkin(const std::string& skinName);
    // The extra drawables are owned and drawn after the component's own face.
    void AddExtraDrawable(std::unique_ptr<IDrawable> drawable);

    // ---- Children and layout ------------------------------------------------------------------
    // Appends the child with its bounds relative to this component's current size (a size of 0
    // gives fractions of 0). The caller also makes it a JUCE child.
    void AddSmartChild(std::unique_ptr<SmartComponent> child);
    // First child of that name, searching the children's children when recursive; a miss logs
    // once, at the outermost call.
    SmartComponent* GetChild(const std::string& name, bool recursive);
    // Hands the first child of that name back to the caller, alive; null when absent.
    std::unique_ptr<SmartComponent> ReleaseChild(const std::string& name);
    void RemoveSmartChild(SmartComponent* child);
    void DeleteAllChildren();
    const std::vector<ChildEntry>& GetChildEntries() const { return mChildren; }
    const std::string& GetLastAddedChild() const { return mLastAddedChild; }
    void SetChildRelativeBounds(SmartComponent* child, int x, int y, int width, int height);
    void UpdateRelativeBoundsInParent();

    virtual void UpdateDrawablesBounds();
    virtual void UpdateLayout();
    virtual void UpdateChildrenLayout();
    virtual void SetSize(int width, int height);
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    virtual int GetSpaceBelowOnDisplay();
    virtual float GetScale();
    virtual juce::Rectangle<int> GetScaledBounds();
    std::int32_t GetLayoutMode() const { return mLayoutMode; }
    void SetLayoutMode(std::int32_t mode) { mLayoutMode = mode; }

    // ---- Visibility ---------------------------------------------------------------------------
    // Every listener may veto; a vetoed call leaves the JUCE visibility as it was.
    void setVisible(bool shouldBeVisible) override;
    bool GetWantedVisibility() const { return mWantedVisibility; }
    virtual void Show(const std::string& text);
    virtual void Hide(const std::string& text);
    virtual void ShowIfPositive(int value);
    virtual void HideIfPositive(int value);
    virtual void ShowingChanged(bool showing);

    // ---- Enablement, colours, alpha -----------------------------------------------------------
    void enablementChanged() override;
    void SetTextColour(juce::Colour colour) override;
    void SetTextDisableColour(juce::Colour colour);
    juce::Colour GetTextDisableColour() const { return mTextDisableColour; }
    juce::Colour GetEnabledTextColour() const { return mTextColourEnabled; }
    juce::Colour GetForegroundColour() const { return mForegroundColour; }
    void SetForegroundColour(juce::Colour colour) { mForegroundColour = colour; }
    juce::Colour GetDisableColour() const { return mDisableColour; }
    void SetDisableColour(juce::Colour colour) { mDisableColour = colour; }
    virtual juce::Colour& GetHoverColour() { return mHoverColour; }
    virtual void UpdateOnColorChanged() {}
    virtual bool IsHighlighted();
    void SetForcedHighlight(bool on) { mForcedHighlight = on; }
    // opacity 0..1; applied to the children of the list as well when asked.
    virtual void SetAlpha(float opacity, bool applyToChildren);

    // ---- Text ---------------------------------------------------------------------------------
    // A new text emits "TextChanged" and "TextChangedVoid"; the same text does nothing. No repaint.
    void SetText(const std::string& text) override;
    void FitHeightToText();
    void FitWidthToText();
    void SetFitHeightToText(bool on);
    void SetFitWidthToText(bool on);
    void SetEllipsize(bool on) { mEllipsize = on; }

    // ---- Images -------------------------------------------------------------------------------
    // Roles keep the full name the image manager found; false for an empty or unknown file.
    bool AddImage(const std::string& role, const std::string& file, bool reportMissing);
    bool AddImageStrip(const std::string& role, const std::string& file);
    void RemoveImage(const std::string& role);
    const std::vector<std::pair<std::string, std::string>>& GetImageRoles() const { return mImageRoles; }

    // ---- Listeners ----------------------------------------------------------------------------
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    const std::set<ISmartComponentListener*>& GetListeners() const { return mListeners; }

    // ---- Link, shadow, rotation, misc ---------------------------------------------------------
    // Only http, https and mailto links are kept and opened (GUI XML is outside input); any other
    // is refused with a log line.
    virtual void SetLink(const std::string& link);
    const std::string& GetLink() const { return mLink; }
    static bool IsOpenableLink(const std::string& link);
    virtual bool GetShouldSaveBounds() { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool on) { mShouldSaveBounds = on; }
    void SetDropShadow(bool on);
    bool HasDropShadow() const { return mDropShadow != nullptr; }
    // Degrees, clockwise on screen, about the component's centre; reapplied by every layout.
    void SetRotation(float degrees);
    float GetRotation() const { return mRotation; }
    std::string DescribeBounds(int x, int y) const;
    void SetClickOnMouseDown(bool on) { mClickOnMouseDown = on; }
    bool GetClickOnMouseDown() const { return mClickOnMouseDown; }
    std::uint32_t GetBuildFlags() const { return mBuildFlags; }
    void SetBuildFlags(std::uint32_t flags) { mBuildFlags = flags; }

    // ---- Signals and slots --------------------------------------------------------------------
    // The standard names (17 signals, 30 slots); any other is asked of the delegate.
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    void SetSignalSlotDelegate(IRegisterSignalSlotListener* delegate) { mSignalSlotDelegate = delegate; }
    IRegisterSignalSlotListener* GetSignalSlotDelegate() const { return mSignalSlotDelegate; }

    // ---- Toolkit overrides --------------------------------------------------------------------
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void moved() override;

protected:
    // Opens an accepted link with the system's browser; tests replace it.
    virtual void OpenLink(const std::string& link);

private:
    struct StandardSignals;
    template <typename Signature, typename... Args>
    static void Emit(const std::unique_ptr<Signal<Signature>>& signal, Args&&... args);
    SmartComponent* FindChild(const std::string& name, bool recursive);
    void LogMouseEvent(const char* kind, const juce::MouseEvent& e, bool debugLine = false);
    void ApplyTextColourForEnablement();
    template <typename Call>
    void ForEachListener(Call&& call);

    juce::Colour mDisableColour{0xD4555555u};
    juce::Colour mBackgroundDisableColour{kUnsetColourArgb};
    juce::Colour mForegroundColour{kUnsetColourArgb};
    juce::Colour mHoverColour;
    juce::Colour mTextDisableColour{kUnsetColourArgb};
    juce::Colour mTextColourEnabled{kUnsetColourArgb};
    bool mBackgroundGradient = false;
    std::string mLink;
    float mRotation = 0.0f;
    bool mShouldSaveBounds = true;
    bool mForcedHighlight = false;
    bool mWantedVisibility = true;
    std::unique_ptr<juce::DropShadowEffect> mDropShadow;
    bool mEllipsize = false;
    bool mFitHeightToText = false;
    bool mFitWidthToText = false;
    std::vector<std::pair<std::string, std::string>> mImageRoles;
    std::vector<std::unique_ptr<IDrawable>> mExtraDrawables;
    bool mClickOnMouseDown = false;
    std::set<ISmartComponentListener*> mListeners;
    IRegisterSignalSlotListener* mSignalSlotDelegate = nullptr;
    std::vector<ChildEntry> mChildren;
    RootViewState* mRootViewState = nullptr;
    std::int32_t mLayoutMode = kLayoutRelative;
    std::string mLastAddedChild;
    std::unique_ptr<StandardSignals> mSignals;
    std::uint32_t mBuildFlags = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
