// The oscilloscopes.

#include "jucekestovalib/src/widgets/instrument/Oscilloscope.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/widgets/instrument/StreamAnalysis.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The alpha is zero here; each strip sets its own.
constexpr std::uint32_t kGlow = 0x0046FFC6u;
// The buffer never holds more than this many seconds: a view that cannot find a trigger (or is
// hidden) drops the oldest samples.
constexpr float kMaxBufferSeconds = 0.5f;

} // namespace

// The first id is the stream, the second the frequencies. With a single id the initialiser falls
// back to the first one just to stay in range; the body then throws, as it does for a second
// parameter that is not data.
Oscilloscope::Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds)
    : StreamView(name, generator, paramIds),
      mStreamId(static_cast<std::int32_t>(paramIds.at(0))),
      mFrequenciesId(static_cast<std::int32_t>(paramIds.size() > 1 ? paramIds[1] : paramIds[0]))
{
    SetTextColour(juce::Colour(0xFFAAAAAAu));
    IParameterController* frequencies = paramIds.size() > 1 ? ControllerOf(mFrequenciesId) : nullptr;
    if (frequencies == nullptr || !frequencies->IsData())
        KESTOVA_THROW("[Oscilloscope] Paremeter used for frequencies data is not a data.");
    // Four bytes to a frequency; the block's size at this moment fixes how many are kept.
    mFrequencies.assign(frequencies->GetDataSize() / 4, 0.0f);
}

Oscilloscope::~Oscilloscope()
{
    // Both callbacks use the stream and the buffers, so they are stopped before any member goes.
    mInitTimer.stopTimer();
    stopTimer();
}

// Static, since both Create methods need the ids before there is a view to construct.
std::vector<std::uint32_t> Oscilloscope::ReadParameterIds(XmlNode* node, const std::string& name,
                                                          BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = parameters.mIds;
    if (ids.empty() && parameters.mId != 0xFFFFFFFFu)
        ids.push_back(parameters.mId);
    if (ids.size() < 2)
        KESTOVA_THROW(name + ": an oscilloscope binds a stream parameter and a frequencies parameter");
    return ids;
}

void Oscilloscope::ReadAttributes(XmlNode* node, Oscilloscope& view)
{
    view.ReadFrameAttribute(node);
    if (const XmlAttribute* zoom = node->first_attribute("zoom")) {
        const std::string text(zoom->value(), zoom->value_size());
        const float gain = std::strtof(text.c_str(), nullptr);
        // An infinite or NaN zoom would spoil every point of the curve, so it becomes 1.
        view.mGain = std::isfinite(gain) ? gain : 1.0f;
    }
    // "auto-gain" 1: the period's peak fills nine tenths of the half height, whatever the level.
    if (const XmlAttribute* automatic = node->first_attribute("auto-gain"))
        view.mAutoGain = std::string(automatic->value(), automatic->value_size()) == "1";
}

std::unique_ptr<Oscilloscope> Oscilloscope::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    auto view = std::make_unique<Oscilloscope>(name, context.mGenerator, ReadParameterIds(node, name, context));
    ReadAttributes(node, *view);
    return view;
}

OpenGLOscilloscope::OpenGLOscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::uint32_t>& paramIds)
    : Oscilloscope(name, generator, paramIds)
{
    SetOpenGLRendered(true);
}

std::unique_ptr<OpenGLOscilloscope> OpenGLOscilloscope::Create(XmlNode* node, const std::string& name,
                                                               BuilderContext& context)
{
    auto view = std::make_unique<OpenGLOscilloscope>(name, context.mGenerator, ReadParameterIds(node, name, context));
    ReadAttributes(node, *view);
    return view;
}

// Builds a whole new frame and then swaps the pointer. A published frame is never changed, and a
// render still holding the old one keeps it alive.
void OpenGLOscilloscope::PictureChanged()
{
    auto frame = std::make_shared<Frame>();
    frame->width = static_cast<float>(getWidth());
    frame->height = static_cast<float>(getHeight());
    frame->strips = GlowStrips(GetDisplay(), frame->width, frame->height, GetGain(), GetScale());
    mFrame.store(std::move(frame));
}

void Oscilloscope::SetSampleRate(float rate)
{
    // Also refuses NaN; the rate in use then stays.
    if (!(rate > 0.0f))
        return;
    // Samples gathered at the old rate have another spacing in time and cannot join the new ones.
    mBuffer.clear();
    // A new rate comes with a new ring, its positions counted from 0.
    mSeenGap = 0;
    mRate = rate;
    // After the rate is set, because the period in samples depends on it.
    RecomputePeriod();
    mPhaseOffset = 0;
}

