/*
 * Lets the user draw, move, resize and delete rectangular zones with the mouse on an overlay that
 * dims everything outside them. Zones are stored in the coordinates of the scrolled content, while
 * mouse events and painting use the overlay's own, so the scroll offset is added when a zone is
 * created and subtracted for hit tests and drawing. A left-button gesture runs through three
 * handlers: mouseDown picks a part or starts a selection, mouseDrag records offsets, and mouseUp
 * changes the zone list. Without a main viewport the offset is 0 and both coordinate systems
 * agree.
 */
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using DeclarativeUI::UIBuilder;

namespace {

// [low, high) ranges, as every part of a zone is tested.
bool Within(int value, int low, int high) { return value >= low && value < high; }

// Accepts the corners in either order, so a drag up or to the left works too: (50, 80) and (20,
// 30) give x 20, y 30, width 30, height 50.
juce::Rectangle<int> Spanned(int x1, int y1, int x2, int y2)
{
    return juce::Rectangle<int>(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
}

juce::MouseCursor CursorFor(int part)
{
    switch (part) {
    case TutoZoneSelection::kMove:
        return juce::MouseCursor::DraggingHandCursor;
    case TutoZoneSelection::kRightEdge:
        return juce::MouseCursor::RightEdgeResizeCursor;
    case TutoZoneSelection::kBottomEdge:
        return juce::MouseCursor::BottomEdgeResizeCursor;
    case TutoZoneSelection::kTopEdge:
        return juce::MouseCursor::TopEdgeResizeCursor;
    case TutoZoneSelection::kLeftEdge:
        return juce::MouseCursor::LeftEdgeResizeCursor;
    default:
        return juce::MouseCursor::NormalCursor;
    }
}

} // namespace

std::unique_ptr<TutoZoneSelection> TutoZoneSelection::Create(const std::string& name, const XmlNode* element,
                                                             UIBuilder& builder)
{
    auto overlay = std::make_unique<TutoZoneSelection>(name);
    DeclarativeUI::BuilderContext& context = builder.GetContext();
    const XmlNode* style = DeclarativeUI::GetStyleNode(xml_tools::FindAttribute(element, "predefined-style"),
                                                       context.mStyles, context.mStringConstants);
    std::string viewportName;
    if (const XmlAttribute* viewport = DeclarativeUI::FindAttribute("viewport", element, style))
        viewportName = DeclarativeUI::ReplaceAliases(xml_tools::AttributeText(viewport), context.mStringConstants);
    // No viewport name is a valid setup and gives an overlay without scrolling. A name that
    // matches no component throws, so the viewport has to be findable in the builder by now.
    if (viewportName.empty())
        return overlay;
    DeclarativeUI::SmartComponent* found = builder.FindComponent(viewportName);
    if (found == nullptr)
        KESTOVA_THROW(name + ": viewport comp " + viewportName + " not found.");
    auto* zoomable = dynamic_cast<ZoomableComponent*>(found);
    // A component of another type is only logged, and the overlay then works as if no viewport had
    // been named.
    if (zoomable == nullptr) {
        KLOG_AT("common", LOG_WARNING, "The main viewport of this plugin is not a zoomable component.");
        return overlay;
    }
    overlay->mMainViewport = zoomable;
    DeclarativeUI::SignalConnector connector(zoomable, overlay.get());
    if (!connector.Connect("IsScrolling", "ViewportScrolled"))
        KESTOVA_THROW(name + ": can't connect to signal IsScrolling of zoomable " + zoomable->getName().toStdString());
    return overlay;
}

TutoZoneSelection::TutoZoneSelection(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name)
{
    // The scroll is read at every paint: the slot only has to exist for the viewport's signal.
    RegisterSlot<void(int)>("ViewportScrolled", [](int) {});
    // The overlay takes the clicks itself and lets none through to its children.
    setInterceptsMouseClicks(true, false);
}

TutoZoneSelection::~TutoZoneSelection() = default;

// One runner shared by all overlays, returned by reference so that it can be replaced. When set,
// mouseDown calls it in place of showing the menu, and its result is the chosen item id.
TutoZoneSelection::MenuRunner& TutoZoneSelection::MenuRunnerSlot()
{
    static MenuRunner runner;
    return runner;
}

void TutoZoneSelection::SetMainViewport(ZoomableComponent* viewport) { mMainViewport = viewport; }

int TutoZoneSelection::GetScrollOffset() const
{
    if (mMainViewport == nullptr || mMainViewport->GetViewport().getViewedComponent() == nullptr)
        return 0;
    return mMainViewport->GetViewport().getViewArea().getY();
}

void TutoZoneSelection::Redraw() { repaint(); }

// Takes the zone in content coordinates and the point in overlay coordinates: a zone at y 200 with
// a scroll of 50 is tested from T = 150. The order of the tests matters where the bands overlap.
// Moving comes first and spans the full width, so between the top and bottom bands a side edge is
// gripped from just outside the zone. A zone no taller than twice kEdge has no part for moving.
int TutoZoneSelection::PartAt(const juce::Rectangle<int>& zone, int scroll, int x, int y)
{
    const int X = zone.getX(), W = zone.getWidth(), H = zone.getHeight();
    const int T = zone.getY() - scroll;
    if (Within(x, X, X + W) && Within(y, T + kEdge, T + H - kEdge))
        return kMove;
    if (Within(x, X + W - kEdge, X + W + kEdge) && Within(y, T, T + H))
        return kRightEdge;
    if (Within(x, X, X + W) && Within(y, T + H - kEdge, T + H + kEdge))
        return kBottomEdge;
    if (Within(x, X, X + W) && Within(y, T - kEdge, T + kEdge))
        return kTopEdge;
    if (Within(x, X - kEdge, X + kEdge) && Within(y, T, T + H))
        return kLeftEdge;
    return kNone;
}

void TutoZoneSelection::mouseMove(const juce::MouseEvent& event)
{
    const int scroll = GetScrollOffset();
    for (const juce::Rectangle<int>& zone : zones) {
        // The first zone in list order that claims the point wins, as in mouseDown, so the cursor
        // announces what a left press would grab.
        const int part = PartAt(zone, scroll, event.x, event.y);
        if (part != kNone) {
            setMouseCursor(CursorFor(part));
            return;
        }
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
}

void TutoZoneSelection::mouseDown(const juce::MouseEvent& event)
{
    const int scroll = GetScrollOffset();
    if (event.mods.isRightButtonDown()) {
        for (const juce::Rectangle<int>& zone : zones) {
            if (PartAt(zone, scroll, event.x, event.y) != kMove)
                continue;
            juce::PopupMenu menu;
            menu.addItem(1, "Delete", true);
            int chosen = 0;
            if (MenuRunnerSlot())
                chosen = MenuRunnerSlot()(menu);
#if JUCE_MODAL_LOOPS_PERMITTED
            else
                chosen = menu.show();
#endif
            if (chosen == 1) {
                // The copy is needed because zone refers into the list that subtract changes. For
                // the same reason the loop is left right after the menu instead of going on over a
                // modified list.
                const juce::Rectangle<int> removed = zone;
                zones.subtract(removed);
                Redraw();
            }
            return;
        }
    } else {
        for (int i = 0; i < zones.getNumRectangles(); ++i) {
            const int part = PartAt(zones.getRectangle(i), scroll, event.x, event.y);
            if (part != kNone) {
                // The press only records the part and the zone's index. The zone itself stays as
                // it is until mouseUp.
                mDragMode = part;
                mActiveZone = i;
                setMouseCursor(CursorFor(part));
                return;
            }
        }
    }
    mDragMode = kNone;
    mStartX = event.x;
    mStartY = event.y;
    mSelecting = true;
}

void TutoZoneSelection::mouseDrag(const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;
    // The offsets count from the press, not from the last event, so each call overwrites the
    // previous values. An edge drag records only the axis it can change.
    const int dx = static_cast<int>(std::lround(event.position.x - event.mouseDownPosition.x));
    const int dy = static_cast<int>(std::lround(event.position.y - event.mouseDownPosition.y));
    if (mDragMode == kMove) {
        mDx = dx;
        mDy = dy;
    } else if (mDragMode == kBottomEdge || mDragMode == kTopEdge) {
        mDy = dy;
    } else if (mDragMode == kRightEdge || mDragMode == kLeftEdge) {
        mDx = dx;
    }
    Redraw();
}

void TutoZoneSelection::mouseUp(const juce::MouseEvent& event)
{
    // Only the left button ends a gesture: JUCE reports the released button in the modifiers, so
    // a release that names the right or middle button is not one.
    if (event.mods.isRightButtonDown() || event.mods.isMiddleButtonDown())
        return;
    if (mDragMode == kNone && mSelecting && (event.x != mStartX || event.y != mStartY)) {
        const int scroll = GetScrollOffset();
        // A drag from (10, 20) to (110, 70) at scroll 300 stores the zone x 10, y 320, width 100,
        // height 50. A purely horizontal or vertical drag spans no area and adds nothing.
        const juce::Rectangle<int> zone = Spanned(mStartX, mStartY + scroll, event.x, event.y + scroll);
        if (!zone.isEmpty())
            zones.add(zone);
        mSelecting = false;
    } else if (mActiveZone >= 0 && mDragMode != kNone) {
        // An index that no longer fits the list yields an empty rectangle, for which each case
        // below gives an empty result, so nothing is added.
        const juce::Rectangle<int> old =
            mActiveZone < zones.getNumRectangles() ? zones.getRectangle(mActiveZone) : juce::Rectangle<int>();
        const int X = old.getX(), Y = old.getY(), W = old.getWidth(), H = old.getHeight();
        juce::Rectangle<int> edited;
        switch (mDragMode) {
        case kMove:
            edited = juce::Rectangle<int>(X + mDx, Y + mDy, W, H);
            break;
        case kRightEdge:
            // An edge may be dragged past the opposite one: x 100, width 50 and an offset of -70
            // span 80 to 100, so the zone flips to x 80, width 20.
            edited = Spanned(X, Y, X + W + mDx, Y + H);
            break;
        case kBottomEdge:
            edited = Spanned(X, Y, X + W, Y + H + mDy);
            break;
        case kTopEdge:
            edited = Spanned(X, Y + mDy, X + W, Y + H);
            break;
        case kLeftEdge:
            edited = Spanned(X + mDx, Y, X + W, Y + H);
            break;
        default:
            break;
        }
        // The old area goes first, as the new one usually overlaps it and would lose that part if
        // subtracted afterwards. A zone shrunk to nothing is thereby deleted. RectangleList keeps
        // its rectangles free of overlaps, so adding across another zone can trim or split
        // rectangles and change their indices.
        zones.subtract(old);
        if (!edited.isEmpty())
            zones.add(edited);
    }
    mDragMode = kNone;
    mActiveZone = -1;
    mDx = mDy = 0;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    Redraw();
}

void TutoZoneSelection::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    juce::Component* target = nullptr;
    // The overlay lies above the content and passes the wheel on, with the event converted to the
    // target's coordinates. A viewport without a viewed component drops it.
    if (mMainViewport != nullptr)
        target = mMainViewport->GetViewport().getViewedComponent();
    else
        target = getParentComponent();
    if (target != nullptr)
        target->mouseWheelMove(event.getEventRelativeTo(target), wheel);
}

juce::RectangleList<int> TutoZoneSelection::GetDimRegion() const
{
    juce::RectangleList<int> dim;
    if (mMainViewport != nullptr) {
        if (mMainViewport->GetViewport().getViewedComponent() != nullptr)
            dim.add(mMainViewport->GetViewport().getViewArea());
    } else if (getWidth() >= 1 && getHeight() >= 1) {
        dim.add(getLocalBounds());
    }
    for (int i = zones.getNumRectangles() - 1; i >= 0 && !dim.isEmpty(); --i)
        dim.subtract(zones.getRectangle(i));
    // The shift comes last because the visible area and the zones are both in content coordinates.
    // With a view from y 300 and a zone at y 320, height 50, the gap appears at 20 to 70 in the
    // overlay.
    dim.offsetAll(0, -GetScrollOffset());
    return dim;
}

void TutoZoneSelection::PaintContent(juce::Graphics& g)
{
    g.setColour(juce::Colour(kDimColour));
    for (const juce::Rectangle<int>& rectangle : GetDimRegion())
        g.fillRect(rectangle);
    const int scroll = GetScrollOffset();
    g.setColour(juce::Colour(kZoneColour));
    for (const juce::Rectangle<int>& zone : zones) {
        const int X = zone.getX(), W = zone.getWidth(), T = zone.getY() - scroll, H = zone.getHeight();
        g.fillRect(X, T, W, 1);
        // The bottom and right lines lie just outside the zone: x 10 with width 100 covers pixels
        // 10 to 109, and the right line is drawn at 110.
        g.fillRect(X, T + H, W, 1);
        g.fillRect(X, T, 1, H);
        g.fillRect(X + W, T, 1, H);
    }
}

} // namespace Kestova::JuceKestovaLib
