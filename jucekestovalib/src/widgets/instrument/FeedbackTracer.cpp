// The feedback tracer: a fed-back value's recent history as a scrolling curve.

#include "jucekestovalib/src/widgets/instrument/FeedbackTracer.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// This is 1/255 rounded, so byte 255 becomes about 1.0 and byte 51 about 0.2.
constexpr float kByteScale = 0.003921569f;
// A vertex holds at most this many samples; a sample continuing the last segment's slope within
// this fraction (plus the offset) is folded into it.
constexpr float kMaxFold = 8.0f;
// Relative part of the fold test: with a slope of 0.5 the limit is 0.08 x 0.5 + 0.001 = 0.041, so
// steps from about 0.459 to 0.541 still fold.
constexpr float kSlopeTolerance = 0.08f;
// Keeps the limit above zero on a level line, where the relative part vanishes and float noise
// would otherwise start a new vertex at nearly every sample.
constexpr float kSlopeOffset = 0.001f;
// Measured in value units against the front vertex, not between neighbours, so a slow drift does
// not pass as level.
constexpr float kFlatTolerance = 0.001f;

// Takes the length from the attribute, so the text need not end in a terminator.
std::string TracerText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// Scales the colour's own alpha and caps it at 255, so a half-transparent colour stays
// proportionally fainter: alpha 200 with factor 0.5 gives 100.
juce::Colour WithAlphaScaled(juce::Colour colour, float factor)
{
    const float alpha = std::min(255.0f, std::round(static_cast<float>(colour.getAlpha()) * factor));
    // The cast picks JUCE's 0..255 overload of withAlpha; a float argument would be read as 0..1.
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

} // namespace

FeedbackTracer::FeedbackTracer(const std::string& name, IParameterControllerGenerator* generator,
                               std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

FeedbackTracer::~FeedbackTracer() = default;

std::unique_ptr<FeedbackTracer> FeedbackTracer::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    // The parameter id has to be resolved first because the constructor binds the view to it.
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto tracer = std::make_unique<FeedbackTracer>(name, context.mGenerator, parameters.mId);
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("feedback-color", node, style))
        tracer->mFeedbackColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("center-color", node, style))
        tracer->mCentreColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = FindAttribute("graduation-color", node, style))
        tracer->mGraduationColour = KColour::GetColourFromAttribute(a, context);
    tracer->mLineThickness = static_cast<float>(
        GetDoubleAttribute("line-thickness", node, style, 1.0, context.mConstants, 1e6));
    const auto flag = [&](const char* attribute, bool fallback) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? xml_tools::GetBoolAttribute(a, "feedbacktracer") : fallback;
    };
    tracer->mPretty = flag("pretty", true);
    tracer->mBipolar = flag("bipolar", false);
    tracer->mWithAlpha = flag("with-alpha", false);
    tracer->mGraduationGradient = flag("graduation-gradient", false);
    if (const XmlAttribute* a = FindAttribute("feedback-data-type", node, style)) {
        const std::string type = ReplaceAliases(TracerText(a), context.mStringConstants);
        // A misspelt type stops the build of the widget with an exception instead of being read as
        // floats.
        if (type != "float" && type != "byte")
            KESTOVA_THROW(name + ": feedback-data-type unknown: " + type);
        tracer->mByteData = type == "byte";
    }
    tracer->mHistorySize = GetSizeAttribute("feedback-history-size", node, style, 0, context.mConstants);
    // Zero counts as "not given": the size then comes from the bound data parameter. If that
    // parameter carries no data the size stays 0, and CurvePoints returns no curve.
    if (tracer->mHistorySize == 0) {
        IParameterController& controller = tracer->GetParameterController(-1);
        if (controller.IsData())
            tracer->mHistorySize = controller.GetDataSize();
    }
    return tracer;
}

bool FeedbackTracer::CreateSlot(const std::string& name)
{
    if (name == "SetFeedbackColor") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            mFeedbackColour = AttributeValue::ParseUnsigned(text);
            Repaint();
        });
    } else if (name == "SetBipolar") {
        RegisterSlot<void(int)>(name, [this](int value) { SetBipolar(value != 0); });
    } else if (name == "SetUnipolar") {
        // The inverse of SetBipolar on the same flag: a value of 0 here switches to bipolar.
        RegisterSlot<void(int)>(name, [this](int value) { SetBipolar(value == 0); });
    } else if (name == "ShowFeedback") {
        RegisterSlot<void(int)>(name, [this](int value) { SetShown(value != 0); });
    } else {
        return SmartComponent::CreateSlot(name);
    }
    return true;
}

void FeedbackTracer::SetBipolar(bool on)
{
    // The history holds raw values and the mode matters only when Y maps them to pixels, so
    // nothing has to be rebuilt.
    mBipolar = on;
    Repaint();
}