void Oscilloscope::RecomputePeriod()
{
    mPeriod = StreamAnalysis::CommonPeriod(mFrequencies, mPeriod);
    // Rounded down to whole samples, 0.02 s at 48000 Hz giving 960, and never below 1, since Tick
    // divides by it.
    mPeriodSamples = std::max<std::int32_t>(static_cast<std::int32_t>(std::floor(mPeriod * mRate)), 1);
}

void Oscilloscope::UpdateAfterChildrenLoading()
{
    // The stream may not be there yet, so InitTimer asks again every 100 ms. Until RecomputePeriod
    // runs, a period of 20 ms is assumed.
    mInitTimer.startTimer(100);
    mPeriod = 0.02f;
    mPeriodSamples = static_cast<std::int32_t>(std::floor(mRate * 0.02f));
}

void Oscilloscope::InitTimer::timerCallback()
{
    // Once a stream has been found, the next tick ends the retries.
    if (mOwner.mStream != nullptr) {
        stopTimer();
        return;
    }
    mOwner.UpdateViewFromModel(mOwner.mStreamId);
}

void Oscilloscope::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mStreamId) {
        // Polling pauses while the stream is exchanged and starts again only after a usable one is
        // found. With empty data the method leaves early and the former stream is kept, but not
        // polled.
        stopTimer();
        IParameterController* controller = ControllerOf(mStreamId);
        if (controller == nullptr || !controller->IsData())
            return;
        const std::vector<std::uint8_t> bytes = controller->GetData();
        if (bytes.empty())
            return;
        mStream = StreamFromData(bytes);
        if (mStream == nullptr)
            return;
        SetSampleRate(mStream->GetSampleRate());
        startTimer(20);
        return;
    }
    if (paramId == mFrequenciesId) {
        IParameterController* controller = ControllerOf(mFrequenciesId);
        if (controller == nullptr)
            return;
        const std::vector<std::uint8_t> bytes = controller->GetData();
        // A block that grew or shrank since the view was made: only what both hold.
        const std::size_t n = std::min(mFrequencies.size(), bytes.size() / 4);
        if (n > 0)
            std::memcpy(mFrequencies.data(), bytes.data(), n * 4);
        // Only noted here: Tick recomputes the period when the view is showing, so several changes
        // between two ticks cost one computation.
        mFrequenciesChanged = true;
    }
}

void Oscilloscope::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // One value for each pixel column, flat until the next Tick fills it.
    mDisplay.assign(static_cast<std::size_t>(std::max(getWidth(), 0)), 0.0f);
    mForceRedraw = true;
}

void Oscilloscope::ShowingChanged(bool showing)
{
    if (showing)
        mForceRedraw = true;
    SmartComponent::ShowingChanged(showing);
}

void Oscilloscope::timerCallback()
{
    Poll();
}

void Oscilloscope::Poll()
{
    if (mStream == nullptr)
        return;
    // The stream can change its rate while it runs, and a period in samples would then be wrong.
    if (mStream->GetSampleRate() != mRate && mStream->GetSampleRate() > 0.0f)
        SetSampleRate(mStream->GetSampleRate());
    // The ring holds 0.2 s: one read per tick empties it.
    const auto ringSize = static_cast<std::uint64_t>(mRate * 0.25f) + 1;
    // Grows but never shrinks, so ordinary ticks allocate nothing here.
    if (mReadBuffer.size() < ringSize)
        mReadBuffer.resize(ringSize);
    // The read comes with its place in the stream and the place of the latest gap, which the test
    // below compares.
    const PlacedRead read = ReadLockedPlaced(*mStream, mReadBuffer.data(), mReadBuffer.size());
    std::uint64_t from = 0;
    // A new overrun in this read: the samples before its gap, and those gathered from earlier
    // reads, do not join the ones after it, so a period taken across it would show a jump. The
    // view keeps only the newest unbroken stretch and finds its trigger afresh.
    if (read.gap != mSeenGap && read.gap < read.start + read.count) {
        // A read of 500 samples from position 1000 with a gap at 1200 loses its first 200. With
        // the gap at or before 1000 the whole read is kept and only the earlier samples go.
        from = read.gap > read.start ? read.gap - read.start : 0;
        // Remembered so that later reads reporting the same gap do not clear the buffer again.
        mSeenGap = read.gap;
        ++mResynchronisations;
        KLOG_AT("gui", LOG_INFO, "[Oscilloscope] ", getName().toStdString(), ": the stream overran (",
                mStream->GetDroppedSamples(), " samples dropped in all); ", mBuffer.size(), " gathered and ", from,
                " read samples before the gap left out");
        mBuffer.clear();
        // The buffer is empty, so there is no shown period left to drop, and the old phase means
        // nothing for the new stretch.
        mConsumePending = false;
        mPhaseOffset = 0;
        mLastRead = 0;
    }
    Tick(mReadBuffer.data() + from, read.count - from);
}

