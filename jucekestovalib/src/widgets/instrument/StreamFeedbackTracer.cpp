// The scrolling stream tracer.

#include "jucekestovalib/src/widgets/instrument/StreamFeedbackTracer.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/widgets/instrument/StreamAnalysis.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// More than this many seconds of history would be a typo, not a view (and gigabytes of it).
constexpr double kMaxSeconds = 600.0;

// Draws a scrolling history of several sample streams. On a timer tick PullStreamSamples asks each
// stream for the same number of samples, Append puts them into that stream's ring, and Publish
// turns them into columns, builds a Frame and stores it under mFrameMutex for PaintContent or
// RenderOpenGL. In mStreams the audio streams come first, then the value streams, and parameters,
// titles and colours follow that order. Nothing is pulled until UpdateViewFromModel has supplied
// each stream and SetSampleRate has sized the rings. mPending carries the number of stale columns
// to UpdateColumns.
std::vector<std::string> StreamNames(std::uint64_t audio, std::uint64_t values)
{
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < audio; ++i)
        names.push_back("AudioStream" + std::to_string(i));
    for (std::uint64_t j = 0; j < values; ++j)
        names.push_back("ValStream" + std::to_string(j));
    return names;
}

} // namespace

// paramIds must list the audio streams first, then the value streams, because the position of an
// id there is taken as its index in mStreams.
StreamFeedbackTracer::StreamFeedbackTracer(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<std::uint32_t>& paramIds, std::uint64_t audioStreams,
                                           std::uint64_t valueStreams, float secondsShown)
    : StreamView(name, generator, paramIds), mAudioStreams(audioStreams), mValueStreams(valueStreams),
      mSeconds(secondsShown)
{
    SetOpenGLRendered(true);
    mStreams.resize(static_cast<std::size_t>(audioStreams + valueStreams));
    for (std::size_t i = 0; i < mStreams.size(); ++i)
        mStreams[i].colour = juce::Colour(i < audioStreams ? 0xFFFFE4C4u : 0xFFFF0000u);
    for (const std::uint32_t id : paramIds)
        RequireDataParameter(*this, static_cast<std::int32_t>(id), "StreamFeedbackTracer : ",
                             " param must be a stream data.");
}

StreamFeedbackTracer::~StreamFeedbackTracer()
{
    // The timer has to stop while the members that timerCallback uses still exist.
    stopTimer();
}

std::unique_ptr<StreamFeedbackTracer> StreamFeedbackTracer::Create(XmlNode* node, const std::string& name,
                                                                   BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    const double seconds = GetDoubleAttribute("nb-seconds-shown", node, style, 3.0, context.mConstants, kMaxSeconds);
    const double audio = GetDoubleAttribute("nb-audio-streams", node, style, 0.0, context.mConstants, 64.0);
    const double values = GetDoubleAttribute("nb-val-streams", node, style, 0.0, context.mConstants, 64.0);
    // One stream of each kind is required: a count of 0, the default passed for both, throws. The
    // negated comparisons refuse NaN as well.
    if (!(audio >= 1.0) || !(values >= 1.0))
        KESTOVA_THROW(name + ": You must specify at least one stream");
    const auto a = static_cast<std::uint64_t>(audio);
    const auto v = static_cast<std::uint64_t>(values);
    // Each stream by its title, in the order audio streams first.
    std::vector<std::uint32_t> ids;
    for (const std::string& title : StreamNames(a, v)) {
        // HasValue answers a position in mIds, checked at both ends before it is used, so a
        // missing title throws here with its name.
        const std::int32_t at = parameters.HasValue(title);
        if (at < 0 || static_cast<std::size_t>(at) >= parameters.mIds.size())
            KESTOVA_THROW(name + ": no parameter bound as " + title);
        ids.push_back(parameters.mIds[static_cast<std::size_t>(at)]);
    }
    auto view = std::make_unique<StreamFeedbackTracer>(name, context.mGenerator, ids, a, v,
                                                       static_cast<float>(std::max(seconds, 0.0)));
    // The attributes are read after construction because the colours go into mStreams, which the
    // constructor sizes.
    view->ReadAttributes(node, context);
    view->ReadFrameAttribute(node);
    return view;
}

