/*
 * Base widget of a declarative UI on JUCE: it paints itself from colours, images and text, owns
 * its children, lays them out and reports events through signals and listeners. Two child lists
 * matter: mChildren holds ownership and layout data, while JUCE's own child list drives painting,
 * OpenGL rendering and snapshots. A resize runs UpdateLayout, whose setBounds calls carry the
 * layout down the tree. The root view state taken over in AttachToRootView supplies the scale and
 * the OpenGL context, so scaling falls back to 1 and OpenGL drawing does nothing before that call.
 */
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponentStandardSignals.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {



// A null signal pointer is skipped, so callers need no check of their own; mSignals itself must
// still exist.
template <typename Signature, typename... Args>
void SmartComponent::Emit(const std::unique_ptr<Signal<Signature>>& signal, Args&&... args)
{
    if (signal != nullptr)
        (*signal)(std::forward<Args>(args)...);
}

// Walks a copy of the set but checks the live set before each call: a listener removed during the
// round is not called any more, and one added during it waits for the next round.
template <typename Call>
void SmartComponent::ForEachListener(Call&& call)
{
    // A listener may remove itself (or another) while it is called.
    const std::set<ISmartComponentListener*> listeners = mListeners;
    for (ISmartComponentListener* listener : listeners) {
        if (mListeners.count(listener) != 0)
            call(*listener);
    }
}

// ---- Construction ------------------------------------------------------------------------------

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String(name)),
      KDrawable(name),
      mHoverColour(KColour::GetColour("sc-hover")),
      mSignals(std::make_unique<StandardSignals>())
{
    // The skin's default text colour until one is given, so that enabling never blanks the text.
    mTextColourEnabled = GetTextColour();
}

SmartComponent::~SmartComponent()
{
    // Connections into this component's slots stop before anything of it goes.
    ExpireSlotConnections();
    // The set is emptied before the calls, so a listener that answers by calling RemoveListener
    // finds nothing to erase and the loop's own copy stays intact. Signals, children and images
    // still exist while the listeners run.
    const std::set<ISmartComponentListener*> listeners = std::move(mListeners);
    mListeners.clear();
    for (ISmartComponentListener* listener : listeners)
        listener->onSmartComponentDeleted(this);
    mSignals.reset();
    mChildren.clear();
    mExtraDrawables.clear();
    mImageRoles.clear();
    // JUCE keeps only a raw pointer to the effect, so it is detached before the shadow object is
    // freed. An effect set by someone else is left in place.
    if (mDropShadow != nullptr && getComponentEffect() == mDropShadow.get())
        setComponentEffect(nullptr);
    mDropShadow.reset();
}

// Takes the state from the nearest SmartComponent above, skipping plain JUCE components in
// between. That ancestor must be attached already, since its state is copied as it is now; without
// such an ancestor nothing changes.
void SmartComponent::AttachToRootView()
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent()) {
        if (auto* smart = dynamic_cast<SmartComponent*>(parent)) {
            mRootViewState = smart->GetRootViewState();
            UpdateOpenGLFlag();
            return;
        }
    }
}

// ---- Painting ----------------------------------------------------------------------------------

juce::Rectangle<int> SmartComponent::GetExcludedPixels() const
{
    // The region is given in fractions of the component's size. Written as a negated test, so a
    // NaN size also gives an empty rectangle. For a 200 by 100 component, the region (0.25, 0.5,
    // 0.5, 0.5) becomes x 50, y 50, width 100, height 50.
    if (!(mExcludedRegion.getWidth() > 0.0f && mExcludedRegion.getHeight() > 0.0f))
        return {};
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    return {static_cast<int>(width * mExcludedRegion.getX()), static_cast<int>(height * mExcludedRegion.getY()),
            static_cast<int>(mExcludedRegion.getWidth() * width), static_cast<int>(mExcludedRegion.getHeight() * height)};
}

// The loop finds the nearest SmartComponent ancestor and the recursion goes on from there, so
// plain JUCE components in the chain do not end the search.
bool SmartComponent::HasAncestorInSnapshotMode() const
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent()) {
        if (const auto* smart = dynamic_cast<const SmartComponent*>(parent))
            return smart->mSnapshotMode || smart->HasAncestorInSnapshotMode();
    }
    return false;
}

// Has three outcomes: in snapshot mode the stored image is stretched over the bounds; below an
// ancestor in snapshot mode nothing is drawn, because that ancestor's image stands for the whole
// subtree; otherwise the live content is painted. Each saveState has its restoreState under the
// same condition, so the two must be changed together.
void SmartComponent::paint(juce::Graphics& g)
{
    const bool excluding = mExcludedRegion.getWidth() > 0.0f && mExcludedRegion.getHeight() > 0.0f;
    if (excluding) {
        g.saveState();
        g.excludeClipRegion(GetExcludedPixels());
    }
    if (mSnapshotMode) {
        if (mSnapshotImage.isValid())
            g.drawImage(mSnapshotImage, 0, 0, getWidth(), getHeight(), 0, 0, mSnapshotImage.getWidth(),
                        mSnapshotImage.getHeight());
    } else if (!HasAncestorInSnapshotMode()) {
        // Live painting makes the old snapshot stale, so its pixels are released here.
        mSnapshotImage = juce::Image();
        // Under OpenGL, children that draw themselves with OpenGL are drawn before this layer:
        // it leaves their place open.
        const bool holes = mRootViewState != nullptr && mRootViewState->mOpenGLContext != nullptr;
        if (holes) {
            g.saveState();
            ExcludeOpenGLAreas(g, {0, 0});
        }
        PaintContent(g);
        if (holes)
            g.restoreState();
    }
    if (excluding)
        g.restoreState();
}

// Cuts the OpenGL areas of the subtree out of the clip. Positions add up on the way down: a child
// at (10, 20) with an OpenGL grandchild at (5, 5) excludes an area starting at (15, 25). The
// descent stops at a child that draws its own area, since its whole bounds are already cut out.
void SmartComponent::ExcludeOpenGLAreas(juce::Graphics& g, juce::Point<int> offset) const
{
    for (const ChildEntry& entry : mChildren) {
        const SmartComponent& child = *entry.mChild;
        if (!child.isVisible())
            continue;
        const juce::Point<int> position = offset + child.getPosition();
        if (child.DrawsItsAreaWithOpenGL())
            g.excludeClipRegion(child.getLocalBounds() + position);
        else
            child.ExcludeOpenGLAreas(g, position);
    }
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    // The image taken by RefreshSnapshot was painted with snapshot mode off and so already
    // contains the frame; drawing it again would double the translucent red.
    if (mSnapshotMode)
        return;
    const bool excluding = mExcludedRegion.getWidth() > 0.0f && mExcludedRegion.getHeight() > 0.0f;
    if (excluding) {
        g.saveState();
        g.excludeClipRegion(GetExcludedPixels());
    }
    PaintDebugFrame(g);
    if (excluding)
        g.restoreState();
}