// One step of the view: drop what the last step used, take over a new period, append the samples,
// then look for a trigger and resample one period for display. An early return leaves the gathered
// samples in place for the next call.
void Oscilloscope::Tick(const float* samples, std::uint64_t count)
{
    // No new samples (the audio stalled, or the timer catching up after a blocked message
    // thread): what the view shows has not changed, so it stays as drawn.
    if (count == 0 && !mForceRedraw && !(mFrequenciesChanged && isShowing()))
        return;
    // Still the period of the last picture, which the drop below needs; q further down is taken
    // after a possible change.
    const auto p = static_cast<std::uint64_t>(std::max(mPeriodSamples, 1));
    if (mConsumePending) {
        // Drops the last read or everything through the shown period, whichever is longer: with
        // 960 read, trigger 300 and period 480 that is 960, not 780. The limit to the buffer's
        // size keeps the erase in range after the buffer was cleared.
        const std::uint64_t drop = std::min<std::uint64_t>(
            std::max<std::uint64_t>(mLastRead, static_cast<std::uint64_t>(mTrigger) + p), mBuffer.size());
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(drop));
        mConsumePending = false;
    }
    if (mFrequenciesChanged && isShowing()) {
        RecomputePeriod();
        mPhaseOffset = 0;
        mFrequenciesChanged = false;
    }
    if (count > 0) {
        mBuffer.insert(mBuffer.end(), samples, samples + count);
        // Left as it was when only a redraw is asked for, so it keeps the size of the last real
        // read.
        mLastRead = count;
    }
    // The four periods leave room for the search when the period is long. At 48000 Hz with a
    // period of 480 the limit is 24000 + 1920 samples.
    const auto cap = static_cast<std::size_t>(kMaxBufferSeconds * mRate) + 4 * p;
    if (mBuffer.size() > cap)
        mBuffer.erase(mBuffer.begin(), mBuffer.end() - static_cast<std::ptrdiff_t>(cap));
    const std::uint64_t q = static_cast<std::uint64_t>(std::max(mPeriodSamples, 1));
    // With a period of 480 at least 965 samples are needed. Nothing is marked as used yet, so they
    // go on gathering.
    if (mBuffer.size() <= 2 * q + 4)
        return;
    const bool allZero =
        std::all_of(mBuffer.begin(), mBuffer.end(), [](float x) { return std::abs(x) < kSilence; });
    // A hidden view skips the search and the drawing but still reaches the end, so its samples are
    // marked as used and the buffer drains.
    if (isShowing()) {
        mTrigger = StreamAnalysis::FindTrigger(mBuffer, mPhaseOffset);
        // A full period must follow the trigger; otherwise the samples are kept until more arrive.
        if (static_cast<float>(mBuffer.size()) < mTrigger + static_cast<float>(q))
            return;
        const auto c = static_cast<double>(mLastRead);
        if (mLastRead > q) {
            // Finds where the same phase will lie once this read is dropped, so that the curve
            // stands still. With c = 960, q = 441 and trigger 100, three periods are 1323 samples:
            // 1323 - 960 + 100 = 463, which is 22 within a period.
            const double m = std::ceil(c / static_cast<double>(q));
            const double x = std::floor(m * static_cast<double>(q) - c + static_cast<double>(mTrigger));
            mPhaseOffset = x > 0.0 ? static_cast<std::uint64_t>(x) % q : 0;
        } else {
            // A read no longer than one period gives no such prediction, and the next search
            // starts from 0.
            mPhaseOffset = 0;
        }
        // The first silent tick still draws the flat line; further silent ones change nothing and
        // are skipped unless a redraw is forced.
        if (!(allZero && mLastAllZero) || mForceRedraw) {
            if (mDisplay.size() != static_cast<std::size_t>(std::max(getWidth(), 0)))
                mDisplay.assign(static_cast<std::size_t>(std::max(getWidth(), 0)), 0.0f);
            StreamAnalysis::ResamplePeriod(mBuffer, mTrigger, static_cast<std::int32_t>(q), mDisplay);
            if (mAutoGain) {
                float peak = 0.0f;
                for (const float v : mDisplay)
                    peak = std::max(peak, std::abs(v));
                // A peak of 0.25 gives a gain of 3.6. Below the silence limit the gain is 1, which
                // avoids dividing by zero and blowing faint noise up to full height.
                mGain = peak >= kSilence ? 0.9f / peak : 1.0f;
            }
            // After the gain is set, because the OpenGL view builds its strips from it.
            PictureChanged();
            RequestRepaint();
            mForceRedraw = false;
        }
    }
    mLastAllZero = allZero;
    // Tells the next Tick to drop these samples. They are not dropped now because the next read
    // decides nothing about them, while mTrigger and mLastRead still describe this buffer.
    mConsumePending = true;
}