void FeedbackTracer::SetShown(bool shown)
{
    // Without this return, a repeated "hide" would cause a needless repaint.
    if (shown == mShown)
        return;
    mShown = shown;
    // Samples arriving while hidden are dropped, so the old curve would have a gap in time if it
    // were kept. Showing the tracer again starts from an empty history.
    if (!shown)
        ClearHistory();
    Repaint();
}

void FeedbackTracer::UpdateAfterChildrenLoading()
{
    // Turns the thickness from pixels into a fraction of the width, which the drawing code
    // multiplies by the current width again. A 2 pixel line at width 200 becomes 0.01 and is 4
    // pixels thick at width 400. Each call divides once more, so it must run once per widget.
    const int width = getWidth();
    // A zero width keeps the thickness in pixels: nothing is drawn anyway.
    if (width > 0)
        mLineThickness /= static_cast<float>(width);
}

void FeedbackTracer::OnParamIdChanged(std::int32_t entryIndex, std::int32_t /*newParamId*/)
{
    if (entryIndex != 0 || mHistory.empty())
        return;
    // Samples of the former parameter must not be joined to those of the new one in one curve.
    ClearHistory();
    Repaint();
}

void FeedbackTracer::ClearHistory()
{
    // The total and the vertex counts describe the same samples and must be reset together. The
    // flat value goes back to its "not flat" mark so that the next flat history is painted at
    // least once.
    mTotal = 0;
    mHistory.clear();
    mFlatValue = -1.0f;
}

void FeedbackTracer::Repaint()
{
    ++mRepaints;
    repaint();
}

std::vector<float> FeedbackTracer::SamplesOf(const std::vector<std::uint8_t>& bytes) const
{
    std::vector<float> samples;
    if (mByteData) {
        samples.reserve(bytes.size());
        for (const std::uint8_t b : bytes)
            samples.push_back(static_cast<float>(b) * kByteScale);
        return samples;
    }
    // Integer division drops an incomplete trailing float: 10 bytes give 2 samples.
    samples.resize(bytes.size() / sizeof(float));
    // Copying bytes avoids reading floats through a pointer that may not be aligned for them; the
    // check skips the copy when there is no whole sample.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

void FeedbackTracer::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    if (!mShown)
        return;
    IParameterController& controller = GetParameterController(-1);
    if (!controller.IsData())
        return;
    AppendSamples(SamplesOf(controller.GetData()));
}

// Removes the oldest samples by walking the counts from the front, cutting a segment in two where
// the limit falls inside it. Afterwards the counts add up to that many samples fewer.
void FeedbackTracer::TrimFront(double excess)
{
    auto e = static_cast<float>(excess);
    while (!mHistory.empty() && e > 0.0f) {
        HistoryVertex& front = mHistory.front();
        if (e <= front.count) {
            front.count -= e;
            return;
        }
        // The last vertex survives with count 0, so the next block has a value to continue from.
        if (mHistory.size() == 1) {
            front.count = 0.0f;
            return;
        }
        e -= front.count;
        HistoryVertex& second = mHistory[1];
        // Example: front value 0, second value 0.8 with count 4, and 1 sample to drop. The front
        // becomes 0.8 - 0.8 x 3 / 4 = 0.2 and the second count 3, so the slope stays 0.2 per
        // sample.
        if (e < second.count) {
            // The front vertex moves onto the segment, where the oldest kept sample lies.
            const float c2 = second.count;
            front.value = second.value - (second.value - front.value) * (c2 - e) / c2;
            front.count = 0.0f;
            second.count = c2 - e;
            return;
        }
        mHistory.pop_front();
    }
}

