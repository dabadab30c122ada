// The graduation: the marks along the scale and their ticks and labels.

#include "jucekestovalib/src/widgets/editors/GraduationComponent.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kGraduationComponentSource = "jucekestovalib/src/widgets/GraduationComponent";

std::string GraduationComponentText(const XmlAttribute* attribute)
{
    return xml_tools::AttributeText(attribute);
}

} // namespace

GraduationComponent::GraduationComponent(const std::string& name) : SmartComponent(name) {}

std::unique_ptr<GraduationComponent> GraduationComponent::Create(XmlNode* node, const std::string& name,
                                                                 BuilderContext& context)
{
    auto widget = std::make_unique<GraduationComponent>(name);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", node, nullptr), context.mStyles, context.mStringConstants);
    // Evaluates the attribute as an expression over the context's constants, or returns the
    // fallback when it is absent. Integer settings are cut, not rounded: a padding of 12.9 becomes
    // 12.
    const auto expression = [&](const char* attribute, double fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? ArithmeticExpression::evaluate(GraduationComponentText(a), context.mConstants) : fallback;
    };
    widget->mPadding = static_cast<int>(expression("padding", 0.0));
    const XmlAttribute* param = FindAttribute("param", node, style);
    if (param != nullptr) {
        bool internal = false;
        if (const XmlAttribute* a = FindAttribute("internal", node, style))
            internal = std::atoi(GraduationComponentText(a).c_str()) > 0;
        const std::uint32_t id =
            context.mParamIdLookup ? context.mParamIdLookup(name, GraduationComponentText(param), internal) : kNoParamId;
        if (id != kNoParamId && context.mGenerator != nullptr) {
            // The controller is needed just long enough to copy its range and is destroyed at the
            // end of this block. If the id is unknown, or there is no generator, controller or
            // range, mMapping keeps its default.
            if (std::unique_ptr<IParameterController> controller =
                    context.mGenerator->CreateParameterController(id, widget.get(), nullptr)) {
                MappingTools::MappedRange range;
                if (controller->GetMappedRange(range))
                    widget->mMapping = range;
            }
        }
        // Checked even when the parameter could not be resolved, because the presence of "param"
        // alone decides who supplies the mapping.
        for (const char* attribute : {"mapping-type", "mapping-min", "mapping-max"}) {
            if (FindAttribute(attribute, node, style) != nullptr)
                throw CException("Graduation component " + name
                                     + ": can't define mapping-type, mapping-min or mapping-max if param is defined.",
                                 kGraduationComponentSource, __LINE__);
        }
    } else {
        if (const XmlAttribute* a = FindAttribute("mapping-type", node, style))
            widget->mMapping.mapping = MappingTools::GetPotardMappingFromName(GraduationComponentText(a));
        widget->mMapping.minimum = static_cast<float>(expression("mapping-min", 0.0));
        widget->mMapping.maximum = static_cast<float>(expression("mapping-max", 1.0));
    }
    widget->mPrecision = static_cast<int>(expression("mapping-precision", -1.0));
    widget->mStep = static_cast<float>(expression("graduation-step", 0.1));
    widget->mMinDistance = static_cast<int>(expression("min-distance", 15.0));
    widget->mFactor = static_cast<float>(expression("factor", 1.0));
    if (const XmlAttribute* a = FindAttribute("style", node, style)) {
        const std::string text = GraduationComponentText(a);
        // The position in this list is stored as the style, so the order must match the Style
        // enum: "left-to-right" is at 2, which is kLeftToRight.
        static const char* const kStyles[] = {"bottom-to-top", "top-to-bottom", "left-to-right", "right-to-left"};
        const auto found = std::find(std::begin(kStyles), std::end(kStyles), text);
        if (found == std::end(kStyles))
            throw CException("Graduation component " + name + ": unknown style '" + text + "'.", kGraduationComponentSource, __LINE__);
        widget->mStyle = static_cast<int>(found - std::begin(kStyles));
    }
    // Needs a leading number above 0; a word such as "true" reads as 0 and turns the labels off.
    if (const XmlAttribute* a = FindAttribute("draw-text", node, style))
        widget->mDrawText = std::atoi(GraduationComponentText(a).c_str()) > 0;
    return widget;
}