// Turns the curve into pairs of lines, each pair filled as a ribbon whose alpha runs from the
// first line to the second. Here y runs up and the zero line is at half the height. Both lines of
// a pair need the same number of points, since the drawing joins them by index.
std::vector<Oscilloscope::Strip> Oscilloscope::GlowStrips(const std::vector<float>& d, float width, float height,
                                                          float gain, float scale)
{
    std::vector<Strip> strips;
    const auto w = static_cast<std::int32_t>(width);
    // Fewer than three columns have no inner one, and each column needs its value in d.
    if (w < 3 || d.size() < static_cast<std::size_t>(w))
        return strips;
    const float f = static_cast<float>(static_cast<std::int32_t>(height) / 2);
    const float g = 0.3f * f;
    const float o = 0.1f * f;
    // Half the width of the bright line, scaled but never thinner than 1.5.
    const float b = std::max(3.4f * scale, 1.5f);
    // Columns in one block of the wide glow, about fifteen blocks across; 0 when the view is
    // narrower than 15.
    const std::int32_t n = w / 15;
    const auto Y = [&](std::int32_t j) { return f + f * d[static_cast<std::size_t>(j)] * gain; };
    using P = juce::Point<float>;
    std::vector<P> envTop{{0, f + g}}, envBottom{{0, f - g}}, envMid{{0, f}}, edgeTop{{0, f + b}},
        edgeBottom{{0, f - b}}, nearTop{{0, f + o}}, nearBottom{{0, f - o}}, centre{{0, f}};
    float u = f;
    float v = f;
    // Stops one column early because the slope reads the value at j + 1.
    for (std::int32_t j = 1; j <= w - 2; ++j) {
        const float i = Y(j);
        const auto x = static_cast<float>(j);
        nearTop.emplace_back(x, i + o);
        nearBottom.emplace_back(x, i - o);
        centre.emplace_back(x, i);
        // F is the rise to the next column and l scales the normal to length 1, so the line keeps
        // its width on steep parts. On a flat part the edge lies b straight above; with F = 1 it
        // moves by 0.707 b to the left and 0.707 b up.
        const float F = f * (d[static_cast<std::size_t>(j + 1)] - d[static_cast<std::size_t>(j)]) * gain;
        const float l = 1.0f / std::sqrt(F * F + 1.0f);
        edgeTop.emplace_back(x - l * F * b, i + l * b);
        edgeBottom.emplace_back(x + l * F * b, i - l * b);
        u = std::max(u, i);
        v = std::min(v, i);
        // The last column of a block closes it with a point at its middle: 300 columns give n =
        // 20, so column 19 adds one at 9 and column 39 one at 29. Testing n first avoids a
        // remainder by zero.
        if (n >= 1 && j % n == n - 1) {
            const auto ex = static_cast<float>(j - n / 2);
            envTop.emplace_back(ex, u + g);
            envBottom.emplace_back(ex, v - g);
            envMid.emplace_back(ex, Y(j - n / 2));
            // The next block's extremes start from the current height, so neighbouring blocks
            // share it.
            u = v = i;
        }
    }
    const auto last = static_cast<float>(w - 1);
    // Closes the three envelope lines at the right edge with whatever the unfinished block has
    // collected.
    envTop.emplace_back(last, u + g);
    envBottom.emplace_back(last, v - g);
    envMid.emplace_back(last, (u + v) / 2.0f);
    // From faint and wide to bright and narrow, so that the line itself is painted last, on top of
    // its glow.
    strips.push_back({envTop, 0, envMid, 20});
    strips.push_back({envBottom, 0, envMid, 20});
    strips.push_back({nearTop, 0, centre, 51});
    strips.push_back({nearBottom, 0, centre, 51});
    strips.push_back({edgeTop, 12, centre, 255});
    strips.push_back({edgeBottom, 12, centre, 255});
    return strips;
}

