// The small curve view: the curve's polyline in its quantization, the remanence trails and dots,
// and the tracking highlight's gradient.

#include "jucekestovalib/src/widgets/editors/CurveSmallView.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns a block of float samples and a few optional parameters into cached paths and a gradient,
// then strokes them. The constructor binds parameters to roles by title, and later steps reach
// them through ControllerOf, where an unbound role gives null and its feature is skipped. The load
// step has to come first, because it fixes the sample count that later data is checked against and
// sizes the tracking ages. After that each model update rebuilds quantization, curve, trails and
// gradient in that order, and painting only reads the results.
constexpr const char* kCurveSmallViewSource = "jucekestovalib/src/widgets/CurveSmallView";

// Moves each channel towards white by scaling its distance from 255 with `keep`. With 0.71428573 a
// channel of 0 becomes 72 and one of 255 stays 255; alpha is passed through unchanged.
juce::Colour Lightened(juce::Colour c, float keep)
{
    const auto lift = [keep](juce::uint8 v) {
        return static_cast<juce::uint8>(255.0f - static_cast<float>(255 - v) * keep);
    };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

} // namespace

CurveSmallViewAttributes CurveSmallView::GetCurveSmallViewAttribute(const XmlNode* node, const BuilderContext& context)
{
    // Only the element's own attribute is searched for the style name; the empty constants table
    // means no constant is substituted into it.
    const XmlAttribute* styleAttribute = nullptr;
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        if (std::string(a->name(), a->name_size()) == "predefined-style") {
            styleAttribute = a;
            break;
        }
    }
    static const StringConstants kNoConstants;
    const XmlNode* style = GetStyleNode(styleAttribute, context.mStyles, kNoConstants);
    // Without a colour on the element or its style the defaults stay: white, with an empty text.
    CurveSmallViewAttributes attributes;
    if (const XmlAttribute* colour = FindAttribute(kColourAttribute, node, style)) {
        attributes.mColourText = xml_tools::AttributeText(colour);
        attributes.mColour = KColour::GetColourFromAttribute(colour, context);
    }
    return attributes;
}

std::unique_ptr<CurveSmallView> CurveSmallView::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const CurveSmallViewAttributes attributes = GetCurveSmallViewAttribute(node, context);
    return std::make_unique<CurveSmallView>(name, parameters.mIds, parameters.mTitles, attributes.mColour,
                                            context.mGenerator);
}

CurveSmallView::CurveSmallView(const std::string& name, const std::vector<std::uint32_t>& paramIds,
                               const std::vector<std::string>& titles, juce::Colour colour,
                               IParameterControllerGenerator* generator)
    : SmartComponent(name)
    , IViewControlled(generator, this, paramIds)
    , mColour(colour)
    , mLightColour(Lightened(colour, 0.71428573f))
{
    // Ids and titles are paired by position. An id without a title gets an empty one, which
    // matches no role and is logged, and when two ids carry the same title the later one takes the
    // role.
    for (std::size_t i = 0; i < paramIds.size(); ++i) {
        const std::string title = i < titles.size() ? titles[i] : std::string();
        const std::uint32_t id = paramIds[i];
        if (title == "Curve")
            mCurveParamId = id;
        else if (title == "Remanence")
            mRemanenceParamId = id;
        else if (title == "Tracking")
            mTrackingParamId = id;
        else if (title == "Quantization")
            mQuantizationParamId = id;
        else if (title == "Active")
            mActiveParamId = id;
        else
            CLog::LogMessage("parameters", LOG_ERROR, "Invalid param name for curve view");
    }
}

// The entry keeps ownership of the controller, so callers must not delete or keep the pointer
// beyond it. Null covers both an unbound role and an id without an entry, which lets callers test
// for one case only.
IParameterController* CurveSmallView::ControllerOf(std::uint32_t id)
{
    if (id == kUnbound)
        return nullptr;
    for (ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == id)
            return entry.mController.get();
    }
    return nullptr;
}

