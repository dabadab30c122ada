/*
 * Draws a dimming layer over the interface with holes around the parts a tutorial step points at,
 * and lets the pointer reach only what lies in those holes. The setters, scrolling, moves of
 * listed components and layout changes lead to UpdateFocusArea, which turns components, fixed
 * zones and the highlighted component into three derived sets: holes, outlines and the dimmed
 * remainder. PaintContent draws the last two, while hitTest consults the holes. Components are
 * held as raw pointers, so the deletion callback has to null them before anything walks the lists
 * again.
 */
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Builds the overlay from its XML element, with attributes looked up through the element and its
// predefined style. A viewport is optional: without one the overlay is returned early and zones
// don't follow any scrolling. A viewport name that finds nothing throws, whereas a component of
// another type only logs a warning.
std::unique_ptr<TutoFocusComponent> TutoFocusComponent::Create(const std::string& name, const XmlNode* element,
                                                               UIBuilder& builder)
{
    auto overlay = std::make_unique<TutoFocusComponent>(name, builder);
    BuilderContext& context = builder.GetContext();
    const XmlNode* style =
        GetStyleNode(xml_tools::FindAttribute(element, "predefined-style"), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* colour = DeclarativeUI::FindAttribute("focus-color", element, style)) {
        const std::string text = ReplaceAliases(xml_tools::AttributeText(colour), context.mStringConstants);
        // Empty text leaves the colour the overlay was constructed with.
        if (!text.empty())
            overlay->mFocusColour = KColour::ResolveColour(context, text);
    }
    std::string viewportName;
    if (const XmlAttribute* viewport = DeclarativeUI::FindAttribute("viewport", element, style))
        viewportName = ReplaceAliases(xml_tools::AttributeText(viewport), context.mStringConstants);
    if (viewportName.empty())
        return overlay;
    // The lookup happens now, so the viewport has to be findable by the builder before this
    // element is created.
    SmartComponent* found = builder.FindComponent(viewportName);
    if (found == nullptr)
        KESTOVA_THROW(name + ": viewport comp " + viewportName + " not found.");
    auto* zoomable = dynamic_cast<ZoomableComponent*>(found);
    if (zoomable == nullptr) {
        KLOG_AT("common", LOG_WARNING, "The main viewport of this plugin is not a zoomable component.");
        return overlay;
    }
    overlay->mMainViewport = zoomable;
    SignalConnector connector(zoomable, overlay.get());
    if (!connector.Connect("IsScrolling", "ViewportScrolled"))
        KESTOVA_THROW(name + ": can't connect to signal IsScrolling of zoomable " + zoomable->getName().toStdString());
    return overlay;
}

TutoFocusComponent::TutoFocusComponent(const std::string& name, UIBuilder& builder)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mBuilder(builder)
{
    // The slot name has to match the one Create connects to. The signal's number is ignored
    // because UpdateFocusArea reads the current offset through ScrollOffset.
    RegisterSlot<void(int)>("ViewportScrolled", [this](int) { UpdateFocusArea(); });
    setInterceptsMouseClicks(true, false);
}

// Vertical distance the main view is scrolled; 0 without a viewport or content, which leaves zones
// where they were given.
int TutoFocusComponent::ScrollOffset() const
{
    if (mMainViewport == nullptr || mMainViewport->GetViewport().getViewedComponent() == nullptr)
        return 0;
    return mMainViewport->GetViewport().getViewArea().getY();
}

TutoFocusComponent::~TutoFocusComponent()
{
    for (SmartComponent* component : mFocusedComponents) {
        // Entries are null where onSmartComponentDeleted has already cleared them.
        if (component != nullptr)
            component->RemoveListener(this);
    }
}

// Both lookups may give null, and later uses check for it. The keyboard's colour is saved here
// once, so hiding the overlay restores this colour even if the background was changed in between.
void TutoFocusComponent::UpdateAfterChildrenLoading()
{
    mTutorialMain = mBuilder.FindComponent("Tutorial_Main");
    mKeyboard = mBuilder.FindComponent("Keyboard");
    if (mKeyboard != nullptr)
        mSavedKeyboardColour = mKeyboard->GetBackgroundColour();
}

void TutoFocusComponent::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mKeyboard != nullptr) {
        mKeyboard->SetBackgroundColour(isVisible() ? mDimColour : mSavedKeyboardColour);
        mKeyboard->repaint();
    }
}

// Switches to a single component: margins go back to zero and the previous list is unregistered
// and emptied, since UpdateFocusArea prefers the single component over the list.
void TutoFocusComponent::SetFocusedComponent(SmartComponent* component)
{
    mFocusedComponent = component;
    mExtendTop = mExtendBottom = mExtendLeft = mExtendRight = 0;
    for (SmartComponent* old : mFocusedComponents) {
        if (old != nullptr)
            old->RemoveListener(this);
    }
    mFocusedComponents.clear();
    mSplitZones = false;
    UpdateFocusArea();
}

