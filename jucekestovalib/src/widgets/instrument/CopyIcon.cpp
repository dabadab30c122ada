/*
 * Shows a text on a filled circle whose colours follow a status, with a blinking animation for a
 * copy. Create reads the colours and flags from the element or its style, and the "UpdateStatus"
 * slot then delivers the status of one item, which the icon takes only if the item is its own. The
 * status picks a text and circle colour pair that is both shown and remembered. Hovering and the
 * timer change only what is shown, so the remembered pair is what the animation starts from and
 * returns to.
 */
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Uses the attribute's stated length and does not count on a terminating zero.
std::string CopyIconTextOf(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// The attribute's decimal integer; anything else is no integer (0).
long IntegerOf(const XmlAttribute* attribute)
{
    const std::string text = CopyIconTextOf(attribute);
    char* end = nullptr;
    // Reading stops at the first character that is no digit: "12px" gives 12, while "yes" leaves
    // end at the start and gives 0.
    const long value = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() ? value : 0;
}

} // namespace

CopyIcon::CopyIcon(const std::string& name, int number, bool hover, bool showOnCopy)
    : SmartComponent(name), mNumber(number), mHover(hover), mShowOnCopy(showOnCopy)
{
    RegisterSlot<void(int, int)>("UpdateStatus", [this](int item, int status) { UpdateStatus(item, status); });
}

CopyIcon::~CopyIcon()
{
    // The slot's lambda holds this, so its connections end before the members go. The timer is
    // stopped for the same reason: no tick may reach a half-destroyed icon.
    ExpireSlotConnections();
    stopTimer();
}

std::unique_ptr<CopyIcon> CopyIcon::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // An absent colour becomes fully transparent, so that part is simply not seen.
    const auto colour = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        return a != nullptr ? KColour::GetColourFromAttribute(a, context) : juce::Colour(0u);
    };
    // "hover" and "show-on-copy" count only as exactly 1.
    const auto exactlyOne = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, element, style);
        return a != nullptr && IntegerOf(a) == 1;
    };
    int number = 1;
    if (const XmlAttribute* a = FindAttribute("index", element, style))
        number = static_cast<int>(std::trunc(ArithmeticExpression::evaluate(CopyIconTextOf(a), context.mConstants)));
    // The evaluated index loses its fraction toward zero, so 2.9 makes icon 2; without the
    // attribute it is icon 1.
    auto icon = std::make_unique<CopyIcon>(name, number, exactlyOne("hover"), exactlyOne("show-on-copy"));
    Colours colours;
    colours.text = colour("default-color");
    colours.selectedText = colour("selected-color");
    colours.activeText = colour("active-color");
    colours.circle = colour("default-circle-color");
    colours.activeCircle = Darkened(colour("active-circle-color"));
    icon->SetColours(colours);
    if (const XmlAttribute* a = FindAttribute("sc-style", element, style))
        icon->SetScStyle(xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants));
    return icon;
}

// Divides red, green and blue by about 1.3, dropping fractions, and keeps the alpha: 255 becomes
// 196 and 200 becomes 153.
juce::Colour CopyIcon::Darkened(juce::Colour colour)
{
    const auto scale = [](std::uint8_t c) { return static_cast<std::uint8_t>(static_cast<float>(c) * 0.7692308f); };
    return juce::Colour(scale(colour.getRed()), scale(colour.getGreen()), scale(colour.getBlue()), colour.getAlpha());
}

void CopyIcon::SetColours(const Colours& colours)
{
    mColours = colours;
    ApplyStatusColours();
}

// Remembers the pair besides showing it; timerCallback blends from these copies and restores them
// at the end.
void CopyIcon::ApplyColours(juce::Colour text, juce::Colour circle)
{
    mTextColourNow = text;
    mCircleColour = circle;
    SetTextColour(text);
    SetBackgroundColour(circle);
}

