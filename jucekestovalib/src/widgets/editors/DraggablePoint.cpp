// The draggable point and the point-style reader of the point editors.

#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// The result goes only into owner.mPointStyle. Each point holds its own copy of the style, taken
// in its constructor, so read the attributes before creating points or call ApplyStyle on the
// existing ones afterwards.
void DraggablePoint::GetDraggablePointAttribute(Owner& owner, const XmlNode* node, const BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    const std::string nodeName = xml_tools::NodeName(node);
    PointStyle& s = owner.mPointStyle;
    const auto textOf = [&](std::string_view name) -> std::string {
        const XmlAttribute* a = FindAttribute(name, node, style);
        return a == nullptr ? std::string()
                            : ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    };
    const auto boolOf = [&](std::string_view name) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        return a != nullptr && xml_tools::GetBoolAttribute(a, nodeName, context.mConstants, context.mStringConstants);
    };
    const std::string shape = textOf("pt-shape");
    // A missing or empty shape means a circle, while an unrecognised name leaves the owner's
    // current shape as it was.
    if (shape.empty() || shape == "circle")
        s.mShape = Circle;
    else if (shape == "square")
        s.mShape = Square;
    if (const XmlAttribute* a = FindAttribute("pt-color", node, style))
        s.mColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("pt-fill-color", node, style))
        s.mFillColour = KColour::GetColourFromAttribute(a, context);
    s.mImageName = textOf("pt-img");
    s.mFilled = boolOf("pt-fill");
    s.mRing = boolOf("circled-pt");
    s.mDisplayImage = boolOf("diplay-pt-img");
    s.mDisplayOnHoverOnly = boolOf("display-pt-on-hover");
    s.mShadow = boolOf("display-pt-shadow");
}

DraggablePoint::DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre)
    : SmartComponent(name), mOwner(owner), mIndex(index)
{
    // The size has to be set before SetCentre, which works out the top-left corner from the
    // current width.
    setBounds(0, 0, kReferenceSize, kReferenceSize);
    SetCentre(centre);
    // Hovering changes what PaintContent draws (visibility and fill alpha), so entering and
    // leaving must trigger a repaint.
    setRepaintsOnMouseActivity(true);
    if (owner != nullptr)
        ApplyStyle(owner->mPointStyle);
}

DraggablePoint::~DraggablePoint() { stopTimer(); }

void DraggablePoint::SetCentre(int x, int y)
{
    // Half the width serves for both axes, as in GetCentre, so a centre survives the round trip
    // even when an odd width is halved with truncation. With a width of 26, centre (100, 50) puts
    // the corner at (87, 37).
    const int w = getWidth();
    setBounds(x - w / 2, y - w / 2, w, getHeight());
}

void DraggablePoint::SetCentreX(int x) { setBounds(x - getWidth() / 2, getY(), getWidth(), getHeight()); }

void DraggablePoint::SetCentreY(int y) { setBounds(getX(), y - getWidth() / 2, getWidth(), getHeight()); }

void DraggablePoint::ApplyStyle(const PointStyle& style)
{
    mStyle = style;
    // The old image is dropped first, so a style without an image name leaves none behind.
    RemoveImage("bg-image");
    if (!style.mImageName.empty())
        SetImageName("bg-image", style.mImageName);
    repaint();
}

void DraggablePoint::SetRing(bool on)
{
    // Only this point's copy changes, not the owner's style, and the next ApplyStyle overwrites
    // it.
    if (mStyle.mRing == on)
        return;
    mStyle.mRing = on;
    repaint();
}

void DraggablePoint::SetDisplayImage(bool on)
{
    if (mStyle.mDisplayImage == on)
        return;
    mStyle.mDisplayImage = on;
    repaint();
}

void DraggablePoint::SetColour(juce::Colour colour)
{
    if (mStyle.mColour == colour)
        return;
    mStyle.mColour = colour;
    repaint();
}

juce::Point<int> DraggablePoint::Clamped(juce::Point<int> centre) const
{
    const juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return centre;
    // The right and bottom edges are included: in a 300 x 200 parent, (320, -5) becomes (300, 0).
    // Only the centre is limited, so up to half of the point may hang over the edge.
    return {std::clamp(centre.x, 0, parent->getWidth()), std::clamp(centre.y, 0, parent->getHeight())};
}

juce::Point<int> DraggablePoint::DragCentre(const juce::MouseEvent& e) const
{
    // The offset is measured from the press, not from the previous drag event, so rounding errors
    // don't build up and an owner that refuses a move doesn't upset later steps. With a press
    // centre of (100, 50), an offset of (7.6, -3.2) gives (108, 47).
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    return Clamped({mPressCentre.x + juce::roundToInt(offset.x), mPressCentre.y + juce::roundToInt(offset.y)});
}

void DraggablePoint::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Stored unclamped and before the owner is called, so PointPressed can already replace it
    // through SetPressCentre.
    mPressCentre = {getX() + getWidth() / 2, getY() + getWidth() / 2};
    if (mOwner != nullptr)
        mOwner->PointPressed(*this, mIndex, Clamped(mPressCentre), e);
}

void DraggablePoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mOwner != nullptr)
        mOwner->PointDragged(*this, mIndex, DragCentre(e), e);
}

void DraggablePoint::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // Reports where the owner last placed the point, which may differ from the mouse position.
    if (mOwner != nullptr)
        mOwner->PointReleased(*this, mIndex, Clamped(GetCentre()), e);
}

