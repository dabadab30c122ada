/*
 * Draws one cycle of a waveform as a glowing line over a faintly filled area. Create builds the
 * display from its XML node and overrides the default look with the attributes it finds. Shape and
 * phase are the state behind the picture: UpdateViewFromModel sets them from the bound parameters,
 * the "SetWaveform" slot sets the shape alone, and both ask for a repaint. PaintContent computes
 * the curve anew each time through Samples, one value per pixel column. Line and glow widths
 * follow the display's height once UpdateAfterChildrenLoading has noted the height they were meant
 * for.
 */
#include "jucekestovalib/src/widgets/editors/WaveformDisplay.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The remainder of x divided by 1, with the sign of x.
float Frac(float x) { return std::fmod(x, 1.0f); }

// The random shapes' steps: fixed, so that the picture stands still.
constexpr float kRandomSteps[8] = {0.55f, -0.35f, 0.9f, -0.75f, 0.15f, -0.95f, 0.65f, -0.1f};

float RandomStep(float u, bool smooth)
{
    // Taking off the floor puts negative positions into the cycle too: -0.25 becomes 0.75, which
    // is step 6. For a tiny negative u the difference can round up to 1, and the min keeps the
    // index at 7.
    const float position = (u - std::floor(u)) * 8.0f;
    const int step = std::min(7, static_cast<int>(position));
    if (!smooth)
        return kRandomSteps[step];
    // A cosine ease from this step to the next. For u = 0.3 the position is 2.4, the blend about
    // 0.35 and the value about 0.33, between 0.9 and -0.75. The modulo leads the last step back to
    // the first, so the cycle closes.
    const float blend = 0.5f - 0.5f * std::cos((position - static_cast<float>(step)) * 3.1415927f);
    return kRandomSteps[step] + (kRandomSteps[(step + 1) % 8] - kRandomSteps[step]) * blend;
}

} // namespace

std::unique_ptr<WaveformDisplay> WaveformDisplay::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    std::vector<std::string> names = parameters.mTitles;
    // A node with a single parameter instead of a list is turned into a list of one; id and name
    // are added together because the constructor wants equal lengths.
    if (ids.empty() && parameters.mId != kNoParamId) {
        ids.push_back(parameters.mId);
        names.push_back(parameters.mName);
    }
    auto display = std::make_unique<WaveformDisplay>(name, context.mGenerator, ids, names);
    if (const XmlAttribute* a = xml_tools::FindAttribute(node, "wave-color"))
        display->mWaveColour = KColour::GetColourFromAttribute(a, context);
    if (const XmlAttribute* a = xml_tools::FindAttribute(node, "centered"))
        display->mCentered = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node));
    if (const XmlAttribute* a = xml_tools::FindAttribute(node, "upward"))
        display->mUpward = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(node));
    if (const XmlAttribute* a = xml_tools::FindAttribute(node, "axis-color"))
        display->mAxisColour = KColour::GetColourFromAttribute(a, context);
    // A small display draws a thinner line than the default's.
    const auto width = [node](const char* attribute, float fallback) {
        const XmlAttribute* a = xml_tools::FindAttribute(node, attribute);
        // The attribute's text is copied by its length because strtof needs a terminated string.
        // Text that is no number reads as 0 and, like negative, infinite or NaN widths, gives the
        // fallback.
        const float v = a != nullptr ? std::strtof(std::string(a->value(), a->value_size()).c_str(), nullptr) : fallback;
        return std::isfinite(v) && v > 0.0f ? v : fallback;
    };
    display->mStrokeWidth = width("stroke-width", 6.0f);
    display->mGlowWidth = width("glow-width", 32.0f);
    return display;
}

WaveformDisplay::WaveformDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, this, ids)
{
    if (ids.size() != names.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    // UpdateViewFromModel is told only an id; this map gives it the name that decides what the
    // value means.
    for (std::size_t i = 0; i < ids.size(); ++i)
        mParamNames[static_cast<std::int32_t>(ids[i])] = names[i];
    // The display is only a picture, so clicks go through to whatever lies beneath it.
    setInterceptsMouseClicks(false, false);
    RegisterSlot<void(int)>("SetWaveform", [this](int waveform) { SetWaveform(waveform); });
}

void WaveformDisplay::SetWaveform(int waveform)
{
    if (waveform == mWaveform)
        return;
    mWaveform = waveform;
    repaint();
}

// The slot's function holds `this`, so its connections are ended while the members it uses still
// exist.
WaveformDisplay::~WaveformDisplay() { ExpireSlotConnections(); }

void WaveformDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    const auto found = mParamNames.find(paramId);
    if (found != mParamNames.end()) {
        const float value = GetParameterController(paramId).GetValue();
        // The value is scaled by 4 and cut to a whole number: 0.5 gives 2, 0.7 gives 2, 1 gives 4.
        // NaN and infinity are caught first, since turning them into an int is undefined.
        if (found->second == "WaveForm")
            mWaveform = std::isfinite(value) ? static_cast<int>(value * 4.0f) : kSine;
        else if (found->second == "Phase")
            mPhase = std::isfinite(value) ? value : 0.0f;
    }
    repaint();
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // The height at loading is the one at which the stroke and glow widths hold as given.
    mReferenceHeight = getHeight();
    SmartComponent::UpdateLayout();
}