void CopyIcon::ApplyStatusColours()
{
    switch (mStatus) {
    case kDefault:
        ApplyColours(mColours.text, mColours.circle);
        break;
    case kSelected:
        ApplyColours(mColours.selectedText, mColours.activeCircle);
        break;
    case kHovered:
        ApplyColours(mColours.text, mHover ? GetHoverColour() : mColours.circle);
        break;
    case kActive:
        ApplyColours(mColours.activeText, mColours.activeCircle);
        break;
    // An unknown status hides both text and circle by making them transparent.
    default:
        ApplyColours(juce::Colour(0u), juce::Colour(0u));
        break;
    }
}

void CopyIcon::UpdateStatus(int item, int status)
{
    // Items count from 0 and icons from 1, so item 0 addresses icon 1.
    if (item + 1 != mNumber)
        return;
    // Compares the old status with the new one, so it has to run before mStatus is overwritten.
    // The icon appears on becoming active and disappears on leaving that state, unless mCopyMode
    // is 1.
    if (mShowOnCopy) {
        if (mStatus != kActive && status == kActive)
            setVisible(true);
        else if (mCopyMode != 1 && mStatus == kActive && status != kActive)
            setVisible(false);
    }
    mStatus = status;
    ApplyStatusColours();
    repaint();
}

void CopyIcon::StartCopyAnimation()
{
    mAnimating = true;
    startTimer(kTickMs);
}

void CopyIcon::timerCallback()
{
    if (!mAnimating) {
        stopTimer();
        return;
    }
    // Each tick adds 0.04, so t runs from 0 at tick 0 to 1 at tick 25: one cycle takes 26 ticks,
    // then jumps back to the start colours.
    float t = static_cast<float>(mTick) * 0.04f;
    ++mTick;
    if (t >= 1.0f) {
        t = 1.0f;
        ++mCycle;
        mTick = 0;
    }
    // An active icon blends from the selected to the active text while its circle keeps one
    // colour; otherwise both blend from the status's pair.
    const bool active = mStatus == kActive;
    const juce::Colour startText = active ? mColours.selectedText : mTextColourNow;
    const juce::Colour startCircle = active ? mColours.activeCircle : mCircleColour;
    // The blend is shown; the colours it starts from stay the status's.
    SetTextColour(startText.interpolatedWith(mColours.activeText, t));
    SetBackgroundColour(startCircle.interpolatedWith(mColours.activeCircle, t));
    // After the last cycle the counters return to 0 for the next run, and the remembered colours
    // replace the blend.
    if (mCycle >= kCycles) {
        stopTimer();
        mCycle = 0;
        mTick = 0;
        SetTextColour(mTextColourNow);
        SetBackgroundColour(mCircleColour);
        if (mShowOnCopy && mStatus != kActive && mCopyMode != 1)
            setVisible(false);
    }
    repaint();
}

void CopyIcon::mouseEnter(const juce::MouseEvent& event)
{
    if (mHover) {
        ApplyStatusColours();
        // Comes after the status colours, which would otherwise overwrite it. mCircleColour stays
        // untouched, so mouseExit can restore the circle.
        SetBackgroundColour(GetHoverColour());
    }
    SmartComponent::mouseEnter(event);
}

void CopyIcon::mouseExit(const juce::MouseEvent& event)
{
    if (mHover)
        ApplyStatusColours();
    SmartComponent::mouseExit(event);
}

void CopyIcon::PaintContent(juce::Graphics& g)
{
    if (mScStyle) {
        SmartComponent::PaintContent(g);
        return;
    }
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(GetBackgroundColour());
    // An eighth is left free on each side: at 40 x 40 the circle starts at (5, 5) and measures 30
    // x 30. The text follows, so that it lies on top.
    g.fillEllipse(0.125f * w, 0.125f * h, 0.75f * w, 0.75f * h);
    PaintText(g, false);
}

} // namespace Kestova::JuceKestovaLib
