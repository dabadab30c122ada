/*
 * Shows one attached child inside a viewport that can be scrolled, zoomed by dragging or by two
 * buttons, and stretched to the component's width. Create only stores names and flags from the
 * XML; UpdateAfterChildrenLoading later looks the names up, moves the attached child into the
 * viewport and starts listening to its mouse. Until then the attached pointer is null, and the
 * zoom and layout code tests for that. Zooming is a change of the attached component's bounds,
 * which the viewport turns into a scroll range. Visible-area changes come back through
 * VisibleAreaChanged and drive the IsScrolling signal, while two timers handle auto-scroll and the
 * end of scrolling.
 */
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr int kEdge = 10;           // pixels from the top or bottom edge that start an auto-scroll
constexpr int kAutoScrollPixels = 10;
constexpr int kAutoScrollFirstMs = 500;
constexpr int kAutoScrollRepeatMs = 20;
constexpr int kScrollingQuietMs = 500;
// The zoom buttons' factors and their offsets, as single-precision differences from 1.
constexpr float kZoomInFactor = 1.1f;
constexpr float kZoomOutFactor = 0.9f;
// With the factor 1.1 the offset is about 0.1: the share of the distance from the content's left
// edge to the press by which that edge moves.
const float kZoomInOffset = kZoomInFactor - 1.0f;
const float kZoomOutOffset = kZoomOutFactor - 1.0f;

} // namespace

void KestovaViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    // A listener may remove itself while it is told.
    const std::set<IListener*> listeners = mListeners;
    // The loop walks the copy, so changes to mListeners cannot break the iteration; the lookup in
    // the live set skips a listener that an earlier one removed. One added during the loop is
    // first told at the next change.
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->VisibleAreaChanged(newVisibleArea);
}

ZoomableComponent::ZoomableComponent(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    mViewport.AddListener(this);
    RegisterSignal("IsScrolling", &mIsScrollingSignal);
    // The slots capture this, so their connections must be ended before the object goes; the
    // destructor begins with that.
    RegisterSlot<void(int)>("ChildDraggedY", [this](int y) { ChildDraggedY(y); });
    RegisterSlot<void()>("ScrollToTopLeft", [this] { mViewport.setViewPosition(0, 0); });
    RegisterSlot<void()>("ScrollToBottomRight", [this] { mViewport.setViewPositionProportionately(1.0, 1.0); });
    RegisterSlot<void(double, double)>("ScrollToProportion", [this](double x, double y) { ScrollToProportion(x, y); });
}

ZoomableComponent::~ZoomableComponent()
{
    ExpireSlotConnections();
    stopTimer(kScrollingTimer);
    stopTimer(kAutoScrollTimer);
    mViewport.RemoveListener(this);
    // JUCE keeps mouse listeners as plain pointers, so the controller must drop this one before it
    // is destroyed. The pointer is null if the children were never resolved.
    if (mController != nullptr)
        mController->removeMouseListener(this);
    for (Button* button : {mZoomIn, mZoomOut})
        if (button != nullptr)
            button->RemoveListener(this);
    // The attached component belongs to this component's children, not to the viewport.
    mViewport.setViewedComponent(nullptr, false);
}