// Rebuilds the list from the current size, mapping and settings, so it has to run again after any
// of them changes. The first mark is the value at normalised 0, then come the multiples of the
// step that have enough room, then the value at normalised 1.
void GraduationComponent::BuildMarks()
{
    mMarks.clear();
    const bool vertical = mStyle == kBottomToTop || mStyle == kTopToBottom;
    const bool increasing = mStyle == kTopToBottom || mStyle == kLeftToRight;
    const float extent = static_cast<float>(vertical ? getHeight() : getWidth());
    const int atLoad = vertical ? mHeightAtLoad : mWidthAtLoad;
    // Before the load size is recorded it is 0 and the padding is used unscaled.
    float k = atLoad != 0 ? extent / static_cast<float>(atLoad) : 1.0f;
    if (k == 0.0f)
        k = 1.0f;
    const float s = static_cast<float>(mPadding) * k;
    const float g = extent - 2.0f * static_cast<float>(mPadding) * k;
    // Normalised 0 sits at start and sign gives the direction of growth. With a height of 200, 100
    // at load, and a padding of 10, k is 2, s is 20 and g is 160. Bottom to top then starts at 180
    // and reaches 20 at normalised 1.
    const float start = increasing ? s : s + g;
    const float sign = increasing ? 1.0f : -1.0f;
    const float a = mMapping.NormalizedToValue(0.0f);
    const float b = mMapping.NormalizedToValue(1.0f);
    // A range that runs downwards needs a negative step to get from a to b.
    float m = b < a ? -mStep : mStep;
    mMarks.push_back({start, a * mFactor});
    // Written as a negation so that NaN is caught along with 0. Without a usable step only the two
    // ends are marked.
    if (!(std::fabs(m) > 0.0f) || !std::isfinite(m)) {
        mMarks.push_back({start + sign * g, b * mFactor});
        return;
    }
    // Truncation finds the multiple of the step at or next to a on the side of zero, which may lie
    // on or before the start and is then moved on by one step. For a linear range from 3 to 20
    // with step 5 this gives 0, then 5; from -60 to 12 with step 25 it gives -50, which is already
    // inside.
    float t = std::trunc(a / m) * m;
    if (!(mMapping.ValueToNormalized(t) > 0.0f))
        t += m;
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    // Bounded: a step far below the range's resolution would otherwise never leave it.
    for (int guard = 0; t > low && t < high && guard < 100000; ++guard) {
        const float p = start + sign * g * mMapping.ValueToNormalized(t);
        // Compares with the last mark kept, not the last multiple tried. With multiples 10 pixels
        // apart and a minimum of 15, every second one stays. The minimum is in real pixels and
        // does not scale, so a larger component can show more marks.
        if (mMarks.empty() || std::fabs(mMarks.back().position - p) > static_cast<float>(mMinDistance))
            mMarks.push_back({p, t * mFactor});
        t += m;
    }
    const float e = start + sign * g * mMapping.ValueToNormalized(t);
    // The end mark takes precedence over an inner mark that is too close to it. The size test
    // protects the first mark, so both ends stay even on a very short scale.
    if (mMarks.size() > 1 && std::fabs(mMarks.back().position - e) < static_cast<float>(mMinDistance))
        mMarks.pop_back();
    mMarks.push_back({e, b * mFactor});
}

// On the first call the load sizes are still 0, so the marks are built unscaled. The sizes stored
// afterwards are the reference for later scaling in BuildMarks and PaintContent.
void GraduationComponent::UpdateAfterChildrenLoading()
{
    BuildMarks();
    mHeightAtLoad = getHeight();
    mWidthAtLoad = getWidth();
}

// Marks hold pixel positions, so a new size makes them stale.
void GraduationComponent::UpdateLayout()
{
    BuildMarks();
}

void GraduationComponent::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    // Ticks and labels share the text colour.
    g.setColour(GetTextColour());
    const int justification = GetJustification();
    const int w = getWidth();
    const int h = getHeight();
    // Horizontal scales follow the width and return early; the code after this block handles the
    // vertical ones, which follow the height.
    if (mStyle == kLeftToRight || mStyle == kRightToLeft) {
        juce::Font font = GetFont();
        const juce::Font measuring = font;
        if (mWidthAtLoad > 0)
            font.setHeight(font.getHeight() * static_cast<float>(w) / static_cast<float>(mWidthAtLoad));
        g.setFont(font);
        for (const Mark& mark : mMarks) {
            g.fillRect(mark.position, 0.0f, 1.0f, 2.0f);
            if (!mDrawText)
                continue;
            const std::string label = FloatToString(mark.value, mPrecision);
            const int lw = static_cast<int>(std::ceil(measuring.getStringWidthFloat(label)));
            // The box is centred on the mark and spans the full height, so the justification
            // decides where the text sits vertically.
            g.drawText(label, juce::Rectangle<int>(static_cast<int>(mark.position - static_cast<float>(lw / 2)), 0, lw, h),
                       juce::Justification(justification), false);
        }
        return;
    }
    const float k = mHeightAtLoad > 0 ? static_cast<float>(h) / static_cast<float>(mHeightAtLoad) : 1.0f;
    juce::Font font = GetFont();
    const float fontHeight = font.getHeight();
    font.setHeight(fontHeight * k);
    g.setFont(font);
    // A height of 300 that was 200 at load gives k = 1.5 and a tick of 12 pixels.
    const int tick = static_cast<int>(8.0f * k);
    const juce::Justification flags(justification);
    const bool left = flags.testFlags(juce::Justification::left);
    const bool right = flags.testFlags(juce::Justification::right);
    for (const Mark& mark : mMarks) {
        float labelX = 0.0f;
        float labelW = static_cast<float>(w);
        // The horizontal justification also selects the edge that carries the ticks, and left wins
        // if both flags are set. The label keeps half a tick of space: with a tick of 12, a left
        // scale starts its text at 18 and a right one ends it 18 before the edge. With neither
        // flag, ticks go on both edges and the label gets the full width.
        if (left) {
            g.fillRect(0.0f, mark.position, static_cast<float>(tick), 1.0f);
            labelX = 1.5f * static_cast<float>(tick);
            labelW = static_cast<float>(w) - 1.5f * static_cast<float>(tick);
        } else if (right) {
            g.fillRect(static_cast<float>(w - tick), mark.position, static_cast<float>(tick), 1.0f);
            labelW = static_cast<float>(w - tick) - 0.5f * static_cast<float>(tick);
        } else {
            g.fillRect(0.0f, mark.position, static_cast<float>(tick), 1.0f);
            g.fillRect(static_cast<float>(w - tick), mark.position, static_cast<float>(tick), 1.0f);
        }
        if (!mDrawText)
            continue;
        // Centres the text box on the mark, with the half height cut to whole pixels: a 15 pixel
        // font at scale 1 and a mark at 50 give a top of 43.
        const int top = static_cast<int>(mark.position - static_cast<float>(static_cast<int>(fontHeight * k * 0.5f)));
        g.drawText(FloatToString(mark.value, mPrecision),
                   juce::Rectangle<int>(static_cast<int>(labelX), top, static_cast<int>(labelW),
                                        static_cast<int>(fontHeight * k)),
                   flags, false);
    }
}

} // namespace Kestova::JuceKestovaLib