// Paints from back to front: background colour, background image, border, text, extra drawables,
// and last the foreground colour, which therefore lies over the text. A step moved in this order
// changes what covers what.
void SmartComponent::PaintContent(juce::Graphics& g)
{
    // A content image replaces everything else, including border, text and extra drawables.
    if (mContentImage.isValid()) {
        g.drawImage(mContentImage, 0, 0, getWidth(), getHeight(), 0, 0, mContentImage.getWidth(),
                    mContentImage.getHeight());
        return;
    }
    // Background: disabled colour, else hover colour while highlighted, else the drawable's own.
    if (!isEnabled() && !IsUnsetColour(mBackgroundDisableColour))
        PaintBackground(g, false, false, mBackgroundDisableColour, mBackgroundGradient);
    else if (isEnabled() && IsHighlighted())
        PaintBackground(g, isMouseButtonDown(), true, GetHoverColour(), mBackgroundGradient);
    else
        PaintBackground(g, false, false, UnsetColour(), mBackgroundGradient);

    const std::string& background = GetImageFileName("bg-image");
    // The suffix test is case-sensitive: "logo.svg" is drawn as a vector drawable, while
    // "logo.SVG" takes the bitmap path below.
    const auto dot = background.find_last_of('.');
    if (dot != std::string::npos && background.compare(dot, std::string::npos, ".svg") == 0) {
        if (juce::Drawable* drawable = KestovaImageManager::GetInstance()->GetDrawable(background)) {
            const juce::Colour text = GetTextColour();
            g.setColour(text);
            // Black parts of the drawing take the text colour for this one draw. The drawable
            // comes from the image manager and outlives the call, so black is put back afterwards
            // for the next paint to find.
            drawable->replaceColour(juce::Colour(0xFF000000u), text);
            drawable->drawWithin(g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
            drawable->replaceColour(text, juce::Colour(0xFF000000u));
        }
    } else {
        if (mImageCorners) {
            g.saveState();
            // The corner size is used as it stands until the parent width and relative width are
            // both positive; then it counts as a fraction of their product. A size of 0.1 with
            // parent width 200 and relative width 1 gives a radius of 20.
            const float offset = GetBorderOffset();
            float corner = GetCornerSize();
            if (static_cast<float>(GetParentWidth()) > 0.0f && GetRelWidth() > 0.0f)
                corner = GetCornerSize() * static_cast<float>(GetParentWidth()) * GetRelWidth();
            juce::Path rounded;
            const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(offset);
            // Without corner flags every corner is rounded; with them only the flagged ones
            // (a corner is rounded when one of its two sides is flagged).
            const std::int32_t flags = GetCornerFlags();
            // The masks pair two sides for each corner: bit 1 is the top, 2 the bottom, 4 the left
            // and 8 the right. Flags of 1 round both top corners, and flags of 4 round both left
            // ones.
            if (flags == 0)
                rounded.addRoundedRectangle(area, corner);
            else
                rounded.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner, corner,
                                            (flags & 5) != 0, (flags & 9) != 0, (flags & 6) != 0, (flags & 10) != 0);
            g.reduceClipRegion(rounded);
        }
        // The hover image is optional: when the role is missing or its file does not load, the
        // highlighted component shows its normal image.
        juce::Image image;
        if (IsHighlighted())
            image = GetImage("bg-image-hover");
        if (!image.isValid())
            image = GetImage("bg-image");
        if (image.isValid())
            g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
        if (mImageCorners)
            g.restoreState();
    }

    PaintBorder(g);
    // Bit 0 of the build flags draws every component's outline and name as a layout aid, except
    // for the one named "RootWindow".
    if ((mBuildFlags & 1u) != 0 && getName() != "RootWindow") {
        g.drawRect(getLocalBounds(), 1);
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, false);
    }
    PaintText(g, mEllipsize);
    for (const auto& drawable : mExtraDrawables)
        drawable->Draw(g);
    if (!IsUnsetColour(mForegroundColour))
        PaintBackground(g, isEnabled() && isMouseButtonDown(), IsHighlighted(), mForegroundColour, mForegroundGradient);
}

// Unlike the disabled background colour, this one is painted as a separate step with the
// foreground gradient setting. It draws nothing while the component is enabled or the colour is
// unset.
void SmartComponent::PaintDisabledOverlay(juce::Graphics& g)
{
    if (isEnabled() || IsUnsetColour(mDisableColour))
        return;
    PaintBackground(g, false, IsHighlighted(), mDisableColour, mForegroundGradient);
}

void SmartComponent::PaintDebugFrame(juce::Graphics& g)
{
    if (mDebugFrame) {
        const juce::Colour red(0xFFFF0000u);
        // The cast picks JUCE's 8-bit overload of withAlpha; the float overload expects 0 to 1.
        // 0x33 is 51 of 255, a fill of 20 percent.
        PaintBackground(g, false, false, red.withAlpha(static_cast<std::uint8_t>(0x33)), false);
        DrawRoundedRectangle(g, red, 3.0f, {});
    }
    if (mDebugOutline) {
        // The outline uses the background colour made opaque, so that a translucent background
        // still gives a visible line. A fully transparent background says nothing useful about
        // colour, and yellow is used instead.
        const juce::Colour background = GetBackgroundColour();
        const juce::Colour outline =
            background.getAlpha() == 0 ? juce::Colour(0xFFFFFF00u) : background.withAlpha(static_cast<std::uint8_t>(0xFF));
        DrawRoundedRectangle(g, outline, 3.0f, {});
    }
}

// ---- Snapshots ---------------------------------------------------------------------------------