// Trims the old samples, folds the new ones into the polyline, trims again if the block alone is
// too long, then decides whether the picture changed. The history is updated even when the result
// is false.
bool FeedbackTracer::AppendSamples(const std::vector<float>& samples)
{
    if (!mShown || samples.empty())
        return false;
    // Example with size 100: 10 held and 120 incoming give an excess of 30. The first 10 are
    // trimmed before the block is appended, the other 20 after it, and the total becomes 100.
    const std::uint64_t held = mTotal;
    const std::uint64_t incoming = samples.size();
    std::uint64_t excess = 0;
    mTotal += incoming;
    if (mTotal > mHistorySize) {
        excess = mTotal - mHistorySize;
        mTotal = mHistorySize;
    }
    // What the history held can go now; the rest of the excess is the block's own oldest part.
    const std::uint64_t before = std::min(excess, held);
    TrimFront(static_cast<double>(before));

    // Recovers the slope of the last segment so that folding carries on across blocks. The largest
    // float stands for "no slope yet": no ordinary step comes near it, so the next sample gets its
    // own vertex.
    float slope = 0.0f;
    if (mHistory.size() >= 2) {
        const HistoryVertex& last = mHistory.back();
        const HistoryVertex& previous = mHistory[mHistory.size() - 2];
        slope = last.count != 0.0f ? (last.value - previous.value) / last.count : std::numeric_limits<float>::max();
    } else if (mHistory.size() == 1) {
        slope = std::numeric_limits<float>::max();
    } else {
        // The seed vertex has count 0: it gives the first segment a start point but stands for no
        // sample, so the counts still add up to the total.
        mHistory.push_back({0.0f, samples.front()});
    }
    float reference = mHistory.back().value;
    float divisor = 1.0f;
    for (const float x : samples) {
        // The mean slope since the reference value, not the step from the previous sample. It is
        // compared with the slope fixed when the segment began, so small deviations cannot add up
        // unnoticed. From 0.3, the samples 0.4 and 0.5 give 0.1 / 1 and 0.2 / 2, both 0.1.
        const float t = (x - reference) / divisor;
        HistoryVertex& last = mHistory.back();
        // The size check keeps the start vertex from absorbing samples.
        if (mHistory.size() >= 2 && last.count < kMaxFold
            && std::abs(slope - t) <= kSlopeTolerance * std::abs(slope) + kSlopeOffset) {
            last.count += 1.0f;
            last.value = x;
            divisor += 1.0f;
        } else {
            mHistory.push_back({1.0f, x});
            slope = t;
            reference = x;
            divisor = 1.0f;
        }
    }
    if (excess > before)
        TrimFront(static_cast<double>(excess - before));

    float flat = -1.0f;
    // A level history folds to about one vertex per 8 samples, with 2 to spare for the ends: at
    // most 102 for a size of 800. More vertices mean it is not level, and the scan is skipped.
    if (mHistorySize > 0 && mTotal == mHistorySize && mHistory.size() <= mHistorySize / 8 + 2) {
        const float first = mHistory.front().value;
        const bool level = std::all_of(mHistory.begin(), mHistory.end(), [first](const HistoryVertex& v) {
            return std::abs(v.value - first) <= kFlatTolerance;
        });
        if (level)
            flat = mHistory.back().value;
    }
    // A history that has just become flat is still painted; the repaint is left out from the next
    // block on, while the level stays exactly the same.
    const bool unchanged = flat != -1.0f && flat == mFlatValue;
    mFlatValue = flat;
    if (unchanged)
        return false;
    Repaint();
    return true;
}

std::vector<float> FeedbackTracer::Expand() const
{
    std::vector<float> out;
    if (mHistory.empty())
        return out;
    // Vertex i stands at the sum of the counts up to it; sample n (1-based) at position n.
    double position = mHistory.front().count;
    float value = mHistory.front().value;
    for (std::size_t i = 1; i < mHistory.size(); ++i) {
        const HistoryVertex& v = mHistory[i];
        const double end = position + v.count;
        // Starting past the current position keeps a shared vertex from being emitted twice; the
        // small slack keeps rounding from losing the end sample. Vertices (0, 0.0) and (4, 0.8)
        // yield 0.2, 0.4, 0.6, 0.8.
        for (double p = std::floor(position) + 1.0; p <= end + 1e-6; p += 1.0) {
            const double t = v.count > 0.0f ? (p - position) / v.count : 1.0;
            out.push_back(static_cast<float>(value + (v.value - value) * t));
        }
        position = end;
        value = v.value;
    }
    return out;
}

float FeedbackTracer::Y(float value) const
{
    // One line thickness is kept free at the top and bottom; callers add the top margin
    // themselves.
    const float t = static_cast<float>(getWidth()) * mLineThickness;
    const float b = static_cast<float>(getHeight()) - 2.0f * t;
    if (mBipolar)
        return (1.0f - value) * b;
    // Unipolar values of 0.5 and below lie on the bottom line; 0.75 lands at half height and 1 at
    // the top.
    return value > 0.5f ? (2.0f - 2.0f * value) * b : b;
}

std::vector<juce::Point<float>> FeedbackTracer::CurvePoints() const
{
    std::vector<juce::Point<float>> points;
    const float t = static_cast<float>(getWidth()) * mLineThickness;
    const float d = static_cast<float>(getWidth()) - 2.0f * t;
    if (mHistorySize == 0 || !(d > 0.0f) || mHistory.size() < 2 || mTotal == 0)
        return points;
    const double h = static_cast<double>(mHistorySize);
    // A history not yet full starts further right so that its newest sample meets the right edge.
    // With size 100, 50 samples and 200 pixels, the curve starts at 100 and advances 2 pixels per
    // sample.
    double x = std::floor(static_cast<double>(mHistorySize - mTotal) / (h / d));
    for (const HistoryVertex& v : mHistory) {
        x += static_cast<double>(v.count) * d / h;
        points.emplace_back(static_cast<float>(x) + t, Y(v.value) + t);
    }
    return points;
}