std::unique_ptr<ZoomableComponent> ZoomableComponent::Create(XmlNode* element, const std::string& name,
                                                             BuilderContext& context)
{
    auto zoomable = std::make_unique<ZoomableComponent>(name);
    const std::string nodeName = xml_tools::NodeName(element);
    // Only the names are kept here; they are looked up among the children in
    // UpdateAfterChildrenLoading.
    zoomable->mAttachedName =
        GetRequiredStringAttribute("attached_comp", element, nullptr, context.mStringConstants, "");
    if (const XmlAttribute* a = element->first_attribute("controller_comp"))
        zoomable->mControllerName =
            ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    // An absent attribute leaves the field at its default.
    const auto flag = [&](const char* attribute, bool& field) {
        if (const XmlAttribute* a = element->first_attribute(attribute))
            field = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
    };
    flag("zooming", zoomable->mZooming);
    flag("stretch-width", zoomable->mStretchWidth);
    flag("scroll-without-bar", zoomable->mScrollWithoutBar);
    flag("button-combos", zoomable->mButtonCombos);
    flag("scroll-x-on-drag", zoomable->mScrollXOnDrag);
    flag("use-keyboard", zoomable->mUseKeyboard);
    // Takes "vertical" or "horizontal" for a single bar, or a boolean that sets both alike.
    // Without the attribute both flags keep their defaults.
    if (const XmlAttribute* a = element->first_attribute("show-scrollbar")) {
        const std::string text(a->value(), a->value_size());
        if (text == "vertical") {
            zoomable->mShowVerticalBar = true;
            zoomable->mShowHorizontalBar = false;
        } else if (text == "horizontal") {
            zoomable->mShowVerticalBar = false;
            zoomable->mShowHorizontalBar = true;
        } else {
            const bool shown = xml_tools::GetBoolAttribute(a, nodeName, context.mConstants);
            zoomable->mShowVerticalBar = shown;
            zoomable->mShowHorizontalBar = shown;
        }
    }
    const std::int32_t width = GetIntAttribute("scrollbar-width", element, nullptr, 0, context.mConstants);
    zoomable->ApplyScrollBars();
    // Stored without the scale, since UpdateLayout multiplies by the current one: 12 read at scale
    // 1.5 is kept as 8.0 and gives 24 at scale 3. A width of 0 selects the look-and-feel's default
    // there.
    zoomable->mScrollbarWidth = static_cast<double>(width) / static_cast<double>(zoomable->GetScale());
    return zoomable;
}

void ZoomableComponent::ApplyScrollBars()
{
    // The last two arguments allow scrolling while a bar is hidden: vertically with
    // scroll-without-bar alone, horizontally only if scroll-x-on-drag is set too.
    mViewport.setScrollBarsShown(mShowVerticalBar, mShowHorizontalBar, mScrollWithoutBar,
                                 mScrollWithoutBar && mScrollXOnDrag);
    mViewport.setWantsKeyboardFocus(mUseKeyboard);
}

// ---- Children ---------------------------------------------------------------------------------

void ZoomableComponent::UpdateAfterChildrenLoading()
{
    SmartComponent* attached = GetChild(mAttachedName, false);
    if (attached == nullptr)
        throw CException("ZoomableComponent " + getName().toStdString() + " : undefined attached_comp " + mAttachedName,
                         "Kestova::JuceKestovaLib::ZoomableComponent::UpdateAfterChildrenLoading", __LINE__);
    juce::Component* controller = attached;
    if (!mControllerName.empty()) {
        // The controller is searched for inside the attached component, not among this component's
        // own children. Without a name the attached component is its own controller.
        controller = attached->GetChild(mControllerName, false);
        if (controller == nullptr)
            throw CException("ZoomableComponent " + getName().toStdString() + " : undefined controller_comp "
                                 + mControllerName,
                             "Kestova::JuceKestovaLib::ZoomableComponent::UpdateAfterChildrenLoading", __LINE__);
    }
    // The index is read before the removal so that the viewport can take over the same place in
    // the z-order.
    const int index = getIndexOfChildComponent(attached);
    removeChildComponent(attached);
    mAttached = attached;
    mController = controller;
    // The true also brings events from the controller's nested children. Their coordinates belong
    // to whichever component was hit, which is why the mouse handlers convert positions to this
    // component.
    mController->addMouseListener(this, true);
    mViewport.setViewedComponent(attached, false);
    // addChildComponent leaves visibility as it is, so the viewport has to be made visible
    // explicitly.
    mViewport.setVisible(true);
    addChildComponent(mViewport, index);
    // Both buttons are optional, and a missing one leaves its pointer null. Those found go to the
    // front, or the viewport could cover them.
    for (auto [name, slot] : {std::pair{"h_zoom_in", &mZoomIn}, std::pair{"h_zoom_out", &mZoomOut}}) {
        if (auto* button = dynamic_cast<Button*>(GetChild(name, false))) {
            button->toFront(false);
            button->AddListener(this);
            *slot = button;
        }
    }
}