float WaveformDisplay::StrokeWidth() const
{
    // With 6 pixels meant for a height of 100, a height of 150 gives 9. Before loading the
    // reference is not above 0, and the width is used unscaled, which also avoids a division by
    // zero.
    return mReferenceHeight > 0 ? mStrokeWidth * static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                : mStrokeWidth;
}

float WaveformDisplay::GlowWidth() const
{
    return mReferenceHeight > 0 ? mGlowWidth * static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                : mGlowWidth;
}

std::vector<float> WaveformDisplay::Samples(int waveform, float phase, bool centered, int count)
{
    // An unknown shape gives an empty list, and PaintContent then stops after the axes.
    if (waveform < kSine || waveform > kSmoothRandom || count <= 0)
        return {};
    std::vector<float> v(static_cast<std::size_t>(count));
    // Shifts of half a cycle that decide how a shape sits in the picture. At phase 0 a centred
    // triangle starts at -1 and peaks in the middle, while an uncentred one starts at 1 and has
    // its low point there. A centred saw starts at 0 and jumps in the middle; an uncentred one
    // runs from end to end.
    const float c = centered ? 0.0f : 0.5f;
    const float c2 = centered ? 0.5f : 0.0f;
    const float step = 1.0f / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * step + phase;
        float value = 0.0f;
        switch (waveform) {
        case kSine:
            value = std::sin(t * 6.2831855f * (centered ? 1.0f : -1.0f));
            break;
        case kTriangle: {
            const float u = Frac(t + c);
            // Rises over the first half and falls over the second: u = 0 gives -1, 0.25 gives 0,
            // 0.5 gives 1 and 0.75 gives 0 again.
            value = u >= 0.5f ? 3.0f - 4.0f * u : 4.0f * u - 1.0f;
            break;
        }
        case kRisingSaw:
            value = 2.0f * Frac(t + c2) - 1.0f;
            break;
        case kFallingSaw:
            value = 1.0f - 2.0f * Frac(t + c2);
            break;
        case kSampleAndHold:
        case kSmoothRandom:
            value = RandomStep(t, waveform == kSmoothRandom);
            break;
        default:
            value = Frac(t + c) >= 0.5f ? -1.0f : 1.0f;
            break;
        }
        v[static_cast<std::size_t>(i)] = value;
    }
    return v;
}

void WaveformDisplay::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    juce::Graphics::ScopedSaveState state(g);
    const int w = getWidth();
    const int h = getHeight();
    g.setColour(mAxisColour);
    if (w > 0)
        g.fillRect(0, h / 2, w, 1);
    if (mCentered && h > 0)
        g.fillRect(w / 2, 0, 1, h);
    const std::vector<float> v = Samples(mWaveform, mPhase, mCentered, w);
    if (v.empty())
        return;
    float m = 0.0f;
    for (const float s : v)
        m = std::max(m, std::fabs(s));
    // Only scales down: a peak of 2 is halved, while a curve that stays within 1 keeps its size.
    const float k = 1.0f / std::max(m, 1.0f);
    const float half = (static_cast<float>(h) - 10.0f) * 0.5f;
    const float up = mUpward ? -1.0f : 1.0f;
    // Leaves 5 pixels free above and below. At a height of 110 `half` is 50, so with mUpward a
    // sample of 1 lands at y = 5 and -1 at y = 105; without it the two change places.
    const auto y = [&](float s) { return static_cast<float>(static_cast<int>(up * k * s * half + half) + 5); };
    juce::Path path;
    // The path begins well left of the display, so the rising edge that the fill needs stays out
    // of sight when the line is stroked.
    path.startNewSubPath(-100.0f, static_cast<float>(h));
    path.lineTo(-50.0f, y(v[0]));
    for (std::size_t i = 0; i < v.size(); ++i)
        path.lineTo(static_cast<float>(i), y(v[i]));
    KLookAndFeel::GetInstance()->StrokePathWithGlow(g, path, StrokeWidth(), GlowWidth(), mWaveColour);
    // Added only after the stroke, so the drop to the bottom corner bounds the fill but is not
    // drawn as a line. The cast picks the overload that counts alpha from 0 to 255, which makes 38
    // about 15 percent.
    path.lineTo(static_cast<float>(w), static_cast<float>(h));
    g.setColour(mWaveColour.withAlpha(static_cast<std::uint8_t>(38)));
    g.fillPath(path);
}

} // namespace Kestova::JuceKestovaLib