void StreamFeedbackTracer::ReadAttributes(XmlNode* node, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // Anything but 0 means bipolar.
    mBipolar = GetDoubleAttribute("bipolar", node, style, 0.0, context.mConstants, 1e9) != 0.0;
    for (std::size_t i = 0; i < mStreams.size(); ++i) {
        // Value streams are numbered from 0 again: with 2 audio streams, i = 3 looks for
        // ValStream1-color.
        const std::string attribute = i < mAudioStreams ? "AudioStream" + std::to_string(i) + "-color"
                                                        : "ValStream" + std::to_string(i - mAudioStreams) + "-color";
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            mStreams[i].colour = KColour::GetColourFromAttribute(a, context);
    }
}

// Each bound parameter is visited once, so that its stream is fetched without waiting for a change
// in the model.
void StreamFeedbackTracer::UpdateAfterChildrenLoading()
{
    for (const ViewControlledEntry& entry : GetEntries())
        UpdateViewFromModel(static_cast<std::int32_t>(entry.mParamId));
}

void StreamFeedbackTracer::UpdateViewFromModel(std::int32_t paramId)
{
    // A refresh of another parameter (or of all views, -1) changes nothing here: the pulls go on.
    const std::int32_t index = GetParamIdxFromId(paramId);
    if (index < 0 || static_cast<std::size_t>(index) >= mStreams.size())
        return;
    // The timer rests while the stream is exchanged. When there is no stream it stays stopped;
    // otherwise it restarts at 20 ms, and PullStreamSamples still declines until the other streams
    // are there too.
    stopTimer();
    ISampleStream* stream = StreamOf(paramId);
    if (stream == nullptr)
        return;
    mStreams[static_cast<std::size_t>(index)].stream = stream;
    SetSampleRate(stream->GetSampleRate());
    startTimer(20);
}

void StreamFeedbackTracer::SetSampleRate(float rate)
{
    // An unchanged rate must return here: UpdateViewFromModel calls this for each stream, and
    // going on would wipe the history each time. Zero, negative and NaN rates are ignored.
    if (!(rate > 0.0f) || rate == mRate)
        return;
    mRate = rate;
    mCapacity = static_cast<std::uint64_t>(static_cast<double>(rate) * static_cast<double>(mSeconds));
    // The new rings hold nothing but zeros, so the history counts as flat from the start and
    // silent pulls are dropped at once.
    mSilentRun = mCapacity;
    for (StreamState& s : mStreams) {
        s.ring.assign(mCapacity, 0.0f);
        // A ring is treated as full from the beginning. head is where the next sample goes and,
        // for the same reason, where the oldest one lies.
        s.head = 0;
    }
    mPending = static_cast<std::uint64_t>(std::max(getWidth(), 0));
}

std::uint64_t StreamFeedbackTracer::GetSamplesPerColumn() const
{
    return StreamAnalysis::SamplesPerColumn(mSeconds, mRate, static_cast<std::uint64_t>(std::max(getWidth(), 0)));
}

void StreamFeedbackTracer::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // A new width moves the boundaries of the columns, so the whole width is marked stale.
    // UpdateColumns zeroes the columns when their number changes and relies on this to have them
    // computed again.
    mPending = static_cast<std::uint64_t>(std::max(getWidth(), 0));
    Publish();
}