void ZoomableComponent::RenderOpenGLTree(int offsetX, int offsetY)
{
    RootViewState* root = GetRootViewState();
    // Without a target, or while a snapshot is taken, the base class does the drawing and no clip
    // is pushed.
    if (root == nullptr || root->mOpenGLTarget == nullptr || IsInSnapshotMode() || HasAncestorInSnapshotMode()) {
        SmartComponent::RenderOpenGLTree(offsetX, offsetY);
        return;
    }
    if (IsOpenGLRendered())
        RenderOpenGL();
    // OpenGL's y axis runs upwards from the target's bottom.
    const int targetHeight = root->mTargetHeight > 0 ? root->mTargetHeight : root->mOpenGLTarget->getHeight();
    // Limits the children to this component's rectangle, so scrolled-out parts are not drawn. With
    // a target 600 high, offsetY 100 and a height of 200, the clip's bottom edge is at 600 - 100 -
    // 200 = 300. Each push needs the PopClip at the end, even if the clip is empty and nothing is
    // drawn.
    root->PushClip({offsetX, targetHeight - offsetY - getHeight(), getWidth(), getHeight()});
    const juce::Rectangle<int> top = root->TopClip();
    if (top.getWidth() > 0 && top.getHeight() > 0) {
        // The attached component's position is in the viewport's content: it carries the scroll.
        if (mAttached != nullptr && mAttached->isVisible())
            RenderOpenGLChild(*mAttached, offsetX, offsetY);
        for (int i = 0; i < getNumChildComponents(); ++i) {
            auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
            if (child != nullptr && child != mAttached && child->isVisible())
                RenderOpenGLChild(*child, offsetX, offsetY);
        }
    }
    root->PopClip();
}

void ZoomableComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    // Once loaded, the attached component is a child of the viewport's content and no longer a
    // direct child of this one, so it is told separately.
    if (mAttached != nullptr)
        mAttached->OpenGLContextCreated();
}

void ZoomableComponent::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mAttached != nullptr)
        mAttached->OpenGLContextClosing();
}

void ZoomableComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    mViewport.setBounds(0, 0, getWidth(), getHeight());
    const int custom = static_cast<int>(static_cast<double>(GetScale()) * mScrollbarWidth);
    const int thickness = custom > 0 ? custom : getLookAndFeel().getDefaultScrollbarWidth();
    if (thickness != mAppliedThickness) {
        mViewport.setScrollBarThickness(thickness);
        mAppliedThickness = thickness;
    }
    // The height test also keeps the division below from dividing by zero.
    if (!mStretchWidth || mAttached == nullptr || mAttached->getHeight() <= 0)
        return;
    const double ratio = static_cast<double>(mAttached->getWidth()) / static_cast<double>(mAttached->getHeight());
    // A new ratio is adopted the first time (-1.0) or when the attached component has become
    // narrower for its height. A widening, as by zoom, is ignored: 400x200 zoomed to 800x200 has
    // ratio 4, but 2 stays in force and the next layout restores that shape.
    if (mLastAspectRatio == -1.0 || mLastAspectRatio > ratio)
        mAspectRatio = mLastAspectRatio = ratio;
    const int width = getWidth() - (mShowVerticalBar && mShowHorizontalBar ? thickness : 0);
    int height = mAspectRatio > 0.0 ? static_cast<int>(width / mAspectRatio) : getHeight();
    // A height within 2 pixels of the component's own is taken as equal, so rounding leaves no
    // tiny scroll range. At width 600 and ratio 2.0 the height is 300; a component 301 high gets
    // 301.
    if (std::abs(height - getHeight()) <= 2)
        height = getHeight();
    mAttached->setSize(width, height);
    // Records the ratio really reached after rounding. In the 600x301 case that is about 1.993; if
    // 2.0 were kept, the next layout would see a smaller ratio and adopt it, letting the shape
    // drift.
    if (mAttached->getHeight() > 0)
        mLastAspectRatio = static_cast<double>(mAttached->getWidth()) / static_cast<double>(mAttached->getHeight());
}