// Switches to a list of components, which may contain nulls. The margins widen each frame on the
// given sides; with splitZones each component gets its own frame, otherwise one frame encloses
// them all.
void TutoFocusComponent::SetFocusedComponents(const std::vector<SmartComponent*>& components, bool splitZones, int top,
                                              int bottom, int left, int right)
{
    mExtendTop = top;
    mExtendBottom = bottom;
    mExtendLeft = left;
    mExtendRight = right;
    mFocusedComponent = nullptr;
    // Unregister the old list before registering the new one: in the reverse order, a component
    // present in both would lose its listener.
    for (SmartComponent* old : mFocusedComponents) {
        if (old != nullptr)
            old->RemoveListener(this);
    }
    mFocusedComponents = components;
    mSplitZones = splitZones;
    for (SmartComponent* component : mFocusedComponents) {
        if (component != nullptr)
            component->AddListener(this);
    }
    UpdateFocusArea();
}

juce::Rectangle<int> TutoFocusComponent::AreaOf(juce::Component& component) const
{
    return getLocalArea(&component, component.getLocalBounds());
}

// Rebuilds holes, outlines and dimmed area from scratch, then asks for a repaint. Empty rectangles
// are dropped, so a component without a size leaves no frame.
void TutoFocusComponent::UpdateFocusArea()
{
    mNeedsUpdate = false;
    juce::RectangleList<int> areas;
    if (mFocusedComponent != nullptr) {
        areas.add(AreaOf(*mFocusedComponent));
    } else {
        for (SmartComponent* component : mFocusedComponents) {
            if (component == nullptr || !component->GetWantedVisibility())
                continue;
            // With separate frames the highlighted component is skipped here, as it gets its own
            // frame further down; in the merged case it still counts towards the common bounds.
            if (mSplitZones && component == highlightedComponent)
                continue;
            areas.add(AreaOf(*component));
        }
    }
    mFocusRectangles.clear();
    mOutlines.clear();
    const auto grow = [this](juce::Rectangle<int> r) {
        return juce::Rectangle<int>(r.getX() - mExtendLeft, r.getY() - mExtendTop,
                                    r.getWidth() + mExtendLeft + mExtendRight,
                                    r.getHeight() + mExtendTop + mExtendBottom);
    };
    // The outline is stored apart from the hole because a RectangleList cuts up overlapping
    // rectangles, while the glow needs each frame whole.
    const auto addFramed = [this](juce::Rectangle<int> r) {
        mFocusRectangles.add(r);
        mOutlines.push_back(r);
    };
    if (mSplitZones) {
        for (const juce::Rectangle<int>& r : areas) {
            if (r.getWidth() > 0 && r.getHeight() > 0)
                addFramed(grow(r));
        }
    } else if (!areas.isEmpty()) {
        // Example: areas (10, 10, 50, 20) and (100, 40, 30, 20) have the bounds (10, 10, 120, 50);
        // margins of 5 on all sides give the frame (5, 5, 130, 60).
        const juce::Rectangle<int> bounds = areas.getBounds();
        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
            addFramed(grow(bounds));
    }
    // Zones are places of the scrolled content: they move up as it scrolls.
    const int scroll = ScrollOffset();
    for (const juce::Rectangle<int>& zone : zones) {
        if (zone.getWidth() > 0 && zone.getHeight() > 0)
            addFramed(grow(zone).translated(0, -scroll));
    }
    // Has to stay the last frame added: PaintContent draws the last outline in white when a
    // component is highlighted. It gets no margins.
    if (highlightedComponent != nullptr) {
        const juce::Rectangle<int> area = AreaOf(*highlightedComponent);
        if (area.getWidth() > 0 && area.getHeight() > 0)
            addFramed(area);
    }
    // A hole without an outline, so this component stays undimmed and clickable but has no glow.
    if (mTutorialMain != nullptr)
        mFocusRectangles.add(AreaOf(*mTutorialMain));
    mDimRectangles.clear();
    if (getWidth() >= 1 && getHeight() >= 1) {
        mDimRectangles.add(getLocalBounds());
        // Cutting the holes out of the full bounds means the dim colour is never painted over a
        // focused part.
        for (int i = mFocusRectangles.getNumRectangles() - 1; i >= 0 && !mDimRectangles.isEmpty(); --i)
            mDimRectangles.subtract(mFocusRectangles.getRectangle(i));
    }
    repaint();
}