namespace {

// The scale of the display under the component's top left corner, or 1 when no display is found.
// Snapshots use it to get as many pixels as the screen shows.
float DisplayScaleOf(const juce::Component& component)
{
    if (const juce::Displays::Display* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(component.getScreenPosition()))
        return static_cast<float>(display->scale);
    return 1.0f;
}

// Looks below the component, not at the component itself. Hidden children are skipped with their
// subtrees, while plain JUCE children are searched because they may contain a SmartComponent.
bool HasOpenGLDrawnArea(const juce::Component& component)
{
    for (juce::Component* child : component.getChildren()) {
        if (!child->isVisible())
            continue;
        const auto* smart = dynamic_cast<const SmartComponent*>(child);
        if ((smart != nullptr && smart->DrawsItsAreaWithOpenGL()) || HasOpenGLDrawnArea(*child))
            return true;
    }
    return false;
}

// Paints, at their places relative to `top`, the visible components below `component` whose area
// OpenGL draws (what is below them is part of their own painting).
void PaintOpenGLDrawnAreas(juce::Graphics& g, const juce::Component& top, juce::Component& component,
                           juce::Rectangle<int> area)
{
    for (juce::Component* child : component.getChildren()) {
        if (!child->isVisible())
            continue;
        auto* smart = dynamic_cast<SmartComponent*>(child);
        if (smart == nullptr || !smart->DrawsItsAreaWithOpenGL()) {
            PaintOpenGLDrawnAreas(g, top, *child, area);
            continue;
        }
        // getLocalArea converts through all parents in between, so the bounds are in the
        // coordinates of `top` however deep the child lies.
        const juce::Rectangle<int> bounds = top.getLocalArea(child, child->getLocalBounds());
        if (!bounds.intersects(area))
            continue;
        // Clip and origin are undone at the end of each pass. The clip has to be set before the
        // origin moves, because its rectangle is in the coordinates of `top`.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(bounds.getIntersection(area));
        g.setOrigin(bounds.getPosition());
        smart->PaintForSnapshot(g);
    }
}

} // namespace

// Lets JUCE paint the tree into an image at display scale, then fills in the areas left to OpenGL.
// A 100 by 50 component at scale 2 gives a 200 by 100 image; the added transform lets the second
// step keep working in component coordinates.
juce::Image SmartComponent::CreateSnapshotImage()
{
    const float scale = DisplayScaleOf(*this);
    juce::Image image = createComponentSnapshot(getLocalBounds(), true, scale);
    if (image.isValid()) {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        DrawOpenGLIntoSnapshot(g, getLocalBounds());
    }
    return image;
}

// Renders `area`, given in component coordinates, into the matching place of an image the caller
// owns. At scale 1.5 the area (10, 10, 50, 20) lands on the pixels (15, 15, 75, 30). If the target
// is invalid or does not contain that part, the failure is logged and the target stays as it was.
void SmartComponent::CreateSnapshot(juce::Image& target, juce::Rectangle<int> area)
{
    const float scale = DisplayScaleOf(*this);
    const juce::Rectangle<int> part = (area.toFloat() * scale).getSmallestIntegerContainer();
    if (!target.isValid() || part.isEmpty() || !target.getBounds().contains(part)) {
        CLog::LogMessage("gui", LOG_ERROR, "Could not create snapshot for component " + getName().toStdString());
        return;
    }
    // A sub-image shares the target's pixels.
    juce::Image into = target.getClippedImage(part);
    // The snapshot may have transparent pixels, and without clearing, the target's earlier content
    // would show through them.
    into.clear(into.getBounds());
    juce::Graphics g(into);
    g.drawImageAt(createComponentSnapshot(area, true, scale), 0, 0);
    // Moves the area's corner to the origin first and scales second. With area corner (10, 10) and
    // scale 1.5, the component point (12, 10) lands on pixel (3, 0) of the sub-image.
    g.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()), static_cast<float>(-area.getY()))
                       .scaled(scale));
    DrawOpenGLIntoSnapshot(g, area);
}

void SmartComponent::DrawOpenGLIntoSnapshot(juce::Graphics& g, juce::Rectangle<int> area)
{
    // The parts OpenGL draws are painted into the snapshot by their components' own software
    // painting: the frame buffer belongs to the renderer's thread, and reading it back from the
    // message thread would make the snapshot wait for a frame.
    // Only a tree that draws with OpenGL now leaves areas open in JUCE's snapshot.
    if (mRootViewState == nullptr || mRootViewState->mOpenGLContext == nullptr || !mRootViewState->mOpenGLNeeded
        || !isVisible() || !HasOpenGLDrawnArea(*this))
        return;
    PaintOpenGLDrawnAreas(g, *this, *this, area);
}

// Renews the images of the topmost refreshable components in the tree. A component that renews its
// own image does not descend, since the image already shows its children; others pass the call to
// their visible children.
void SmartComponent::RefreshSnapshot()
{
    if (mSnapshotMode && mSnapshotRefresh) {
        // With the mode left on, paint would copy the old image and the children would draw
        // nothing. The mode has to be off for the time the tree is painted, and the new image is
        // stored before it goes on again.
        mSnapshotMode = false;
        mSnapshotImage = CreateSnapshotImage();
        mSnapshotMode = true;
        return;
    }
    for (int i = 0; i < getNumChildComponents(); ++i) {
        juce::Component* child = getChildComponent(i);
        if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
            smart->RefreshSnapshot();
    }
}

// ---- OpenGL ------------------------------------------------------------------------------------

void SmartComponent::UpdateOpenGLFlag()
{
    if (mRootViewState != nullptr && IsOpenGLRendered())
        mRootViewState->mOpenGLNeeded = true;
}

// Answers for the current tree: a component inside a hidden child does not count. The component's
// own visibility is not looked at, so the caller has to consider it.
bool SmartComponent::NeedsOpenGLRendering() const
{
    if (IsOpenGLRendered())
        return true;
    for (const ChildEntry& entry : mChildren) {
        if (entry.mChild->isVisible() && entry.mChild->NeedsOpenGLRendering())
            return true;
    }
    return false;
}

// Passes the notice down JUCE's child list, hidden components included, so that they are prepared
// before they are first shown. A plain JUCE child ends the descent on its branch.
void SmartComponent::OpenGLContextCreated()
{
    for (int i = 0; i < getNumChildComponents(); ++i) {
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OpenGLContextCreated();
    }
}

// Reaches the same components as OpenGLContextCreated, so whatever was set up there gets its turn
// to be released while the context still exists.
void SmartComponent::OpenGLContextClosing()
{
    for (int i = 0; i < getNumChildComponents(); ++i) {
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OpenGLContextClosing();
    }
}

// Draws this component first and its children after it, so children appear on top. The offsets are
// this component's position in the root's coordinates, and each level adds the child's own
// position. Snapshot mode, here or above, stops the drawing because the stored image stands in for
// it.
void SmartComponent::RenderOpenGLTree(int offsetX, int offsetY)
{
    if (mSnapshotMode || HasAncestorInSnapshotMode() || mRootViewState == nullptr)
        return;
    if (IsOpenGLRendered())
        RenderOpenGL();
    // Without a target there is no height to place clips against, so the tree is walked without
    // clipping or rotation.
    if (mRootViewState->mOpenGLTarget == nullptr) {
        for (int i = 0; i < getNumChildComponents(); ++i) {
            auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
            if (child != nullptr && child->isVisible())
                child->RenderOpenGLTree(child->getX() + offsetX, child->getY() + offsetY);
        }
        return;
    }
    for (int i = 0; i < getNumChildComponents(); ++i) {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (child != nullptr && child->isVisible())
            RenderOpenGLChild(*child, offsetX, offsetY);
    }
}