// Takes one block per stream, in the order of mStreams, and answers whether the picture changed.
// The blocks are cut to the shortest and then to whole columns, so the streams stay aligned;
// samples beyond the cut are not stored.
bool StreamFeedbackTracer::Append(const std::vector<std::vector<float>>& blocks)
{
    const std::uint64_t s = GetSamplesPerColumn();
    if (s == 0 || mCapacity == 0 || blocks.size() != mStreams.size())
        return false;
    std::uint64_t n = blocks.front().size();
    for (const auto& block : blocks)
        n = std::min<std::uint64_t>(n, block.size());
    n = StreamAnalysis::PullCount(n, s);
    if (n == 0)
        return false;
    bool silent = true;
    // One sample at or above kSilence in any stream makes the whole pull audible, and the inner
    // loop then stops looking.
    for (const auto& block : blocks)
        for (std::uint64_t i = 0; i < n && silent; ++i)
            silent = std::abs(block[i]) < kSilence;
    // Silence scrolls in like any sound, until the whole history is flat: from then on a silent
    // pull changes nothing on screen, and is dropped so that an idle editor repaints nothing.
    if (silent && mSilentRun >= mCapacity)
        return false;
    // Counts silent samples in a row. With 3 s at 44100, 132300 of them must have scrolled in
    // before silence is dropped.
    mSilentRun = silent ? mSilentRun + n : 0;
    for (std::size_t k = 0; k < mStreams.size(); ++k) {
        StreamState& st = mStreams[k];
        // A pull longer than the ring stores just its newest mCapacity samples; older ones would
        // be overwritten in the same loop.
        const std::uint64_t take = std::min(n, mCapacity);
        const float* from = blocks[k].data() + (n - take);
        for (std::uint64_t i = 0; i < take; ++i) {
            st.ring[st.head] = from[i];
            st.head = st.head + 1 == mCapacity ? 0 : st.head + 1;
        }
    }
    // Adds to what is already waiting, as Publish may not have run since. With 220 samples per
    // column, 880 new ones make 4 columns stale; more than the width has no meaning.
    mPending = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(getWidth(), 0)), mPending + n / s);
    return true;
}

// Reads the same whole number of columns from each stream and hands the blocks to Append. The
// answer is false when nothing visible changed, which spares timerCallback a repaint.
bool StreamFeedbackTracer::PullStreamSamples()
{
    for (const StreamState& st : mStreams)
        if (st.stream == nullptr)
            return false;
    // The first stream's rate stands for all of them. A change clears the histories through
    // SetSampleRate, so it is handled before the samples per column are worked out.
    if (mStreams.front().stream->GetSampleRate() != mRate)
        SetSampleRate(mStreams.front().stream->GetSampleRate());
    const std::uint64_t s = GetSamplesPerColumn();
    // Before the rate is known, or with fewer samples shown than columns, nothing is pulled.
    if (s == 0 || mCapacity == 0)
        return false;
    // Starts at the largest value so that the first stream's count replaces it. The stream with
    // the fewest samples decides, and the surplus of the others is not read.
    std::uint64_t n = ~std::uint64_t{0};
    for (StreamState& st : mStreams)
        n = std::min(n, AvailableLocked(*st.stream));
    n = StreamAnalysis::PullCount(n, s);
    if (n == 0)
        return false;
    std::vector<std::vector<float>> blocks(mStreams.size());
    for (std::size_t k = 0; k < mStreams.size(); ++k) {
        blocks[k].resize(n);
        // The second resize trims the block to the count actually read; Append then cuts the other
        // blocks to match.
        blocks[k].resize(ReadLocked(*mStreams[k].stream, blocks[k].data(), n));
    }
    return Append(blocks);
}

void StreamFeedbackTracer::timerCallback()
{
    // While the view is hidden nothing is pulled, so the history does not advance.
    if (!isShowing())
        return;
    if (PullStreamSamples()) {
        Publish();
        RequestRepaint();
    }
}