void FeedbackTracer::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const float w = static_cast<float>(getWidth());
    const float t = w * mLineThickness;
    const float b = static_cast<float>(getHeight()) - 2.0f * t;
    const float d = w - 2.0f * t;
    // Written as negated comparisons so that NaN is turned away too, before the divisions by these
    // sizes.
    if (!(d > 0.0f) || !(b > 0.0f))
        return;
    const auto fill = [&](juce::Colour colour) {
        if (mGraduationGradient) {
            // Both ends use the same colour with alpha 0, so the line fades towards the margins
            // without changing hue.
            juce::ColourGradient gradient(colour.withAlpha(static_cast<juce::uint8>(0)), t, 0.0f,
                                          colour.withAlpha(static_cast<juce::uint8>(0)), d + t, 0.0f, false);
            gradient.addColour(0.5, colour);
            g.setGradientFill(gradient);
        } else {
            g.setColour(colour);
        }
    };
    // Rounding up keeps thin lines at one pixel or more: a thickness of 1 gives 1, a thickness of
    // 3 gives 2.
    const float lineH = std::ceil(t / 2.0f);
    if (mGraduationColour.getAlpha() != 0) {
        fill(WithAlphaScaled(mGraduationColour, mShown ? 1.0f : 0.1f));
        // The level 0.5 is missing from both lists because the centre line, drawn separately
        // below, takes its place: mid-height when bipolar, the bottom when unipolar.
        const float bipolarLevels[] = {0.0f, 0.25f, 0.75f, 1.0f};
        const float unipolarLevels[] = {0.625f, 0.75f, 0.875f, 1.0f};
        for (const float v : mBipolar ? bipolarLevels : unipolarLevels)
            g.fillRect(juce::Rectangle<float>(t, std::round(Y(v) + t - t / 4.0f), d, lineH));
    }
    // The default, transparent white, means that no centre colour was set, so the graduation
    // colour is used.
    const juce::Colour centre = mCentreColour.getARGB() == 0x00FFFFFFu ? mGraduationColour : mCentreColour;
    fill(WithAlphaScaled(centre, mShown ? 1.0f : 0.5f));
    g.fillRect(juce::Rectangle<float>(t, std::round((mBipolar ? b / 2.0f : b) + t - t / 4.0f), d, lineH));

    const std::vector<juce::Point<float>> points = CurvePoints();
    // A hidden tracer ends here, with its dimmed lines drawn but no curve.
    if (!mShown || points.size() < 2)
        return;
    juce::Path path;
    path.startNewSubPath(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (mPretty) {
        juce::ColourGradient gradient(mFeedbackColour.withAlpha(static_cast<juce::uint8>(63)), t, 0.0f,
                                      juce::Colour(0xFFFFFFFFu), d + t, 0.0f, false);
        gradient.addColour(0.4, mFeedbackColour);
        // The curve holds its colour up to six thicknesses before the right end, then brightens to
        // white at the newest sample: 0.94 for thickness 2 and 200 pixels. On a narrow plot the
        // stop would fall at or before the one at 0.4 and is left out.
        const double lit = 1.0 - 6.0 * static_cast<double>(t) / static_cast<double>(d);
        if (lit > 0.4 && lit < 1.0)
            gradient.addColour(lit, mFeedbackColour);
        g.setGradientFill(gradient);
    } else {
        g.setColour(mFeedbackColour);
    }
    g.strokePath(path, juce::PathStrokeType(t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (mWithAlpha) {
        const float base = (mBipolar ? b / 2.0f : b) + t;
        juce::Path area;
        // The area starts one thickness below the curve, so the translucent fill does not overlay
        // the stroke's centre.
        area.startNewSubPath(points.front().x, points.front().y + t);
        for (std::size_t i = 1; i < points.size(); ++i)
            area.lineTo(points[i].x, points[i].y + t);
        area.lineTo(points.back().x, base);
        area.lineTo(t, base);
        area.closeSubPath();
        // Truncates to 76, about 30 % opacity.
        const auto translucent = static_cast<juce::uint8>(0.3 * 255.996);
        juce::ColourGradient gradient(mFeedbackColour.withAlpha(translucent), 0.0f, t,
                                      mFeedbackColour.withAlpha(mBipolar ? translucent : static_cast<juce::uint8>(0)),
                                      0.0f, b + t, false);
        // When bipolar the fill is strongest at the top and bottom and clear at the centre line;
        // when unipolar it fades out towards the bottom.
        if (mBipolar)
            gradient.addColour(0.5, mFeedbackColour.withAlpha(static_cast<juce::uint8>(0)));
        g.setGradientFill(gradient);
        g.fillPath(area);
    }
}

} // namespace Kestova::JuceKestovaLib