// Sets up clip and rotation for one child, renders its subtree and undoes both. The clip push and
// pop must stay paired on every path, as must the matrix push and pop, or later siblings are drawn
// in the wrong place.
void SmartComponent::RenderOpenGLChild(SmartComponent& child, int offsetX, int offsetY)
{
    RootViewState& root = *mRootViewState;
    const bool withGl = root.mOpenGLContext != nullptr;
    const int targetHeight = root.mTargetHeight > 0 ? root.mTargetHeight : root.mOpenGLTarget->getHeight();
    const int cx = child.getX() + offsetX;
    const int cy = child.getY() + offsetY;
    const int w = child.getWidth();
    const int h = child.getHeight();
    const float rotation = child.GetRotation();
    if (rotation == 0.0f) {
        // JUCE counts y from the top and OpenGL from the bottom, so y is flipped: in a target 600
        // high, a child at y 100 with height 50 gets a clip starting at 450.
        root.PushClip({cx, targetHeight - h - cy, w, h});
    } else {
        const float hx = static_cast<float>(w) * 0.5f;
        const float hy = static_cast<float>(h) * 0.5f;
        // The sign is reversed because with y pointing up a positive angle turns the other way
        // than in JUCE.
        const double t = -static_cast<double>(rotation) * juce::MathConstants<double>::pi / 180.0;
        const double c = std::cos(t);
        const double s = std::sin(t);
        // How far the corner (hx, hy) moves: the clip grows by that much on each side.
        const int a = static_cast<int>(std::abs(hx * c - hy * s - hx) + 0.5);
        // Adding 0.5 before the cast rounds the positive distance. A 100 by 50 child turned by 90
        // degrees gives a = 25 and b = 75, and so a clip of 150 by 200 around it.
        const int b = static_cast<int>(std::abs(hx * s + hy * c - hy) + 0.5);
        if (withGl) {
            using namespace juce::gl;
            // Rotates about the child's centre. OpenGL applies the last call first, so a point is
            // moved from the centre to the origin, turned, and moved back.
            glPushMatrix();
            glTranslatef(hx, hy, 0.0f);
            glRotatef(-rotation, 0.0f, 0.0f, 1.0f);
            glTranslatef(-hx, -hy, 0.0f);
        }
        const int width = w + 2 * a;
        const int height = h + 2 * b;
        root.PushClip({cx - a, targetHeight - h - cy - b, width < 1 ? 0 : width, height < 1 ? 0 : height});
        // The larger clip starts a to the left and b below the child's own corner; this shift
        // moves the drawing by the same amounts the other way.
        if (withGl)
            juce::gl::glTranslatef(static_cast<float>(a), static_cast<float>(b), 0.0f);
    }
    const juce::Rectangle<int> top = root.TopClip();
    // When the clip has shrunk to nothing, the child and everything below it are skipped.
    if (root.IsClipStackEmpty() || (top.getWidth() > 0 && top.getHeight() > 0)) {
        if (withGl && child.IsOpenGLRendered()) {
            using namespace juce::gl;
            glEnable(GL_LINE_SMOOTH);
            glMatrixMode(GL_PROJECTION);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glLoadIdentity();
        }
        child.RenderOpenGLTree(cx, cy);
    }
    root.PopClip();
    if (rotation != 0.0f && withGl) {
        // glPopMatrix works on the current matrix mode, and the block above or a descendant may
        // have left the projection matrix selected. The mode is set back first so that the pop
        // takes the modelview matrix.
        juce::gl::glMatrixMode(juce::gl::GL_MODELVIEW);
        juce::gl::glPopMatrix();
    }
}

void SmartComponent::ChangeSkin(const std::string& skinName)
{
    // The image manager has to switch first, so that the components reloading below look up their
    // images in the new skin.
    KestovaImageManager::GetInstance()->SetSkin(skinName);
    ReloadSkin(skinName);
    repaint();
}

// Applies the skin to this component, its extra drawables and its owned subtree. The image manager
// is not touched here, which is why ChangeSkin is the entry point for a real change.
void SmartComponent::ReloadSkin(const std::string& skinName)
{
    SetSkin(skinName);
    for (const auto& drawable : mExtraDrawables)
        drawable->SetSkin(skinName);
    for (const ChildEntry& entry : mChildren)
        entry.mChild->ReloadSkin(skinName);
    repaint();
}

void SmartComponent::AddExtraDrawable(std::unique_ptr<IDrawable> drawable)
{
    if (drawable == nullptr)
        return;
    // A drawable added after the last layout would otherwise have no size until the next resize.
    drawable->SetParentSize(getWidth(), getHeight());
    mExtraDrawables.push_back(std::move(drawable));
}

// ---- Children ----------------------------------------------------------------------------------

void SmartComponent::AddSmartChild(std::unique_ptr<SmartComponent> child)
{
    if (child == nullptr)
        return;
    // A parent of size 0 gives fractions of 0: an infinite fraction would later be converted to
    // int, which is undefined.
    const float inverseWidth = getWidth() != 0 ? 1.0f / static_cast<float>(getWidth()) : 0.0f;
    const float inverseHeight = getHeight() != 0 ? 1.0f / static_cast<float>(getHeight()) : 0.0f;
    ChildEntry entry;
    // The name is copied once, and lookups compare this copy: renaming the component later does
    // not change the name it is found by.
    entry.mName = child->getName().toStdString();
    entry.mRelative[0] = static_cast<float>(child->getX()) * inverseWidth;
    entry.mRelative[1] = static_cast<float>(child->getY()) * inverseHeight;
    entry.mRelative[2] = static_cast<float>(child->getWidth()) * inverseWidth;
    entry.mRelative[3] = static_cast<float>(child->getHeight()) * inverseHeight;
    entry.mUnscaled[0] = child->getX();
    entry.mUnscaled[1] = child->getY();
    entry.mUnscaled[2] = child->getWidth();
    entry.mUnscaled[3] = child->getHeight();
    entry.mChild = std::move(child);
    mLastAddedChild = entry.mName;
    mChildren.push_back(std::move(entry));
}

// Direct children are compared before any subtree is entered, so a near match wins over a deep
// one. Among children of the same name the one added first is returned. The pointer stays owned by
// its parent.
SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive)
{
    for (const ChildEntry& entry : mChildren) {
        if (entry.mName == name)
            return entry.mChild.get();
    }
    if (recursive) {
        for (const ChildEntry& entry : mChildren) {
            if (SmartComponent* found = entry.mChild->FindChild(name, true))
                return found;
        }
    }
    return nullptr;
}