void CurveSmallView::UpdateAfterChildrenLoading()
{
    IParameterController* curve = ControllerOf(mCurveParamId);
    if (curve == nullptr)
        throw CException("Not curve param id for curve-small-view " + getName().toStdString(), kCurveSmallViewSource, __LINE__);
    // Four bytes make one float. This count stays fixed from here on, and IsCurveParamDataValid
    // rejects blocks of another length.
    mSampleCount = static_cast<int>(curve->GetData().size() / 4);
    // Half of the last index, so that a position of -1..+1 maps to 0..last as (position + 1) *
    // centre. With 128 samples it is 63.5, and +1 gives 127.
    mCentreIndex = static_cast<float>(mSampleCount - 1) * 0.5f;
    // The factor is 1/128: 32 rows of 4-byte entries. A block of 1024 bytes gives a depth of 8
    // entries in each row.
    if (IParameterController* remanence = ControllerOf(mRemanenceParamId))
        mRemanenceDepth = static_cast<int>(static_cast<double>(remanence->GetData().size()) * 0.0078125);
    if (mTrackingParamId != kUnbound) {
        mTrackingAges.assign(static_cast<std::size_t>(std::max(mSampleCount, 0)), 0);
        mTrackingPosition = 0;
    }
    // The height at load is the scale 1 against which the remanence dots are sized later.
    mReferenceHeight = getHeight();
}

// Returns a copy of the block as floats, without trailing bytes that do not fill a float, or an
// empty vector when there is no curve controller. The memcpy avoids reading floats through a byte
// pointer.
std::vector<float> CurveSmallView::CurveSamples()
{
    std::vector<float> samples;
    if (IParameterController* curve = ControllerOf(mCurveParamId)) {
        const std::vector<std::uint8_t> bytes = curve->GetData();
        samples.resize(bytes.size() / 4);
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    }
    return samples;
}

// Guards the direct indexing in UpdateViewFromModel: true means there is at least one sample and
// exactly as many as at load, so curve[0] and each clamped display index exist. Before the load
// step the count is 0 and the answer is false.
bool CurveSmallView::IsCurveParamDataValid()
{
    IParameterController* curve = ControllerOf(mCurveParamId);
    if (curve == nullptr)
        return false;
    const std::vector<std::uint8_t> bytes = curve->GetData();
    if (bytes.empty()) {
        CLog::LogMessage("parameters", LOG_ERROR, "Data not found for parameter");
        return false;
    }
    if (bytes.size() >= 4 && static_cast<int>(bytes.size() / 4) == mSampleCount)
        return true;
    CLog::LogMessage("parameters", LOG_ERROR, "Data number incorrect", curve->GetName());
    return false;
}

void CurveSmallView::UpdateQuantization()
{
    IParameterController* quantization = ControllerOf(mQuantizationParamId);
    if (quantization == nullptr)
        return;
    static constexpr int kSteps[] = {0, 16, 12, 8, 6, 4, 3, 2};
    // Index 0 and indices outside the table switch quantization off, stored as 0 steps; index 3
    // gives 8 steps.
    const int index = quantization->GetDiscreteValue();
    mQuantizationSteps = index >= 1 && index <= 7 ? kSteps[index] : 0;
}

// Holds the first sample of each group for the whole group, which draws the curve as stairs. With
// 16 steps s is 48 / 16 = 3, so samples 6, 7 and 8 all show sample 6. With 0 steps s is 1 and each
// sample shows itself. The clamp keeps the result inside the block when the curve is shorter than
// the index.
int CurveSmallView::DisplayIndex(int k) const
{
    const float s = mQuantizationSteps > 0 ? 48.0f / static_cast<float>(mQuantizationSteps) : 1.0f;
    const int h = std::max(static_cast<int>(s), 1);
    const int index = static_cast<int>(static_cast<float>(k / h) * s);
    return std::clamp(index, 0, std::max(mSampleCount - 1, 0));
}