void Oscilloscope::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const int h = getHeight();
    const int w = getWidth();
    g.setColour(GetTextColour());
    char text[96];
    std::snprintf(text, sizeof text, "Sample rate : %f Hz", static_cast<double>(mRate));
    g.drawText(text, juce::Rectangle<int>(10, 10, 300, 30), juce::Justification::topLeft, true);
    std::snprintf(text, sizeof text, "Period : %f s", static_cast<double>(mPeriod));
    g.drawText(text, juce::Rectangle<int>(10, 40, 300, 30), juce::Justification::topLeft, true);
    // Positive values go up: with mid = 50, a value of 0.5 and gain 1, the point lies at 25.
    const int mid = h / 2;
    juce::Path path;
    path.startNewSubPath(0.0f, static_cast<float>(mid));
    for (int j = 0; j + 1 < w && static_cast<std::size_t>(j) < mDisplay.size(); ++j)
        path.lineTo(static_cast<float>(j),
                    static_cast<float>(mid - static_cast<int>(static_cast<float>(mid) * mDisplay[j] * mGain)));
    g.setColour(juce::Colour(0xFF21DD98u));
    g.strokePath(path, juce::PathStrokeType(2.0f));
}

void OpenGLOscilloscope::PaintContent(juce::Graphics& g)
{
    // Calls the base of Oscilloscope, not Oscilloscope itself, so the texts and the plain curve
    // are not painted under the glow.
    SmartComponent::PaintContent(g);
    if (!PaintsInSoftware())
        return;
    // The shared pointer keeps this frame alive to the end of the painting; it is null until the
    // first picture is made.
    const std::shared_ptr<const Frame> frame = GetFrame();
    if (frame == nullptr)
        return;
    const float h = frame->height;
    // The glow's strips, painted: y runs down here, so each point is flipped about the height.
    for (const Strip& s : frame->strips) {
        if (s.a.size() != s.b.size() || s.a.size() < 2)
            continue;
        for (std::size_t i = 0; i + 1 < s.a.size(); ++i) {
            juce::Path quad;
            const auto flip = [h](juce::Point<float> p) { return juce::Point<float>(p.x, h - p.y); };
            quad.startNewSubPath(flip(s.a[i + 1]));
            quad.lineTo(flip(s.a[i]));
            quad.lineTo(flip(s.b[i]));
            quad.lineTo(flip(s.b[i + 1]));
            quad.closeSubPath();
            const juce::Point<float> from = flip(s.a[i]);
            const juce::Point<float> to = flip(s.b[i]);
            // The gradient runs across the ribbon, from line a to line b, and is made anew for
            // each quad because the direction changes along the curve.
            juce::ColourGradient gradient(juce::Colour(kGlow).withAlpha(s.alphaA), from,
                                          juce::Colour(kGlow).withAlpha(s.alphaB), to, false);
            g.setGradientFill(gradient);
            g.fillPath(quad);
        }
    }
}

void OpenGLOscilloscope::RenderOpenGL()
{
    using namespace juce::gl;
    if (!FrameDraws())
        return;
    const std::shared_ptr<const Frame> frame = GetFrame();
    if (frame == nullptr || !(frame->width > 0.0f) || !(frame->height > 0.0f))
        return;
    // Uses the size the strips were built for, not the component's present one. Y runs up here as
    // it does in GlowStrips, so the points need no flip.
    glOrtho(0.0, static_cast<double>(frame->width), 0.0, static_cast<double>(frame->height), -10.0, 10.0);
    const juce::Colour base(kGlow);
    glBegin(GL_QUADS);
    for (const Strip& s : frame->strips) {
        if (s.a.size() != s.b.size() || s.a.size() < 2)
            continue;
        const juce::Colour ca = base.withAlpha(s.alphaA);
        const juce::Colour cb = base.withAlpha(s.alphaB);
        for (std::size_t i = 0; i + 1 < s.a.size(); ++i) {
            // Colour holds until it is set again: two corners on line a, then two on line b, and
            // the alpha is blended between them.
            OpenGLHelpers::SetColour(ca);
            glVertex2f(s.a[i + 1].x, s.a[i + 1].y);
            glVertex2f(s.a[i].x, s.a[i].y);
            OpenGLHelpers::SetColour(cb);
            glVertex2f(s.b[i].x, s.b[i].y);
            glVertex2f(s.b[i + 1].x, s.b[i + 1].y);
        }
    }
    glEnd();
}

} // namespace Kestova::JuceKestovaLib