// Same lookup as FindChild, but a miss is logged; FindChild suits places where a missing child is
// normal.
SmartComponent* SmartComponent::GetChild(const std::string& name, bool recursive)
{
    SmartComponent* found = FindChild(name, recursive);
    if (found == nullptr)
        CLog::LogMessage("gui", LOG_INFO, "Child ", name, " not found for component ", getName().toStdString(),
                         " - recursive search : ", recursive ? 1 : 0);
    return found;
}

// Climbs while the direct parent is a SmartComponent and stops just below a view, so the result is
// the top component inside that view. A plain JUCE parent also ends the climb. The result is never
// null: without a suitable parent it is this component.
SmartComponent* SmartComponent::GetTreeRoot()
{
    SmartComponent* root = this;
    while (auto* parent = dynamic_cast<SmartComponent*>(root->getParentComponent())) {
        if (dynamic_cast<ViewComp*>(parent) != nullptr || dynamic_cast<BaseView*>(parent) != nullptr)
            break;
        root = parent;
    }
    return root;
}

// Hands the first child of that name to the caller, who then owns it, and drops its layout entry.
// Returns null when no child has the name.
std::unique_ptr<SmartComponent> SmartComponent::ReleaseChild(const std::string& name)
{
    const auto found =
        std::find_if(mChildren.begin(), mChildren.end(), [&](const ChildEntry& entry) { return entry.mName == name; });
    if (found == mChildren.end())
        return nullptr;
    std::unique_ptr<SmartComponent> child = std::move(found->mChild);
    mChildren.erase(found);
    return child;
}

// The pointer is only compared, not followed, so one that is not in the list does nothing. After a
// successful call the caller's pointer is dangling.
void SmartComponent::RemoveSmartChild(SmartComponent* child)
{
    const auto found = std::find_if(mChildren.begin(), mChildren.end(),
                                    [&](const ChildEntry& entry) { return entry.mChild.get() == child; });
    if (found == mChildren.end())
        return;
    // Take the entry out first: the child's destructor may call back into this component.
    std::unique_ptr<SmartComponent> doomed = std::move(found->mChild);
    mChildren.erase(found);
    doomed.reset();
}

void SmartComponent::DeleteAllChildren()
{
    // The list is moved out before the children die, so a destructor that calls back into this
    // component sees no children instead of half-destroyed ones.
    std::vector<ChildEntry> doomed = std::move(mChildren);
    mChildren.clear();
    doomed.clear();
}

// Stores pixel bounds in both forms UpdateLayout can read: as fractions of the parent size and
// divided by the root scale. With parent width 400 and scale 2, an x of 100 becomes 0.25 and 50. A
// parent side of 0 gives fractions of 0. The child is not moved here.
void SmartComponent::SetChildRelativeBounds(SmartComponent* child, int x, int y, int width, int height)
{
    const double parentWidth = GetParentWidth();
    const double parentHeight = GetParentHeight();
    const double scale = GetScale();
    for (ChildEntry& entry : mChildren) {
        if (entry.mChild.get() != child)
            continue;
        entry.mRelative[0] = parentWidth != 0 ? x / parentWidth : 0.0;
        entry.mRelative[1] = parentHeight != 0 ? y / parentHeight : 0.0;
        entry.mRelative[2] = parentWidth != 0 ? width / parentWidth : 0.0;
        entry.mRelative[3] = parentHeight != 0 ? height / parentHeight : 0.0;
        entry.mUnscaled[0] = x / scale;
        entry.mUnscaled[1] = y / scale;
        entry.mUnscaled[2] = width / scale;
        entry.mUnscaled[3] = height / scale;
    }
}

// Called after a component has changed its own size. Without it, the next layout of the parent
// would put back the bounds recorded earlier.
void SmartComponent::UpdateRelativeBoundsInParent()
{
    for (juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent()) {
        if (auto* smart = dynamic_cast<SmartComponent*>(parent)) {
            smart->SetChildRelativeBounds(this, getX(), getY(), getWidth(), getHeight());
            return;
        }
    }
}

// ---- Layout ------------------------------------------------------------------------------------

namespace {
int Truncated(double value)
{
    // Layout values come from sizes and finite fractions; clamp so no conversion is undefined.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

// Places the owned children from their recorded bounds, then updates what depends on this
// component's own size. A child whose size changes gets its own resized call from JUCE and lays
// out its children in turn.
void SmartComponent::UpdateLayout()
{
    const double width = getWidth();
    const double height = getHeight();
    for (ChildEntry& entry : mChildren) {
        SmartComponent& child = *entry.mChild;
        switch (child.GetLayoutMode()) {
        // Follows the parent's size: a fraction of 0.5 in a parent 333 wide gives 166.5, rounded
        // to 167.
        case kLayoutRelative:
            child.setBounds(Truncated(width * entry.mRelative[0] + 0.5), Truncated(height * entry.mRelative[1] + 0.5),
                            Truncated(width * entry.mRelative[2] + 0.5), Truncated(height * entry.mRelative[3] + 0.5));
            break;
        // Ignores the parent's size and follows the root scale: an unscaled width of 101 at scale
        // 1.5 gives 151.5, rounded to 152.
        case kLayoutRootScale: {
            const double s = GetScale();
            child.setBounds(Truncated(s * entry.mUnscaled[0] + 0.5), Truncated(s * entry.mUnscaled[1] + 0.5),
                            Truncated(s * entry.mUnscaled[2] + 0.5), Truncated(s * entry.mUnscaled[3] + 0.5));
            break;
        }
        // Uses half the desktop scale; the 1 inside the bracket becomes the 0.5 needed for
        // rounding. A stored 100 gives 100 at desktop scale 2 and 150 at 3.
        case kLayoutDesktopScale: {
            const double d = mRootViewState != nullptr ? mRootViewState->mDesktopScale : 1.0;
            child.setBounds(Truncated((d * entry.mUnscaled[0] + 1) * 0.5), Truncated((d * entry.mUnscaled[1] + 1) * 0.5),
                            Truncated((d * entry.mUnscaled[2] + 1) * 0.5), Truncated((d * entry.mUnscaled[3] + 1) * 0.5));
            break;
        }
        // In other modes the child keeps the bounds it has.
        default:
            break;
        }
    }
    UpdateDrawablesBounds();
    // The pivot is the centre of the component, so a new size needs a new transform even when the
    // angle is the same.
    SetRotation(mRotation);
    EmitSizeChanged();
}

// Both signals go out with every layout, even if just one side changed or neither did, so
// receivers must accept repeated values.
void SmartComponent::EmitSizeChanged()
{
    Emit(mSignals->heightChanged, getHeight());
    Emit(mSignals->widthChanged, getWidth());
}

void SmartComponent::UpdateChildrenLayout()
{
    for (ChildEntry& entry : mChildren)
        entry.mChild->UpdateChildrenLayout();
}

// The component is itself a drawable, and its drawable parent size is the component's own size.
// GetParentWidth and GetParentHeight in this class therefore go with this component, not with its
// JUCE parent.
void SmartComponent::UpdateDrawablesBounds()
{
    SetParentSize(getWidth(), getHeight());
    for (const auto& drawable : mExtraDrawables)
        drawable->SetParentSize(getWidth(), getHeight());
}

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}

void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

float SmartComponent::GetScale()
{
    return mRootViewState != nullptr ? mRootViewState->mScale : 1.0f;
}

// Position and size are both multiplied: (10, 20, 30, 40) at scale 2 becomes (20, 40, 60, 80).
juce::Rectangle<int> SmartComponent::GetScaledBounds()
{
    return getBounds().toFloat().transformedBy(juce::AffineTransform::scale(GetScale())).toNearestInt();
}

int SmartComponent::GetSpaceBelowOnDisplay()
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    if (display == nullptr)
        return 0;
    return display->userArea.getHeight() - getY();
}