// Maps +1 to row 0 and -1 to the full height; at height 100 a value of 0 lands on row 50. A
// non-finite value is drawn as 0, and values beyond the range stick to the top or bottom edge.
float CurveSmallView::RowOf(float value) const
{
    const float h = static_cast<float>(getHeight());
    float row = std::trunc((1.0f - (std::isfinite(value) ? value : 0.0f)) * h * 0.5f);
    if (row < 1.0f)
        row = 0.0f;
    return std::min(row, h);
}

void CurveSmallView::UpdateViewFromModel(std::int32_t /*paramId*/)
{
    // Has to precede the path building, because DisplayIndex reads the step count set here.
    UpdateQuantization();
    mCurvePath.clear();
    if (!IsCurveParamDataValid())
        return;
    const std::vector<float> curve = CurveSamples();
    // x is counted in samples while building and scaled to pixels at the end; rows are pixels
    // already, hence the y scale of 1. With 128 samples on a width of 256 the last point falls on
    // 254.
    mCurvePath.startNewSubPath(0.0f, RowOf(curve[0]));
    for (int k = 0; k < mSampleCount; ++k)
        mCurvePath.lineTo(static_cast<float>(k), RowOf(curve[static_cast<std::size_t>(DisplayIndex(k))]));
    mCurvePath.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mSampleCount), 1.0f));
    UpdateRemanence();
    // Each call also ages the tracking highlight by one, so the speed of the fade follows the
    // number of model updates, not the clock.
    UpdateTrackingGradient();
    repaint();
}

// Reads the block as up to 32 rows of mRemanenceDepth positions. The first position of a row gets
// a dot, and the step from entry l - 1 to entry l goes into trail l, so steps of equal rank from
// all rows share one path and one opacity. Trail 0 stays empty.
void CurveSmallView::UpdateRemanence()
{
    IParameterController* remanence = ControllerOf(mRemanenceParamId);
    if (remanence == nullptr)
        return;
    mRemanenceTrails.clear();
    mRemanenceDots.clear();
    if (mRemanenceDepth <= 0 || mSampleCount <= 0)
        return;
    const std::vector<std::uint8_t> bytes = remanence->GetData();
    if (bytes.empty()) {
        CLog::LogMessage("parameters", LOG_ERROR, "Data not found for parameter",
                         " Kestova::JuceKestovaLib::CurveSmallView::UpdateRemanence ", __LINE__);
        return;
    }
    std::vector<std::int32_t> entries(bytes.size() / 4);
    std::memcpy(entries.data(), bytes.data(), entries.size() * 4);
    const std::vector<float> curve = CurveSamples();
    if (static_cast<int>(curve.size()) < mSampleCount)
        return;
    const float c = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight) : 1.0f;
    // Dots are scaled by this factor as they are added, since scaling their path afterwards would
    // squash the circles; the trails are scaled as a whole at the end.
    const float f = static_cast<float>(getWidth()) / static_cast<float>(mSampleCount);
    const auto row = [&](int k) { return RowOf(curve[static_cast<std::size_t>(DisplayIndex(k))]); };
    // Positions outside the curve are skipped: they would read past the sample block.
    const auto inside = [&](std::int32_t k) { return k >= 0 && k < mSampleCount; };
    mRemanenceTrails.assign(static_cast<std::size_t>(mRemanenceDepth), juce::Path());
    const auto depth = static_cast<std::size_t>(mRemanenceDepth);
    for (std::size_t j = 0; j < 32 && j * depth < entries.size(); ++j) {
        std::int32_t k = entries[j * depth];
        // A row that starts with 0, -1 or a position outside the curve draws neither dot nor
        // trail.
        if (k == 0 || k == -1 || !inside(k))
            continue;
        mRemanenceDots.addEllipse(static_cast<float>(k) * f - 8.0f * c, row(k) - 8.0f * c, 16.0f * c, 16.0f * c);
        for (std::size_t l = 1; l < depth && j * depth + l < entries.size(); ++l) {
            const std::int32_t u = entries[j * depth + l];
            // The first position outside the curve ends the row, because the next step would have
            // no valid start.
            if (!inside(u))
                break;
            juce::Path& trail = mRemanenceTrails[l];
            // A step to a higher position draws nothing and only moves the pen: from 5 to 120 no
            // line crosses the view. A step down, say from 20 to 17, follows the curve through
            // each sample between.
            if (k < u) {
                trail.startNewSubPath(static_cast<float>(u), row(u));
            } else {
                trail.startNewSubPath(static_cast<float>(k), row(k));
                for (std::int32_t m = k; m >= u; --m)
                    trail.lineTo(static_cast<float>(m), row(m));
            }
            k = u;
        }
    }
    for (juce::Path& trail : mRemanenceTrails)
        trail.applyTransform(juce::AffineTransform::scale(f, 1.0f));
}