void DraggablePoint::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (mOwner != nullptr)
        mOwner->PointDoubleClicked(*this, mIndex, e);
}

void DraggablePoint::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    // The point is still used after this call, so the owner must not delete it in PointEntered;
    // the same holds for PointExited.
    if (mOwner != nullptr)
        mOwner->PointEntered(*this, mIndex, e);
    mGrowing = true;
    if (!isTimerRunning())
        startTimer(kHoverTickMs);
}

void DraggablePoint::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mOwner != nullptr)
        mOwner->PointExited(*this, mIndex, e);
    // If the mouse leaves while the point is still growing, growth finishes first and the
    // shrinking follows.
    mShrinking = true;
    if (!isTimerRunning())
        startTimer(kHoverTickMs);
}

// The whole component is the hit area (much larger than the dot); a disabled point lets clicks
// through to the editor behind it.
bool DraggablePoint::hitTest(int, int) { return isEnabled(); }

void DraggablePoint::UpdateLayout() { mDiameter = Scale() * kRestDiameter; }

void DraggablePoint::timerCallback()
{
    const float s = Scale();
    if (mGrowing) {
        // The step is one pixel per tick whatever the scale. At the reference size, going from
        // 10.4 to 15.6 takes six ticks, the last one cut back from 16.4; a larger point takes
        // longer.
        mDiameter += 1.0f;
        if (mDiameter > kHoverDiameter * s) {
            mDiameter = kHoverDiameter * s;
            mGrowing = false;
        }
    } else if (mShrinking) {
        mDiameter -= 1.0f;
        if (mDiameter < kRestDiameter * s) {
            mDiameter = kRestDiameter * s;
            mShrinking = false;
        }
    }
    if (!mGrowing && !mShrinking)
        stopTimer();
    repaint();
}

void DraggablePoint::PaintContent(juce::Graphics& g)
{
    // Dragging counts as hot too, so a hover-only point stays visible when the mouse outruns it.
    const bool hot = isMouseOverOrDragging();
    if (mStyle.mDisplayOnHoverOnly && !hot)
        return;
    const float w = static_cast<float>(getWidth());
    const float s = Scale();
    const float d = mDiameter;
    const float t = 2.0f * s;
    // Inset that centres the dot: (26 - 10.4) / 2 = 7.8 at rest.
    const float o = (w - d) / 2.0f;
    if (mStyle.mShadow && !mStyle.mColour.isTransparent()) {
        const juce::Point<float> centre(w / 2.0f, static_cast<float>(getHeight()) / 2.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colours::black, centre, juce::Colours::transparentBlack,
                                               centre.translated(w / 2.0f, 0.0f), true));
        g.fillRect(getLocalBounds());
    }
    const juce::Colour outline = mStyle.mColour;
    juce::Colour fill = mStyle.mFillColour.getARGB() == 0x00FFFFFFu ? mStyle.mColour : mStyle.mFillColour;
    // An unfilled point still gets a faint interior, at about 60% opacity when hot and 30%
    // otherwise, replacing the colour's own alpha.
    if (!mStyle.mFilled)
        fill = fill.withAlpha(static_cast<std::uint8_t>(hot ? 153 : 76));
    juce::Image image = GetImage("bg-image");
    if (mStyle.mShape == Circle) {
        // A circle needs both the flag and a valid image, whereas a square draws its image
        // whenever one is valid.
        if (mStyle.mDisplayImage && image.isValid()) {
            const float side = d + 2.0f * t;
            const juce::Rectangle<float> square(w / 2.0f - side / 2.0f, static_cast<float>(getHeight()) / 2.0f - side / 2.0f,
                                                side, side);
            // Restores the clip at the end of this block; otherwise the larger ring drawn below
            // would be cut away.
            juce::Graphics::ScopedSaveState state(g);
            juce::Path clip;
            clip.addEllipse(square);
            g.reduceClipRegion(clip);
            g.drawImage(image, static_cast<int>(std::floor(square.getX())), static_cast<int>(std::floor(square.getY())),
                        static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)), 0, 0, image.getWidth(),
                        image.getHeight());
        } else {
            g.setColour(outline);
            g.drawEllipse(o, o, d, d, t);
            g.setColour(fill);
            // The outline straddles its path, so the fill is inset by half the stroke to meet its
            // inner edge without showing through a translucent outline.
            g.fillEllipse(o + t / 2.0f, o + t / 2.0f, d - t, d - t);
        }
        if (mStyle.mRing) {
            const float ring = kRingDiameter * s;
            g.setColour(outline.withAlpha(static_cast<std::uint8_t>(153)));
            g.drawEllipse((w - ring) / 2.0f, (static_cast<float>(getHeight()) - ring) / 2.0f, ring, ring, 2.0f * t / 3.0f);
        }
    } else if (mStyle.mShape == Square) {
        if (image.isValid()) {
            g.drawImage(image, static_cast<int>(o), static_cast<int>(o), static_cast<int>(d), static_cast<int>(d), 0, 0,
                        image.getWidth(), image.getHeight());
        } else {
            g.setColour(outline);
            g.drawRect(o, o, d, d, t);
            g.setColour(fill);
            g.fillRect(o + t / 2.0f, o + t / 2.0f, d - t, d - t);
        }
    }
}

} // namespace Kestova::JuceKestovaLib