void SmartComponent::resized()
{
    // The layout runs first, so listeners already see the children in their new places.
    UpdateLayout();
    ForEachListener([this](ISmartComponentListener& listener) { listener.onSmartComponentResized(this); });
}

void SmartComponent::moved()
{
    // The rotation's pivot follows the component's position.
    if (mRotation != 0.0f)
        SetRotation(mRotation);
    ForEachListener([this](ISmartComponentListener& listener) { listener.onSmartComponentMoved(this); });
}

// ---- Visibility --------------------------------------------------------------------------------

void SmartComponent::setVisible(bool shouldBeVisible)
{
    // The wish is recorded even if a listener then refuses the change, so it can differ from
    // isVisible.
    mWantedVisibility = shouldBeVisible;
    bool allowed = true;
    ForEachListener([&](ISmartComponentListener& listener) {
        // Every listener is asked, even after a veto.
        allowed = listener.onSmartComponentVisibilityChange(this, shouldBeVisible) && allowed;
    });
    if (!allowed)
        return;
    juce::Component::setVisible(shouldBeVisible);
    // isShowing also depends on the ancestors: a component made visible inside a hidden parent
    // reports false here.
    ShowingChanged(isShowing());
    // JUCE calls visibilityChanged for the component itself but not for those below it, so the
    // owned children are told here.
    for (ChildEntry& entry : mChildren)
        entry.mChild->visibilityChanged();
}

// The text argument is ignored. isVisible and visibilityChanged go out on every call,
// switchToVisible just when the component was hidden before; that state has to be read before
// setVisible changes it.
void SmartComponent::Show(const std::string&)
{
    const bool wasVisible = isVisible();
    setVisible(true);
    Emit(mSignals->isVisible);
    Emit(mSignals->visibilityChanged, 1);
    if (!wasVisible)
        Emit(mSignals->switchToVisible);
}

// Counterpart of Show: switchToNotVisible goes out just when the component was visible before the
// call.
void SmartComponent::Hide(const std::string&)
{
    const bool wasVisible = isVisible();
    setVisible(false);
    Emit(mSignals->isNotVisible);
    Emit(mSignals->visibilityChanged, 0);
    if (wasVisible)
        Emit(mSignals->switchToNotVisible);
}

// Zero counts as not positive and hides the component.
void SmartComponent::ShowIfPositive(int value)
{
    if (value > 0)
        Show({});
    else
        Hide({});
}

// The reverse of ShowIfPositive: zero and negative values show the component.
void SmartComponent::HideIfPositive(int value)
{
    if (value > 0)
        Hide({});
    else
        Show({});
}

// Hidden children are left out with their subtrees, because they are not on screen whatever
// happens to their ancestors.
void SmartComponent::ShowingChanged(bool showing)
{
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentShowingChanged(this, showing); });
    for (ChildEntry& entry : mChildren) {
        if (entry.mChild->isVisible())
            entry.mChild->ShowingChanged(showing);
    }
}

// ---- Enablement and colours --------------------------------------------------------------------

void SmartComponent::ApplyTextColourForEnablement()
{
    // Without a disabled-text colour the text keeps its enabled colour.
    const bool useDisabled = !isEnabled() && !IsUnsetColour(mTextDisableColour);
    // Calls the base version on purpose: this class's SetTextColour would store the disabled
    // colour as the enabled one and come back here without end.
    KDrawable::SetTextColour(useDisabled ? mTextDisableColour : mTextColourEnabled);
}

void SmartComponent::enablementChanged()
{
    ApplyTextColourForEnablement();
    repaint();
}

// The first colour given also becomes the disabled colour if none is set. Later calls leave that
// one alone: after red and then blue, enabled text is blue and disabled text is red.
void SmartComponent::SetTextColour(juce::Colour colour)
{
    mTextColourEnabled = colour;
    if (IsUnsetColour(mTextDisableColour))
        mTextDisableColour = colour;
    ApplyTextColourForEnablement();
}

void SmartComponent::SetTextDisableColour(juce::Colour colour)
{
    mTextDisableColour = colour;
    ApplyTextColourForEnablement();
}

void SmartComponent::SetHoverColour(juce::Colour colour)
{
    mHoverColour = colour;
    // A fully transparent hover colour would change nothing on screen, so the repaints on entering
    // and leaving are switched off with it.
    mRepaintsOnMouseActivity = colour.getAlpha() != 0;
    setRepaintsOnMouseActivity(mRepaintsOnMouseActivity);
}

// The false argument leaves child components out: with the pointer over a child, this component is
// not highlighted unless that is forced.
bool SmartComponent::IsHighlighted()
{
    return isMouseOver(false) || mForcedHighlight;
}

void SmartComponent::SetAlpha(float opacity, bool applyToChildren)
{
    // Compares in steps of 1/255, so an opacity that rounds to the present value causes no call to
    // setAlpha. 0.5 becomes step 128; values outside 0 to 1 are clamped. Children receive the
    // opacity as it was passed in.
    const int wanted = std::clamp(juce::roundToInt(opacity * 255.0f), 0, 255);
    if (wanted != juce::roundToInt(getAlpha() * 255.0f))
        setAlpha(static_cast<float>(wanted) / 255.0f);
    if (applyToChildren) {
        for (ChildEntry& entry : mChildren)
            entry.mChild->SetAlpha(opacity, true);
    }
}

// ---- Text --------------------------------------------------------------------------------------