// Ages all samples by one, then sets those passed since the last call back to 0, so age tells how
// long ago the position was there. The value carries the direction as an offset of 100: 99.5 and
// 100.5 mean forward at -0.5 and +0.5, -99.5 means backward at +0.5, and 0.5 alone means no
// direction.
void CurveSmallView::UpdateTracking()
{
    IParameterController* tracking = ControllerOf(mTrackingParamId);
    if (tracking == nullptr || mTrackingAges.empty())
        return;
    for (int& age : mTrackingAges)
        age = std::min(age + 1, kMaxTrackingAge);
    float b = tracking->GetValue();
    if (!std::isfinite(b))
        b = 0.0f;
    if (b > 50.0f) {
        mTrackingDirection = 1;
        b -= 100.0f;
    } else if (b < -50.0f) {
        mTrackingDirection = -1;
        b += 100.0f;
    } else {
        mTrackingDirection = 0;
    }
    const int last = static_cast<int>(mTrackingAges.size()) - 1;
    const int n = std::clamp(static_cast<int>(std::round((b + 1.0f) * mCentreIndex)), 0, last);
    const int o = mTrackingPosition;
    // Both ends are clamped and an empty range does nothing, so reset(0, -1) is harmless when the
    // old position is 0.
    const auto reset = [&](int from, int to) {
        for (int i = std::max(from, 0); i <= std::min(to, last); ++i)
            mTrackingAges[static_cast<std::size_t>(i)] = 0;
    };
    // Without a direction there is no trail to fade, so the whole curve is made fresh.
    if (mTrackingDirection == 0) {
        reset(0, last);
    } else if (n == o) {
        reset(o, o);
    } else if (o < n) {
        // A higher position while moving forward is a plain advance: from 10 to 14 refreshes
        // 10..14. While moving backward it means a wrap past the start, so the part below the old
        // position and the part from the new one to the end are refreshed.
        if (mTrackingDirection > 0) {
            reset(o, n);
        } else {
            reset(0, o - 1);
            reset(n, last);
        }
    } else if (mTrackingDirection < 0) {
        reset(n, o);
    } else {
        // Moving forward to a lower position is a wrap past the end, so the refreshed range is
        // split in two here as well.
        reset(o, last);
        reset(0, n - 1);
    }
    mTrackingPosition = n;
}

// Fades linearly from 255 at age 0 through 127 at age 50 to 0 at age 100, the age at which
// UpdateTracking stops counting.
int CurveSmallView::AlphaOfAge(int age)
{
    if (static_cast<float>(age) * 0.01f >= 1.0f)
        return 0;
    if (age > 0)
        return static_cast<int>(255.996f - static_cast<float>(age) * 2.55996f);
    return 255;
}