// Index 0 is the oldest sample and mCapacity - 1 the newest. Indices outside answer 0, which lets
// ComputeColumn ask for neighbours past either end.
float StreamFeedbackTracer::At(const StreamState& s, std::int64_t index) const
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= mCapacity)
        return 0.0f;
    const std::uint64_t at = s.head + static_cast<std::uint64_t>(index);
    // head and index are both below mCapacity, so one subtraction is enough to wrap: capacity 100,
    // head 70 and index 50 give 120, hence slot 20.
    return s.ring[at >= mCapacity ? at - mCapacity : at];
}

// f is the number of samples per column, with its fraction. From 1 upwards the column sums up its
// range of samples; below 1 it is interpolated between them.
void StreamFeedbackTracer::ComputeColumn(StreamState& s, bool audio, std::uint64_t column, float f) const
{
    const float pos = static_cast<float>(column) * f;
    float top = 0.0f;
    float bottom = 0.0f;
    if (f >= 1.0f) {
        const auto start = static_cast<std::uint64_t>(pos);
        // The range holds at least one sample and ends within the ring. With f = 220.5, column 1
        // covers samples 220 to 440.
        const std::uint64_t end = std::max(start + 1, std::min(mCapacity, static_cast<std::uint64_t>(pos + f)));
        float lo = At(s, static_cast<std::int64_t>(start));
        float hi = lo;
        for (std::uint64_t m = start + 1; m < end; ++m) {
            const float x = At(s, static_cast<std::int64_t>(m));
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        // An audio column is a band that always includes zero, so a stretch lying wholly above it
        // still reaches down to it. A value column is a single point, halfway between the
        // extremes.
        if (audio) {
            top = std::max(hi, 0.0f);
            bottom = std::min(lo, 0.0f);
        } else {
            top = bottom = (lo + hi) * 0.5f;
        }
    } else {
        const float k = std::floor(pos);
        // Signed, because column 0 asks for i - 1 = -1.
        const auto i = static_cast<std::int64_t>(k);
        const float v = StreamAnalysis::FourPoint(At(s, i - 1), At(s, i), At(s, i + 1), At(s, i + 2), pos - k);
        top = audio ? std::max(v, 0.0f) : v;
        bottom = audio ? std::min(v, 0.0f) : v;
    }
    s.columns[column] = {top, bottom};
}

// Scrolls the columns left by the stale count and computes just those at the right end, which
// keeps a tick cheap. It must run before BuildFrame, which reads the columns.
void StreamFeedbackTracer::UpdateColumns()
{
    const auto w = static_cast<std::uint64_t>(std::max(getWidth(), 0));
    const std::uint64_t g = std::min(mPending, w);
    for (std::size_t k = 0; k < mStreams.size(); ++k) {
        StreamState& s = mStreams[k];
        if (s.columns.size() != w) {
            s.columns.assign(w, {0.0f, 0.0f});
            continue;
        }
        // The rotation brings the g oldest columns to the right end, where they are overwritten
        // below. When g equals w all of them are recomputed and no rotation is needed.
        if (g < w)
            std::rotate(s.columns.begin(), s.columns.begin() + static_cast<std::ptrdiff_t>(g), s.columns.end());
    }
    if (mCapacity == 0 || w == 0) {
        mPending = 0;
        return;
    }
    const float f = static_cast<float>(mCapacity) / static_cast<float>(w);
    // The loop above leaves w columns in each stream, so this comes to w - g: 600 columns with 4
    // stale ones start at 596.
    const std::uint64_t first = mStreams.empty() || mStreams.front().columns.size() == w ? w - g : 0;
    for (std::size_t k = 0; k < mStreams.size(); ++k)
        for (std::uint64_t c = first; c < w; ++c)
            ComputeColumn(mStreams[k], k < mAudioStreams, c, f);
    mPending = 0;
}

// Copies one ring in time order, oldest first; the index must be one of mStreams.
std::vector<float> StreamFeedbackTracer::History(std::size_t stream) const
{
    std::vector<float> out(mCapacity);
    for (std::uint64_t i = 0; i < mCapacity; ++i)
        out[i] = At(mStreams[stream], static_cast<std::int64_t>(i));
    return out;
}

// Turns the columns into geometry with y growing upwards from the bottom edge. RenderOpenGL uses
// it as it is, while PaintContent flips it with h - y.
StreamFeedbackTracer::Frame StreamFeedbackTracer::BuildFrame() const
{
    Frame frame;
    frame.width = static_cast<float>(getWidth());
    frame.height = static_cast<float>(getHeight());
    const float h = frame.height;
    const float b = 0.9f * h;
    const float k = const_cast<StreamFeedbackTracer*>(this)->GetScale();
    const auto height = [&](float v) {
        // Bipolar maps -1, 0 and 1 to 0.05, 0.5 and 0.95 of the height; unipolar maps 0 to 1 onto
        // 0 to 0.9 and flattens negative values to 0.
        return mBipolar ? b * 0.5f * std::clamp(v, -1.0f, 1.0f) + h * 0.5f : b * std::clamp(v, 0.0f, 1.0f);
    };
    for (std::size_t i = 0; i < mStreams.size(); ++i) {
        const auto& columns = mStreams[i].columns;
        if (i < mAudioStreams) {
            std::vector<float> env;
            env.reserve(columns.size() * 3);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const float top = height(columns[c].first);
                env.push_back(static_cast<float>(c));
                env.push_back(top);
                // Each column adds three floats: x, top and bottom. The bottom lies at least 2 * k
                // under the top, so a silent stretch still shows as a line.
                env.push_back(std::min(height(columns[c].second), top - 2.0f * k));
            }
            frame.envelopes.push_back(std::move(env));
        } else {
            OpenGLHelpers::PointList points;
            for (std::size_t c = 0; c < columns.size(); ++c)
                points.emplace_back(static_cast<float>(c), height(columns[c].first));
            std::vector<float> strip;
            // A curve needs two points. With fewer the strip stays empty but is still added, so
            // that lines[j] keeps matching stream mAudioStreams + j.
            if (points.size() > 1)
                OpenGLHelpers::BuildCurveVertices(points, strip, 2.0f * k);
            frame.lines.push_back(std::move(strip));
        }
    }
    return frame;
}