void SmartComponent::SetText(const std::string& text)
{
    // Setting the same text again sends no signal and does no fitting, which also ends loops
    // between components that copy each other's text.
    if (text == GetText())
        return;
    KDrawable::SetText(text);
    Emit(mSignals->textChanged, text);
    Emit(mSignals->textChangedVoid);
    if (IsMultiLine() && mFitHeightToText)
        FitHeightToText();
    else if (mFitWidthToText)
        FitWidthToText();
}

// Fitting the height and fitting the width exclude each other: turning one on turns the other off,
// while turning one off leaves the other as it is. The setting takes effect with the next change
// of text.
void SmartComponent::SetFitHeightToText(bool on)
{
    mFitHeightToText = on;
    if (on)
        mFitWidthToText = false;
}

void SmartComponent::SetFitWidthToText(bool on)
{
    mFitWidthToText = on;
    if (on)
        mFitHeightToText = false;
}

// Makes the component as high as its text, rounded up so that no line is cut: 17.2 becomes 18.
// Empty text keeps the height of one line.
void SmartComponent::FitHeightToText()
{
    const juce::Font font = GetEffectiveFont();
    const float height = GetText().empty() ? font.getHeight() : GetTextBounds(0).getBottom();
    SetHeight(static_cast<int>(std::ceil(height)));
    // The font was read before the resize and is set again after it, so the text is drawn with the
    // font it was measured in.
    SetFont(font);
    UpdateRelativeBoundsInParent();
}

void SmartComponent::FitWidthToText()
{
    const juce::Font font = GetEffectiveFont();
    // A space on each side is measured with the text and leaves a small margin at both ends.
    const float width = font.getStringWidthFloat(juce::String::fromUTF8((" " + GetText() + " ").c_str()));
    SetWidth(static_cast<int>(std::ceil(width)));
    UpdateRelativeBoundsInParent();
}

// ---- Images ------------------------------------------------------------------------------------

bool SmartComponent::AddImage(const std::string& role, const std::string& file, bool reportMissing)
{
    if (file.empty())
        return false;
    std::string fullName;
    if (!KestovaImageManager::GetInstance()->CheckImageExists(file, fullName, false, reportMissing))
        return false;
    for (auto& [existingRole, name] : mImageRoles) {
        if (existingRole == role) {
            name = fullName;
            return true;
        }
    }
    mImageRoles.emplace_back(role, fullName);
    return true;
}

bool SmartComponent::AddImageStrip(const std::string& role, const std::string& file)
{
    if (file.empty())
        return false;
    KestovaImageManager* images = KestovaImageManager::GetInstance();
    std::string fullName;
    if (!images->CheckImageExists(file, fullName, true, true))
        return false;
    for (auto& [existingRole, name] : mImageRoles) {
        if (existingRole == role) {
            name = fullName;
            // When a role gets a strip in place of another, its frames are loaded anew; a role
            // seen for the first time is just recorded.
            images->ReloadImageStrip(fullName);
            return true;
        }
    }
    mImageRoles.emplace_back(role, fullName);
    return true;
}

void SmartComponent::RemoveImage(const std::string& role)
{
    std::erase_if(mImageRoles, [&](const auto& entry) { return entry.first == role; });
}

// Stores the name as given, without checking that the file exists, unlike AddImage; a wrong name
// shows up later as an invalid image.
void SmartComponent::SetImageName(const std::string& role, const std::string& file)
{
    for (auto& [existingRole, name] : mImageRoles) {
        if (existingRole == role) {
            name = file;
            return;
        }
    }
    mImageRoles.emplace_back(role, file);
}

const std::string& SmartComponent::GetImageFileName(const std::string& role) const
{
    // Callers get a reference, so the empty result needs an object that outlives the call. A
    // reference to a stored name holds just until the roles are changed.
    static const std::string none;
    for (const auto& [existingRole, name] : mImageRoles) {
        if (existingRole == role)
            return name;
    }
    return none;
}

juce::Image SmartComponent::GetImage(const std::string& role)
{
    const std::string& file = GetImageFileName(role);
    if (file.empty())
        return {};
    KestovaImageManager* images = KestovaImageManager::GetInstance();
    // The cache is asked first, and a miss loads the file once. If that fails too, the returned
    // image is invalid, so callers test isValid.
    juce::Image cached = images->GetCachedImage(file);
    if (cached.isValid())
        return cached;
    images->ReloadImage(file);
    return images->GetCachedImage(file);
}

bool SmartComponent::GetImageStripFrameSize(const std::string& role, std::int32_t frame, std::int32_t& width,
                                            std::int32_t& height) const
{
    const std::string& file = GetImageFileName(role);
    if (file.empty())
        return false;
    // The extension starts at the last '.' of the last path component.
    const auto slash = file.find_last_of("/\\");
    const auto dot = file.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? file.substr(0, dot) : file;
    const std::string extension = hasExtension ? file.substr(dot) : std::string();
    // Each frame is a file of its own, with the number placed before the extension: "knob.png" and
    // frame 3 give "knob3.png". In "a.b/knob" the dot belongs to the folder, so the result is
    // "a.b/knob3".
    const std::string path =
        KestovaImageManager::GetInstance()->ResolveImagePath(stem + std::to_string(frame) + extension);
    return KestovaImageManager::ReadImageSize(path, width, height);
}

void SmartComponent::SetSizeFromImage(const std::string& role)
{
    const std::string& file = GetImageFileName(role);
    if (file.empty())
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (!KestovaImageManager::ReadImageSize(KestovaImageManager::GetInstance()->ResolveImagePath(file), width, height))
        return;
    // The image fills in just the sides that are not set yet: a component of 40 by 0 with an image
    // of 64 by 32 becomes 40 by 32.
    setBounds(getX(), getY(), getWidth() <= 0 ? width : getWidth(), getHeight() <= 0 ? height : getHeight());
}

// ---- Listeners ---------------------------------------------------------------------------------

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    CLog::LogMessage("gui", LOG_DEBUG, "Add Listeners for widget ", getName().toStdString(), " : ",
                     listener->GetListenerName());
    // Adding a listener twice has no further effect, since the set holds it once. The component
    // does not own it, so a listener must remove itself before it is destroyed.
    mListeners.insert(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    // The name is read from the listener below, so an unregistered pointer, which may be null,
    // must not get that far.
    if (mListeners.count(listener) == 0)
        return;
    CLog::LogMessage("gui", LOG_DEBUG, "Remove Listeners for widget ", getName().toStdString(), " : ",
                     listener->GetListenerName());
    mListeners.erase(listener);
}

// ---- Link, shadow, rotation --------------------------------------------------------------------

