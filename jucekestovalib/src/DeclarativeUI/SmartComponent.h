#pragma once

// The base of every component that GUI XML declares: a JUCE component that is also its own
// drawable (background, border, text), a registry of named slots and of named signals, an owned
// list of named smart children laid out relative to it, and an ordered set of listeners. The
// standard signals and slots are registered on first request by name. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/graphics/KDrawable.h"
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
struct BuilderContext;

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

    // ---- Painting -------------------------------------------------------------------------------
    // Content image, or background (hover and disabled colours), background image, border, debug
    // name, text, extra drawables and the foreground colour, in this order.
    virtual void PaintContent(juce::Graphics& g);
    // Derived widgets call it; the component's own painting does not.
    virtual void PaintDisabledOverlay(juce::Graphics& g);
    // Run by paintOverChildren: the red debug frame and the debug outline when switched on.
    virtual void PaintDebugFrame(juce::Graphics& g);
    virtual void ChangeSkin(const std::string& skinName);
    virtual void ReloadSkin(const std::string& skinName);
    // The extra drawables are owned and drawn after the component's own face.
    void AddExtraDrawable(std::unique_ptr<IDrawable> drawable);
    void AddDrawable(std::unique_ptr<IDrawable> drawable) { AddExtraDrawable(std::move(drawable)); }
    const std::vector<std::unique_ptr<IDrawable>>& GetExtraDrawables() const { return mExtraDrawables; }
    // Hands the extra drawables over (the component no longer draws them).
    std::vector<std::unique_ptr<IDrawable>> TakeExtraDrawables() { return std::exchange(mExtraDrawables, {}); }
    // A copy for a clone of this component: DrawableImage, KDrawable and DrawableLine are known;
    // null gives null; any other type throws CException.
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* drawable);

    // Fractions (x, y, w, h) of the component's size left unpainted; a region without area is none.
    void SetExcludedRegion(juce::Rectangle<float> fractions) { mExcludedRegion = fractions; }
    juce::Rectangle<float> GetExcludedRegion() const { return mExcludedRegion; }
    // The pixel rectangle the excluded region takes out of the clip (empty when none).
    juce::Rectangle<int> GetExcludedPixels() const;
    void SetDebugFrame(bool on) { mDebugFrame = on; }
    void SetDebugOutline(bool on) { mDebugOutline = on; }
    // A finished image drawn in place of the component's whole face.
    void SetContentImage(const juce::Image& image) { mContentImage = image; }

    // ---- Snapshots ----------------------------------------------------------------------------
    // While on, the sub-tree is drawn only from the snapshot image (animations switch it).
    void SetSnapshotMode(bool on)
    {
        mSnapshotMode = on;
        if (on && mRootViewState != nullptr)
            mRootViewState->mSnapshotsUsed = true;
    }
    bool IsInSnapshotMode() const { return mSnapshotMode; }
    void SetSnapshotRefresh(bool on) { mSnapshotRefresh = on; }
    void SetSnapshotImage(const juce::Image& image) { mSnapshotImage = image; }
    const juce::Image& GetSnapshotImage() const { return mSnapshotImage; }
    // The nearest smart-component ancestor is in snapshot mode, or one of its own ancestors is.
    bool HasAncestorInSnapshotMode() const;
    // The component's local bounds at the scale of its display, with what OpenGL draws of the
    // tree (JUCE's own snapshot leaves those areas empty).
    juce::Image CreateSnapshotImage();
    // The same of `area` (local), drawn into the part of `target` that corresponds to area times
    // the display scale, cleared first; a part outside the target logs "Could not create snapshot
    // for component <name>" and leaves the target as it was.
    void CreateSnapshot(juce::Image& target, juce::Rectangle<int> area);
    virtual void RefreshSnapshot();
    // Draws into a snapshot (in this component's units, `area` local) what the components of the
    // sub-tree that draw their area with OpenGL show, while the root view has a context and its
    // tree draws with OpenGL.
    void DrawOpenGLIntoSnapshot(juce::Graphics& g, juce::Rectangle<int> area);
    // What an OpenGL-drawn component shows in a snapshot: its whole face as its own painting gives
    // it (in its units). A component whose picture exists only in its OpenGL drawing overrides it.
    virtual void PaintForSnapshot(juce::Graphics& g) { paintEntireComponent(g, false); }

    // ---- OpenGL -------------------------------------------------------------------------------
    virtual bool IsOpenGLRendered() const { return mOpenGLRendered; }
    // Draws the component with OpenGL; the context is current. Nothing here.
    virtual void RenderOpenGL() {}
    void UpdateOpenGLFlag();
    // The tree needs OpenGL frames of its own (not only those that repaints bring).
    virtual bool NeedsOpenGLRendering() const;
    // Under OpenGL the component's area is drawn by its RenderOpenGL, before the component layer:
    // its parent leaves that area open.
    virtual bool DrawsItsAreaWithOpenGL() const { return IsOpenGLRendered(); }
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    // Renders the OpenGL-drawn components of the tree, each child clipped to its bounds (rotated
    // children to the box their rotation sweeps). `offset` is this component's place in the target.
    virtual void RenderOpenGLTree(int offsetX, int offsetY);

    // ---- Children and layout ------------------------------------------------------------------
    // Appends the child with its bounds relative to this component's current size (a size of 0
    // gives fractions of 0). The caller also makes it a JUCE child.
    void AddSmartChild(std::unique_ptr<SmartComponent> child);
    // First child of that name, searching the children's children when recursive; a miss logs
    // once, at the outermost call.
    SmartComponent* GetChild(const std::string& name, bool recursive);
    // The top of the built tree this component is in: the outermost smart component above it,
    // short of the root view and the base view, which hold the tree without listing it as a child.
    SmartComponent* GetTreeRoot();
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
    // No check: the role takes that file name.
    void SetImageName(const std::string& role, const std::string& file);
    void RemoveImage(const std::string& role);
    // The role's file name, or the empty text.
    const std::string& GetImageFileName(const std::string& role) const;
    std::string GetBackgroundImageName() const { return GetImageFileName("bg-image"); }
    // The manager's image of the role (reloaded when not cached); an unknown role: a null image.
    juce::Image GetImage(const std::string& role);
    // Size of frame `frame` of the role's strip: knob.png, frame 12, reads knob12.png.
    bool GetImageStripFrameSize(const std::string& role, std::int32_t frame, std::int32_t& width,
                                std::int32_t& height) const;
    // A width or height that is 0 or less takes the image's.
    void SetSizeFromImage(const std::string& role);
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

    // ---- GUI XML attributes and the attribute table -------------------------------------------
    // Reads the common attributes of a component element into `component` (position and size,
    // images, colours, switches, text fitting, rotation, the "graphics" drawables). Throws
    // CException; what was set before the error stays set.
    static void GetSmartComponentAttribute(const XmlNode* element, SmartComponent& component, BuilderContext& context);
    // The table "smartcomponent": the drawable's entries and the component's own.
    const AttributeTable& GetAttributes() const override;

    bool GetCheckBounds() const { return mCheckBounds; }
    void SetCheckBounds(bool on) { mCheckBounds = on; }
    bool GetImageCorners() const { return mImageCorners; }
    void SetImageCorners(bool on) { mImageCorners = on; }
    bool GetBackgroundGradient() const { return mBackgroundGradient; }
    void SetBackgroundGradient(bool on) { mBackgroundGradient = on; }
    bool GetForegroundGradient() const { return mForegroundGradient; }
    void SetForegroundGradient(bool on) { mForegroundGradient = on; }
    juce::Colour GetBackgroundDisableColour() const { return mBackgroundDisableColour; }
    void SetBackgroundDisableColour(juce::Colour colour) { mBackgroundDisableColour = colour; }
    // The hover colour, and repaint on mouse activity exactly when it is visible (alpha above 0).
    void SetHoverColour(juce::Colour colour);
    bool GetRepaintsOnMouseActivity() const { return mRepaintsOnMouseActivity; }
    bool GetAlphaHitTestOff() const { return mAlphaHitTestOff; }
    void SetAlphaHitTestOff(bool on) { mAlphaHitTestOff = on; }
    float GetAlphaHitTestThreshold() const { return mAlphaHitTestThreshold; }
    void SetAlphaHitTestThreshold(float threshold) { mAlphaHitTestThreshold = threshold; }
    bool GetEllipsize() const { return mEllipsize; }
    bool GetFitHeightToText() const { return mFitHeightToText; }
    bool GetFitWidthToText() const { return mFitWidthToText; }
    // Where a popup of this component opens, relative to its top-left corner ("popup-position").
    // Unset (both coordinates kUnsetPopupPosition) until the element gives one: the popups then
    // open beside the component by their own rule, not at its corner.
    static constexpr int kUnsetPopupPosition = 2147483647;
    juce::Point<int> GetPopupPosition() const { return mPopupPosition; }
    void SetPopupPosition(juce::Point<int> position) { mPopupPosition = position; }

    // ---- Signals and slots --------------------------------------------------------------------
    // Connections into this component's slots stop being called from now on (bindings and
    // widgets call it as their teardown starts).
    using Slots::ExpireSlotConnections;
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
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void moved() override;