// ---- Zoom and scroll --------------------------------------------------------------------------

void ZoomableComponent::Zoom(float factor, float offset, int pressX)
{
    if (mAttached == nullptr)
        return;
    const juce::Rectangle<int> a = mAttached->getBounds();
    // Zoom is horizontal only, and the content never gets narrower than this component.
    const int width = std::max(static_cast<int>(static_cast<float>(a.getWidth()) * factor), getWidth());
    // Keeps the point under the press in place. With x 0, width 1000, press at 300 and factor 1.1,
    // the width becomes 1100 and x becomes -30; the pressed point, now 330 into the content, still
    // shows at 300.
    const int x = a.getX() - static_cast<int>(static_cast<float>(pressX - a.getX()) * offset);
    mAttached->setBounds(x, a.getY(), width, a.getHeight());
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == nullptr || mAttached == nullptr)
        return;
    // The viewport starts at 0,0 of this component, so a position relative to it can be compared
    // with the attached component's bounds.
    const int pressX = juce::roundToInt(event.getEventRelativeTo(this).getMouseDownPosition().x);
    if (component == mZoomIn)
        Zoom(kZoomInFactor, kZoomInOffset, pressX);
    else if (component == mZoomOut)
        Zoom(kZoomOutFactor, kZoomOutOffset, pressX);
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& event)
{
    // Kept so that mouseUp can put the pointer back where the drag began.
    mPressScreenPos = event.getScreenPosition();
    mLastPos = event.getEventRelativeTo(this).getPosition();
    // With button-combos a zoom drag needs Ctrl; otherwise any press starts one. Unbounded
    // movement lets the drag go on past the edge of the screen.
    if (mZooming && (!mButtonCombos || event.mods.isCtrlDown())) {
        event.source.enableUnboundedMouseMovement(true);
        mZoomDragActive = true;
    }
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& event)
{
    const juce::Point<int> p = event.getEventRelativeTo(this).getPosition();
    // Movement since the last event, not since the press, because each step is applied to bounds
    // already changed by the previous one. Dragging down enlarges.
    const float dy = static_cast<float>(p.y - mLastPos.y);
    if (mZoomDragActive && mAttached != nullptr) {
        const juce::Rectangle<int> a = mAttached->getBounds();
        if (mButtonCombos && event.mods.isShiftDown()) {
            const float aHeight = static_cast<float>(a.getHeight());
            const int height = std::max(static_cast<int>(aHeight * (dy / aHeight + 1.0f)), getHeight());
            // Shift zooms vertically and centres the result: a height of 256 dragged by 64 becomes
            // 320, and in a component 100 high y is (100 - 320) / 2 = -110.
            mAttached->setBounds(a.getX(), (getHeight() - height) / 2, a.getWidth(), height);
        } else {
            const float h = static_cast<float>(getHeight());
            const int pressX = juce::roundToInt(event.getEventRelativeTo(this).getMouseDownPosition().x);
            // A drag as long as this component's height doubles the width. At height 400, dy 100
            // gives 1.25, so a width of 800 becomes 1000; with x 0 and the press at 200, x becomes
            // -50, again holding the pressed point.
            const int width = std::max(static_cast<int>((dy / h + 1.0f) * static_cast<float>(a.getWidth())), getWidth());
            const int x = a.getX() - static_cast<int>(static_cast<float>(pressX - a.getX()) * (dy / h));
            mAttached->setBounds(x, a.getY(), width, a.getHeight());
        }
    }
    // Without button-combos one drag can zoom vertically and scroll sideways at once; with them, a
    // zoom drag excludes scrolling. The view position is read after the zoom step, which may have
    // moved the content.
    if (mScrollXOnDrag && (!mButtonCombos || !mZoomDragActive) && !event.mods.isShiftDown()) {
        const juce::Point<int> view = mViewport.getViewPosition();
        // The view moves against the pointer so that the content follows it: from 100 to 90, a
        // view at 50 goes to 60.
        mViewport.setViewPosition(view.x + mLastPos.x - p.x, view.y);
    }
    mLastPos = p;
}