bool SmartComponent::IsOpenableLink(const std::string& link)
{
    std::string lower;
    for (const char c : link.substr(0, 8))
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const auto startsWith = [&](const char* prefix) { return lower.rfind(prefix, 0) == 0; };
    const bool schemeAllowed = startsWith("http://") || startsWith("https://") || startsWith("mailto:");
    // Control characters never reach the browser's command line.
    const bool clean = std::none_of(link.begin(), link.end(), [](char c) {
        // The cast matters where char is signed: the bytes of UTF-8 letters would be negative and
        // count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    return schemeAllowed && clean;
}

void SmartComponent::SetLink(const std::string& link)
{
    if (!link.empty() && !IsOpenableLink(link)) {
        CLog::LogMessage("gui", LOG_ERROR, "Link refused for component ", getName().toStdString(),
                         " (only http, https and mailto links are opened): ", link);
        // A refused link also removes the earlier one, so a click does not open an address that no
        // longer belongs to the component.
        mLink.clear();
        return;
    }
    mLink = link;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void SmartComponent::OpenLink(const std::string& link)
{
    juce::URL(juce::String::fromUTF8(link.c_str())).launchInDefaultBrowser();
}

void SmartComponent::SetDropShadow(bool on)
{
    if (on) {
        auto effect = std::make_unique<juce::DropShadowEffect>();
        effect->setShadowProperties(juce::DropShadow(juce::Colour(0x90000000u), 4, {0, 0}));
        // Assigning the new shadow below destroys the old one, so JUCE has to let go of its
        // pointer to it first.
        if (mDropShadow != nullptr && getComponentEffect() == mDropShadow.get())
            setComponentEffect(nullptr);
        mDropShadow = std::move(effect);
        setComponentEffect(mDropShadow.get());
        repaint();
        return;
    }
    // An effect that did not come from this method stays attached when the shadow is turned off.
    if (mDropShadow != nullptr && getComponentEffect() == mDropShadow.get()) {
        setComponentEffect(nullptr);
        repaint();
    }
    mDropShadow.reset();
}

// Sets an absolute angle, clockwise in degrees; calls do not add up. At 0 the transform is removed
// altogether. The pivot uses the position and size at the time of the call, so moved and
// UpdateLayout call this again.
void SmartComponent::SetRotation(float degrees)
{
    mRotation = degrees;
    if (degrees == 0.0f) {
        if (isTransformed())
            setTransform(juce::AffineTransform());
        return;
    }
    // A component's transform acts in its parent's coordinates: the pivot is the component's own
    // centre, (width / 2, height / 2) of the component, placed at its position in the parent.
    const float radians = degrees * (1.0f / 180.0f) * juce::MathConstants<float>::pi;
    setTransform(juce::AffineTransform::rotation(radians, static_cast<float>(getX()) + static_cast<float>(getWidth()) * 0.5f,
                                                 static_cast<float>(getY()) + static_cast<float>(getHeight()) * 0.5f));
}

std::string SmartComponent::DescribeBounds(int x, int y) const
{
    std::ostringstream text;
    text << "Component " << getName() << " (x:" << x << ",y:" << y << ")" << "(w:" << getWidth()
         << ",h:" << getHeight() << ")";
    if (const juce::Component* parent = getParentComponent())
        text << " Parent " << parent->getName() << " (w:" << parent->getWidth() << ",h:" << parent->getHeight()
             << ")";
    return text.str();
}

// ---- Mouse -------------------------------------------------------------------------------------

void SmartComponent::LogMouseEvent(const char* kind, const juce::MouseEvent& e, bool debugLine)
{
    const std::int32_t level = debugLine ? LOG_NOTICE : LOG_INFO;
    CLog* log = CLog::GetInstance();
    // Mouse moves come in quickly, so the text is built just when the log will take it.
    if (!log->IsEnabled("gui_event", level))
        return;
    log->Log("gui_event", level,
             std::string(kind) + " " + DescribeBounds(e.x, e.y) + " on component " + getName().toStdString());
}

// The signals and the log line come before the enabled check, so a disabled component still sends
// them; the link and the listeners need it enabled. Listeners hear the click before the press when
// clicks count on mouse down.
void SmartComponent::mouseDown(const juce::MouseEvent& e)
{
    Emit(mSignals->mouseDown, getName().toStdString());
    Emit(mSignals->mouseDownVoid);
    LogMouseEvent("Down", e, (mBuildFlags & 1u) != 0);
    if (!isEnabled())
        return;
    if (!mLink.empty() && IsOpenableLink(mLink))
        OpenLink(mLink);
    if (mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentClicked(this, e); });
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseDown(this, e); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& e)
{
    Emit(mSignals->mouseUpVoid);
    LogMouseEvent("Up", e);
    if (!isEnabled())
        return;
    // The same flag is tested with the opposite sense in mouseDown, so a press and its release
    // report one click, not two.
    if (!mClickOnMouseDown)
        ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentClicked(this, e); });
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseUp(this, e); });
}

void SmartComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    Emit(mSignals->mouseDoubleClickVoid);
    LogMouseEvent("Double Click", e);
    // Listeners get double clicks, enter and exit even while the component is disabled, unlike
    // presses, releases, moves and drags.
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentDoubleClicked(this, e); });
}

void SmartComponent::EmitComponentDraggedY(int y) { Emit(mSignals->componentDraggedY, y); }

void SmartComponent::EmitTextChanged(const std::string& text) { Emit(mSignals->textChanged, text); }

void SmartComponent::mouseEnter(const juce::MouseEvent& e)
{
    Emit(mSignals->mouseHover, 1);
    LogMouseEvent("Enter", e);
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseEnter(this, e); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& e)
{
    Emit(mSignals->mouseHover, 0);
    LogMouseEvent("Exit", e);
    ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseExit(this, e); });
}

void SmartComponent::mouseMove(const juce::MouseEvent& e)
{
    LogMouseEvent("Move", e);
    if (isEnabled())
        ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseMove(this, e); });
    // With bit 0 of the build flags set, the topmost component's name becomes a live readout of
    // the component under the pointer and the position in it.
    if ((mBuildFlags & 1u) != 0) {
        juce::Component* top = this;
        while (top->getParentComponent() != nullptr)
            top = top->getParentComponent();
        top->setName(juce::String(DescribeBounds(e.x, e.y)));
    }
}

void SmartComponent::mouseDrag(const juce::MouseEvent& e)
{
    LogMouseEvent("Drag", e);
    if (isEnabled())
        ForEachListener([&](ISmartComponentListener& listener) { listener.onSmartComponentMouseDrag(this, e); });
    // Sent after the listeners and also while disabled. The value is relative to this component's
    // top edge, so it is negative when the pointer is dragged above it.
    Emit(mSignals->componentDraggedY, e.y);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