protected:
    void SetOpenGLRendered(bool on) { mOpenGLRendered = on; }
    // Renders `child` at its position plus the offset inside its own clip (the OpenGL renderer is
    // set): what RenderOpenGLTree does for each visible smart child.
    void RenderOpenGLChild(SmartComponent& child, int offsetX, int offsetY);
    // "ComponentDraggedY" with `y`, when the signal exists, for a component that reports a drag of
    // its children in its own coordinates.
    void EmitComponentDraggedY(int y);
    // "TextChanged" with `text`, when the signal exists, for a component whose own text differs
    // from the one its drawable shows.
    void EmitTextChanged(const std::string& text);
    // "HeightChanged" and "WidthChanged" with the current size (the end of a layout).
    void EmitSizeChanged();
    // Opens an accepted link with the system's browser; tests replace it.
    virtual void OpenLink(const std::string& link);

private:
    struct StandardSignals;
    template <typename Signature, typename... Args>
    static void Emit(const std::unique_ptr<Signal<Signature>>& signal, Args&&... args);
    SmartComponent* FindChild(const std::string& name, bool recursive);
    // Takes out of the clip the areas of the descendants drawn with OpenGL (`offset`: this
    // component's place in the painting component).
    void ExcludeOpenGLAreas(juce::Graphics& g, juce::Point<int> offset) const;
    void LogMouseEvent(const char* kind, const juce::MouseEvent& e, bool debugLine = false);
    void ApplyTextColourForEnablement();
    template <typename Call>
    void ForEachListener(Call&& call);

    juce::Colour mDisableColour{0xD4555555u};
    juce::Colour mBackgroundDisableColour{kUnsetColourArgb};
    juce::Colour mForegroundColour{kUnsetColourArgb};
    juce::Colour mHoverColour;
    bool mForegroundGradient = false;
    bool mRepaintsOnMouseActivity = false;
    bool mImageCorners = false;
    bool mCheckBounds = true;
    bool mAlphaHitTestOff = false;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    juce::Point<int> mPopupPosition{kUnsetPopupPosition, kUnsetPopupPosition};
    juce::Rectangle<float> mExcludedRegion;
    bool mDebugFrame = false;
    bool mDebugOutline = false;
    juce::Image mContentImage;
    bool mSnapshotMode = false;
    bool mSnapshotRefresh = false;
    juce::Image mSnapshotImage;
    bool mOpenGLRendered = false;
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