void ZoomableComponent::mouseUp(const juce::MouseEvent& event)
{
    if (mZoomDragActive) {
        event.source.enableUnboundedMouseMovement(false);
        // The event is const, so the pointer is moved through a copy of its source. Unbounded
        // movement is switched off first.
        juce::MouseInputSource source = event.source;
        source.setScreenPosition(mPressScreenPos.toFloat());
        mZoomDragActive = false;
    }
    stopTimer(kAutoScrollTimer);
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Ctrl and double-click undo the zoom by fitting the attached component exactly to this one.
    if (event.mods.isCtrlDown() && mZooming && mAttached != nullptr)
        mAttached->setBounds(0, 0, getWidth(), getHeight());
}

void ZoomableComponent::ChildDraggedY(int y)
{
    if (y < kEdge && mAutoScrollStep == 0) {
        // The sign of the step is the direction, negative towards the top, and 0 means that no
        // auto-scroll is set up. The first move comes after 500 ms, so briefly touching the edge
        // does not scroll.
        mAutoScrollStep = -kAutoScrollPixels;
        startTimer(kAutoScrollTimer, kAutoScrollFirstMs);
    } else if (y > getHeight() - kEdge) {
        if (mAutoScrollStep == 0) {
            mAutoScrollStep = kAutoScrollPixels;
            startTimer(kAutoScrollTimer, kAutoScrollFirstMs);
        } else {
            mAutoScrollStep = 0;
            stopTimer(kAutoScrollTimer);
        }
    } else if (mAutoScrollStep != 0) {
        mAutoScrollStep = 0;
        stopTimer(kAutoScrollTimer);
    }
}

void ZoomableComponent::ScrollToProportion(double x, double y)
{
    // Out-of-range proportions go to the nearest end: 1.5 acts as 1.0.
    mViewport.setViewPositionProportionately(std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0));
}

void ZoomableComponent::timerCallback(int timerID)
{
    if (timerID == kAutoScrollTimer) {
        stopTimer(kAutoScrollTimer);
        const juce::Point<int> before = mViewport.getViewPosition();
        mViewport.setViewPosition(before.x, before.y + mAutoScrollStep);
        // The viewport limits the position to its content, so an unchanged position means the end
        // is reached and the timer stays off. Otherwise the next 10-pixel step follows after 20
        // ms.
        if (mViewport.getViewPosition() != before)
            startTimer(kAutoScrollTimer, kAutoScrollRepeatMs);
        return;
    }
    // Reached only when no visible-area change has come for 500 ms, since each one restarts this
    // timer.
    if (timerID == kScrollingTimer && mIsScrolling) {
        mIsScrollingSignal(0);
        mIsScrolling = false;
        stopTimer(kScrollingTimer);
    }
}

void ZoomableComponent::VisibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    // An area as large as the whole component is not reported as scrolling.
    if (newVisibleArea.getWidth() == getWidth() && newVisibleArea.getHeight() == getHeight())
        return;
    startTimer(kScrollingTimer, kScrollingQuietMs);
    // Sent on every change that gets here, not just the first; the matching 0 comes once, from
    // timerCallback.
    mIsScrollingSignal(1);
    mIsScrolling = true;
}

} // namespace Kestova::JuceKestovaLib