// Columns and frame are built before the lock is taken, so a drawing pass waits for no more than
// the move.
void StreamFeedbackTracer::Publish()
{
    UpdateColumns();
    Frame frame = BuildFrame();
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    mFrame = std::move(frame);
}

void StreamFeedbackTracer::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (!PaintsInSoftware())
        return;
    // Copying the frame lets the slow path filling below run without holding the lock against
    // Publish.
    Frame frame;
    {
        const std::lock_guard<std::mutex> lock(mFrameMutex);
        frame = mFrame;
    }
    const float h = static_cast<float>(getHeight());
    const float w = static_cast<float>(getWidth());
    const float k = GetScale();
    g.setColour(GetBorderColour());
    if (mBipolar)
        g.fillRect(juce::Rectangle<float>(0.0f, h * 0.5f - k, w, 2.0f * k));
    else
        g.fillRect(juce::Rectangle<float>(0.0f, h - 2.0f * k, w, 2.0f * k));
    for (std::size_t i = 0; i < frame.envelopes.size(); ++i) {
        const auto& env = frame.envelopes[i];
        // Six floats are two columns, the least that can enclose an area.
        if (env.size() < 6)
            continue;
        juce::Path path;
        path.startNewSubPath(env[0], h - env[1]);
        for (std::size_t c = 3; c < env.size(); c += 3)
            path.lineTo(env[c], h - env[c + 1]);
        // The outline went forward along the tops and now returns along the bottoms. c stands one
        // past a triple, so c - 3 is its x and c - 1 its bottom, and the unsigned counter ends at
        // 3 without wrapping.
        for (std::size_t c = env.size(); c >= 3; c -= 3)
            path.lineTo(env[c - 3], h - env[c - 1]);
        path.closeSubPath();
        const juce::Colour colour = mStreams[i].colour;
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(102)), 0.0f, 0.0f,
                                               colour.withAlpha(static_cast<juce::uint8>(230)), w, 0.0f, false));
        g.fillPath(path);
    }
    for (std::size_t j = 0; j < frame.lines.size(); ++j) {
        const auto& strip = frame.lines[j];
        g.setColour(mStreams[mAudioStreams + j].colour);
        // The strip holds x, y pairs, and each vertex with the next two forms a triangle: 8 floats
        // are 4 vertices and give 2 triangles.
        for (std::size_t v = 0; v + 5 < strip.size(); v += 2) {
            juce::Path tri;
            tri.addTriangle(strip[v], h - strip[v + 1], strip[v + 2], h - strip[v + 3], strip[v + 4], h - strip[v + 5]);
            g.fillPath(tri);
        }
    }
}