// Only marks the areas as outdated; PaintContent recomputes them. Zones are stored in pixels at
// zoneScale, so a new scale converts them: from 1.0 to 1.5, (10, 20, 100, 40) becomes (15, 30,
// 150, 60). Fractions round outwards, so a zone isn't cut short.
void TutoFocusComponent::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    mNeedsUpdate = true;
    const float scale = GetScale();
    if (scale != zoneScale && zoneScale > 0.0f) {
        const float ratio = scale / zoneScale;
        juce::RectangleList<int> scaled;
        for (const juce::Rectangle<int>& zone : zones)
            scaled.add(zone.toFloat().transformedBy(juce::AffineTransform::scale(ratio)).getSmallestIntegerContainer());
        zones = scaled;
        zoneScale = scale;
    }
    repaint();
}

void TutoFocusComponent::PaintContent(juce::Graphics& g)
{
    if (mNeedsUpdate)
        UpdateFocusArea();
    g.setColour(mDimColour);
    g.fillRectList(mDimRectangles);
    const bool whiteLast = highlightedComponent != nullptr && !mOutlines.empty();
    const std::size_t coloured = whiteLast ? mOutlines.size() - 1 : mOutlines.size();
    // The glow: a band 5 pixels wide outside each rectangle, fading outwards.
    const auto band = [&g](juce::Rectangle<int> r, juce::Colour inner, juce::Colour outer) {
        constexpr int kSteps = 5;
        for (int i = 0; i < kSteps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(kSteps - 1);
            g.setColour(inner.interpolatedWith(outer, t));
            const float grow = static_cast<float>(i);
            // The half pixel puts each 1-pixel stroke just outside the previous one: step 0 covers
            // 0 to 1 pixel beyond the edge, step 4 covers 4 to 5. The corner radius grows along
            // with it.
            g.drawRoundedRectangle(r.toFloat().expanded(grow + 0.5f), 5.0f + grow, 1.0f);
        }
    };
    for (std::size_t i = 0; i < coloured; ++i)
        band(mOutlines[i], mFocusColour, mFocusColour.withAlpha(static_cast<juce::uint8>(25)));
    if (whiteLast)
        band(mOutlines.back(), juce::Colours::white.withAlpha(static_cast<juce::uint8>(230)),
             juce::Colours::white.withAlpha(static_cast<juce::uint8>(0)));
}

// False lets the pointer through to whatever lies beneath; true makes the overlay swallow it,
// which blocks the dimmed parts.
bool TutoFocusComponent::hitTest(int x, int y)
{
    if (mFocusRectangles.containsPoint(juce::Point<int>(x, y)))
        return false;
    // The main view's scroll bar stays usable under the overlay.
    if (mMainViewport != nullptr) {
        juce::ScrollBar& bar = mMainViewport->GetViewport().getVerticalScrollBar();
        if (bar.isShowing() && getLocalArea(&bar, bar.getLocalBounds()).contains(x, y))
            return false;
    }
    return true;
}

// Passes the wheel on, so the main view can still scroll while the pointer is over a dimmed part.
// Without a viewport or content the parent gets it, with the position converted to the target's
// coordinates.
void TutoFocusComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    juce::Component* target = getParentComponent();
    if (mMainViewport != nullptr && mMainViewport->GetViewport().getViewedComponent() != nullptr)
        target = mMainViewport->GetViewport().getViewedComponent();
    if (target != nullptr)
        target->mouseWheelMove(event.getEventRelativeTo(target), wheel);
}

void TutoFocusComponent::onSmartComponentMoved(SmartComponent* component)
{
    if (std::find(mFocusedComponents.begin(), mFocusedComponents.end(), component) != mFocusedComponents.end())
        UpdateFocusArea();
}

bool TutoFocusComponent::onSmartComponentVisibilityChange(SmartComponent* component, bool)
{
    // Asked before the change: the area is recomputed at the next paint.
    if (std::find(mFocusedComponents.begin(), mFocusedComponents.end(), component) != mFocusedComponents.end()) {
        mNeedsUpdate = true;
        repaint();
    }
    return true;
}

// Clears each pointer to the dying component. List entries become null instead of being erased,
// which the loops over the list allow for, and a component listed twice is cleared in both places.
void TutoFocusComponent::onSmartComponentDeleted(SmartComponent* component)
{
    std::replace(mFocusedComponents.begin(), mFocusedComponents.end(), component, static_cast<SmartComponent*>(nullptr));
    if (mFocusedComponent == component)
        mFocusedComponent = nullptr;
    if (highlightedComponent == component)
        highlightedComponent = nullptr;
    if (mTutorialMain == component)
        mTutorialMain = nullptr;
    if (mKeyboard == component)
        mKeyboard = nullptr;
}

} // namespace Kestova::JuceKestovaLib