void CurveSmallView::UpdateTrackingGradient()
{
    if (ControllerOf(mTrackingParamId) == nullptr || mTrackingAges.empty())
        return;
    if (IParameterController* active = ControllerOf(mActiveParamId)) {
        mActive = active->GetValue() > 0.0f;
        // Leaving before UpdateTracking freezes ages and position while inactive. Without an
        // "Active" parameter mActive keeps its initial true.
        if (!mActive)
            return;
    }
    UpdateTracking();
    const auto colourOf = [&](int age) { return mColour.withAlpha(static_cast<juce::uint8>(AlphaOfAge(age))); };
    const auto& a = mTrackingAges;
    const int count = static_cast<int>(a.size());
    const float n = static_cast<float>(count);
    juce::ColourGradient gradient(colourOf(a.front()), 0.0f, 0.0f, colourOf(a.back()), static_cast<float>(getWidth()),
                                  0.0f, false);
    int counter = 0;
    bool flag = false;
    // Scans in the direction of travel, where ages fall towards the play position. The first fall
    // opens the fade with a stop, later stops follow at least 11 samples apart to keep their
    // number low, and a rise in age closes it.
    if (mTrackingDirection > 0) {
        for (int i = 0; i + 1 < count; ++i) {
            const int j = i + 1;
            if (!flag && a[j] < a[j - 1]) {
                gradient.addColour(i / n, colourOf(a[j - 1]));
                flag = true;
                counter = 0;
            } else if (counter > 10 && a[j] < a[j - 1]) {
                gradient.addColour(i / n, colourOf(a[j]));
                counter = 0;
            }
            // The age jumps up just beyond the play position. Two stops one sample apart make this
            // a sharp edge: with 128 samples and i = 63 they sit at 63/128 and 64/128.
            if (a[j - 1] < a[j]) {
                gradient.addColour(i / n, colourOf(a[j - 1]));
                gradient.addColour((i + 1) / n, colourOf(a[j]));
                counter = 0;
                flag = false;
            }
            ++counter;
        }
    } else if (mTrackingDirection < 0) {
        // The mirror image of the forward scan, from the right end to the left, since the fade now
        // trails to the right of the position.
        for (int k = count - 1; k >= 1; --k) {
            const int i = k - 1;
            if (!flag && a[i] < a[i + 1]) {
                gradient.addColour(k / n, colourOf(a[i + 1]));
                flag = true;
                counter = 0;
            } else if (counter > 10 && a[i] < a[i + 1]) {
                gradient.addColour(k / n, colourOf(a[i]));
                counter = 0;
            }
            if (a[i + 1] < a[i]) {
                gradient.addColour(k / n, colourOf(a[i + 1]));
                gradient.addColour((k - 1) / n, colourOf(a[i]));
                counter = 0;
                flag = false;
            }
            ++counter;
        }
    } else {
        gradient = juce::ColourGradient(mColour.withAlpha(static_cast<juce::uint8>(255)), 0.0f, 0.0f,
                                        mColour.withAlpha(static_cast<juce::uint8>(255)),
                                        static_cast<float>(getWidth()), 0.0f, false);
    }
    mTrackingGradient = gradient;
}

void CurveSmallView::PaintContent(juce::Graphics& g)
{
    if (mRemanenceParamId != kUnbound) {
        int alpha = 255;
        // Each trail is drawn at 0.8 of the opacity before it: 255, 204, 163, 130. Trails come
        // before the curve so that it lies on top.
        for (const juce::Path& trail : mRemanenceTrails) {
            g.setColour(mLightColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(trail, juce::PathStrokeType(1.5f));
            alpha = std::min(255, static_cast<int>(std::lround(alpha * 0.8)));
        }
    }
    const juce::PathStrokeType stroke(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Without a tracking parameter the curve is plain; with one it is drawn only while active, and
    // the gradient's alpha hides the parts the position left long ago.
    if (mTrackingParamId == kUnbound) {
        g.setColour(mColour);
        g.strokePath(mCurvePath, stroke);
    } else if (mActive) {
        g.setGradientFill(mTrackingGradient);
        g.strokePath(mCurvePath, stroke);
    }
}

} // namespace Kestova::JuceKestovaLib