void StreamFeedbackTracer::RenderOpenGL()
{
    using namespace juce::gl;
    if (!FrameDraws())
        return;
    // The lock is held for the whole drawing, since the frame is read in place and the vertex
    // pointer below refers to its memory.
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    const Frame& f = mFrame;
    // Without a size glOrtho would get equal bounds, which OpenGL rejects, and the alpha would
    // divide by zero.
    if (!(f.width > 0.0f) || !(f.height > 0.0f))
        return;
    glOrtho(0.0, static_cast<double>(f.width), 0.0, static_cast<double>(f.height), -1.0, 1.0);
    const float k = 1.0f;
    OpenGLHelpers::SetColour(GetBorderColour());
    const float y0 = mBipolar ? f.height * 0.5f - k : 0.0f;
    glBegin(GL_QUADS);
    glVertex2f(0.0f, y0);
    glVertex2f(f.width, y0);
    glVertex2f(f.width, y0 + 2.0f * k);
    glVertex2f(0.0f, y0 + 2.0f * k);
    glEnd();
    for (std::size_t i = 0; i < f.envelopes.size(); ++i) {
        const auto& env = f.envelopes[i];
        const juce::Colour colour = mStreams[i].colour;
        // An x-monotone band: one quad strip, its alpha growing from left to right (and, unipolar,
        // from the top down) as the envelope's gradient.
        glBegin(GL_QUAD_STRIP);
        for (std::size_t c = 0; c + 2 < env.size(); c += 3) {
            // The last column has x = width - 1, so t runs from 0 to 1. A single column takes the
            // right-hand alpha instead of dividing by zero.
            const float t = f.width > 1.0f ? env[c] / (f.width - 1.0f) : 1.0f;
            const auto alpha = [&](float y) {
                // up is 0 at the baseline and 1 at the far edge. Alpha goes from 127 at the left
                // to 255 at the right for up = 0, and from 102 to 204 for up = 1; halfway along
                // the baseline it is 191.
                const float up = mBipolar ? std::abs(y - f.height * 0.5f) / (f.height * 0.5f) : y / f.height;
                const float left = 127.0f + (102.0f - 127.0f) * std::clamp(up, 0.0f, 1.0f);
                const float right = 255.0f + (204.0f - 255.0f) * std::clamp(up, 0.0f, 1.0f);
                return static_cast<juce::uint8>(left + (right - left) * t);
            };
            OpenGLHelpers::SetColour(colour.withAlpha(alpha(env[c + 1])));
            glVertex2f(env[c], env[c + 1]);
            OpenGLHelpers::SetColour(colour.withAlpha(alpha(env[c + 2])));
            glVertex2f(env[c], env[c + 2]);
        }
        glEnd();
    }
    for (std::size_t j = 0; j < f.lines.size(); ++j) {
        const auto& strip = f.lines[j];
        if (strip.size() < 4)
            continue;
        OpenGLHelpers::SetColour(mStreams[mAudioStreams + j].colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, strip.data());
        // Two floats make one vertex, hence half the size as the count.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

} // namespace Kestova::JuceKestovaLib
