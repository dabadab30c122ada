// The sample waveform viewer.

#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/AnimationClock.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"
#include "jucekestovalib/src/widgets/SampleDrawing.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr float kPi = 3.14159265f;

// The path's text with every byte shown (a stored NUL as "\0").
std::string Printable(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    return out;
}

// std::clamp would pass NaN through; here values that are not finite become 0 before they reach a
// vertex.
float Clamp1(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

} // namespace

SampleWaveformViewer::SampleWaveformViewer(const std::string& name, IParameterControllerGenerator* generator,
                                           std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    RegisterSignal<void(double, double)>("ZoomChanged", &mZoomChanged);
    RegisterSignal<void(double)>("LengthChanged", &mLengthChanged);
    RegisterSignal<void(int)>("SampleLength", &mSampleLength);
    RegisterSignal<void(int)>("EmptySample", &mEmptySample);
    RegisterSignal<void()>("ClickOnEmptyWaveform", &mClickOnEmpty);
    RegisterSlot<void(double, double)>("NewZoom", [this](double length, double start) { NewZoom(length, start); });
    SetOpenGLRendered(true);
    mDisplay.store(std::make_shared<const DisplayData>());
}

SampleWaveformViewer::~SampleWaveformViewer()
{
    ExpireSlotConnections();
    stopTimer(0);
    stopTimer(1);
    mReader.Close();
}

std::unique_ptr<SampleWaveformViewer> SampleWaveformViewer::Create(XmlNode* node, const std::string& name,
                                                                   BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    auto viewer = std::make_unique<SampleWaveformViewer>(name, context.mGenerator, parameters.mId);
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const auto colour = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a != nullptr ? KColour::GetColourFromAttribute(a, context) : juce::Colour(0u);
    };
    viewer->SetColours(colour("curve-color"), colour("glow-color"));
    // Takes the initial path from the model; the file itself is read later, when timer 0 fires.
    viewer->UpdateViewFromModel(static_cast<std::int32_t>(parameters.mId));
    return viewer;
}

void SampleWaveformViewer::SetColours(juce::Colour curve, juce::Colour glow)
{
    mCurve = curve;
    mGlow = glow;
    repaint();
}

double SampleWaveformViewer::LengthInSeconds() const { return mSampleRate != 0.0 ? mLength / mSampleRate : 0.0; }

// Sends the lengths held now, so receivers have a value even if timer 0 has not loaded a file yet;
// LoadSample sends them again after a load.
void SampleWaveformViewer::InitAfterAllGUILoaded()
{
    mLengthChanged(LengthInSeconds());
    mSampleLength(static_cast<int>(mLength));
}

// Start and length are fractions of the sample, and the length is cut to what follows the start:
// length 0.4 with start 0.9 shows 0.9 to 1.0. The record is rebuilt because its points and columns
// depend on the zoom.
void SampleWaveformViewer::NewZoom(double length, double start)
{
    const double s = std::isfinite(start) ? std::clamp(start, 0.0, 1.0) : 0.0;
    const double l = std::isfinite(length) ? std::clamp(length, 0.0, 1.0 - s) : 1.0 - s;
    mZoomStart = s;
    mZoomEnd = s + l;
    ComputeDisplayData();
    repaint();
}

// Stores the requested path and leaves the reading to timer 0. Several changes before the timer
// fires therefore cause one load, of the latest path. EmptySample goes out at once, with 1 for an
// empty path and 0 otherwise, and does not tell whether the file can be read.
void SampleWaveformViewer::UpdateViewFromModel(std::int32_t)
{
    const std::vector<std::uint8_t> bytes = GetEntries().front().mController->GetData();
    // The bytes of "a.wav" followed by three NULs become "a.wav", while a block of three NULs
    // keeps one and so stays different from an empty block.
    std::string text(bytes.begin(), bytes.end());
    // A fixed-size block is zero-padded: the padding is not part of the path.
    while (text.size() > 1 && text.back() == '\0')
        text.pop_back();
    // Every byte counts: a block holding only a NUL still names a (non-empty) path.
    mRequested = text;
    mEmptySample(mRequested.empty() ? 1 : 0);
    if (!isTimerRunning(0))
        startTimer(0, 0);
}

bool SampleWaveformViewer::OpenSampleFile(const std::string& utf8Path, WrapperLib::SampleFile& reader)
{
    return reader.Open(utf8Path);
}

// Returns the number of values read, or 0 on failure. LoadSample cannot tell a failed read from a
// file without samples and logs both alike.
double SampleWaveformViewer::ReadSamples(WrapperLib::SampleFile& reader, std::vector<float>& samples)
{
    // One vector for both channels: a stereo file leaves its second channel's values.
    return reader.ReadChannels(samples, samples, 0) ? static_cast<double>(samples.size()) : 0.0;
}

// Returns true once a file with one or two channels and a frame count that is not negative has
// been opened, even if no samples could then be read; timerCallback starts the grow-in animation
// on true. With false, mSamples is empty and the zoom is unchanged.
bool SampleWaveformViewer::LoadSample(const std::string& path)
{
    const std::string utf8 = path.substr(0, path.find('\0'));
    const auto fail = [&] {
        // An empty error text means that the file did open and was refused for its channel count,
        // hence the substitute message.
        const std::string error = WrapperLib::SampleFile::LastError();
        CLog::LogMessage("internal", LOG_ERROR, "Failed to read file ", utf8.empty() ? Printable(path) : utf8,
                         " with error: ", error.empty() ? std::string("not a mono or stereo sample") : error);
        mSamples.clear();
        mLength = 0.0;
        return false;
    };
    if (path.empty()) {
        mSamples.clear();
        mLength = 0.0;
        mRequested.clear();
        return false;
    }
    if (utf8.empty()) {
        // A path of NUL bytes only: nothing to open, a flat line.
        mSamples.clear();
        mLength = 0.0;
        return false;
    }
    if (!OpenSampleFile(utf8, mReader) || mReader.GetInfo().channels > 2 || mReader.GetInfo().channels < 1)
        return fail();
    if (mReader.GetInfo().frames < 0) {
        mSamples.clear();
        // Clearing the request makes the viewer count as empty: no flat line is built and a click
        // sends ClickOnEmptyWaveform. Called from timerCallback, path refers to mRequested itself,
        // so path must not be read after this.
        mRequested.clear();
        return false;
    }
    mSampleRate = mReader.GetInfo().sampleRate;
    mSamples.clear();
    mLength = ReadSamples(mReader, mSamples);
    if (mLength == 0.0) {
        mSamples.clear();
        CLog::LogMessage("internal", LOG_ERROR, "Failed to read file ", utf8, " with error: the samples could not be read");
    }
    mReader.Close();
    // The samples are in place before the signals, because a receiver may call NewZoom, which
    // computes the display from them. With mZoomPending set, ComputeDisplayData sends ZoomChanged
    // again after storing the new record, if the flag is still set.
    mZoomStart = 0.0;
    mZoomEnd = 1.0;
    mZoomPending = true;
    mZoomChanged(1.0, 0.0);
    mLengthChanged(LengthInSeconds());
    mSampleLength(static_cast<int>(mLength));
    return true;
}

// Timer 0 fires once per request and loads the file; timer 1 repeats and raises the amplitude from
// 0 to 1. The display record is not recomputed while the curve grows, as the amplitude is applied
// when drawing.
void SampleWaveformViewer::timerCallback(int timerId)
{
    if (timerId == 0) {
        stopTimer(0);
        if (mRequested == mLoaded)
            return;
        // Recorded before the load, since LoadSample may clear mRequested. A path that failed is
        // also recorded, so a further update with the same path does not read it again.
        mLoaded = mRequested;
        const bool loaded = LoadSample(mRequested);
        ComputeDisplayData();
        if (loaded) {
            mPhase = -0.1f;
            mAmplitude.store(0.0f);
            mGrowStartNs = AnimationNowNs();
            if (!isTimerRunning(1))
                startTimer(1, kGrowInIntervalMs);
        }
        repaint();
        return;
    }
    if (timerId != 1)
        return;
    // The phase follows the animation clock: one tenth per interval, at least one step per tick.
    const std::int64_t elapsed = AnimationNowNs() - mGrowStartNs;
    const float steps = std::floor(static_cast<float>(elapsed) / (kGrowInIntervalMs * 1.0e6f));
    // Starting at -0.1, the first tick gives 0.0 when it is on time. If three intervals have
    // already passed, the second term gives 0.2, so late ticks do not lengthen the animation.
    mPhase = std::max(mPhase + 0.1f, -0.1f + 0.1f * std::max(steps, 1.0f));
    // Repeated float additions of 0.1 can end just below 1; the tolerance avoids an extra tick,
    // and the amplitude is set to exactly 1.
    if (mPhase >= 1.0f - 1.0e-6f) {
        mPhase = 1.0f;
        mAmplitude.store(1.0f);
        stopTimer(1);
    } else {
        // An easing curve that rises fast and then settles: phase 0 gives about 0, and phase 0.5
        // gives 1 - (0.125 - 0.0833), about 0.958.
        const float c = 1.0f - mPhase;
        mAmplitude.store(1.0f - (c * c * c - c * std::sin(kPi * c) / 6.0f));
    }
    repaint();
}

void SampleWaveformViewer::UpdateLayout()
{
    ComputeDisplayData();
}

// Builds one of three pictures: a minimum and maximum per column when more samples than pixels are
// in view, a line through single samples when fewer, or a flat line. A record with none of these
// shows just the centre line. Values are stored negated because y grows downward when drawn, and
// unscaled, so height and amplitude are applied later.
void SampleWaveformViewer::ComputeDisplayData()
{
    const juce::Colour bg = GetBackgroundColour();
    mBackground.store(bg.getARGB() == 0x00FFFFFFu ? 0u : bg.getARGB());
    auto d = std::make_shared<DisplayData>();
    const int w = getWidth();
    d->mWidth = static_cast<float>(w);
    d->mHeight = static_cast<float>(getHeight());
    const double n = std::min(mLength, static_cast<double>(mSamples.size()));
    if (w >= 1 && !mSamples.empty() && n > 0.0) {
        const double first = mZoomStart * n;
        const double view = (mZoomEnd - mZoomStart) * n;
        const double width = static_cast<double>(w);
        const std::vector<float>& s = mSamples;
        if (view > width) {
            d->mTop.assign(static_cast<std::size_t>(w - 1), 0.0f);
            d->mBottom.assign(static_cast<std::size_t>(w - 1), 0.0f);
            const double spp = view / width;
            for (int i = 0; i < w - 1; ++i) {
                // Each range starts one sample early, so neighbouring columns share a sample and
                // their lines join. With 4 samples per column from 0, column 0 scans samples 0 to
                // 3 and column 1 scans 3 to 7.
                const double lo = std::max(i * spp + first - 1.0, 0.0);
                const double hi = std::min((i + 1) * spp + first, n - 1.0);
                if (hi < lo)
                    break;
                const auto a = static_cast<std::size_t>(std::min(lo, n - 1.0));
                const auto b = static_cast<std::size_t>(std::min(hi, n - 1.0));
                float mn = s[a];
                float mx = s[a];
                for (std::size_t k = a; k < b; ++k) {
                    if (s[k] < mn)
                        mn = s[k];
                    if (s[k] >= mx)
                        mx = s[k];
                }
                d->mTop[static_cast<std::size_t>(i)] = Clamp1(-mx);
                d->mBottom[static_cast<std::size_t>(i)] = Clamp1(-mn);
            }
        } else {
            d->mPointMode = true;
            if (view > 1.0) {
                d->mPoints.reserve(static_cast<std::size_t>(std::ceil(view)) + 1);
                const double scale = width / view;
                // Shifts the points left by the fraction of a sample in view, so that a point
                // lands on the right edge. A view of 4.5 samples over 450 pixels gives scale 100
                // and offset -0.5: x runs -50, 50, 150 up to 450, where the loop stops.
                const double offset = std::floor(view) - view;
                const auto k0 = static_cast<std::size_t>(first);
                for (std::size_t i = 0; k0 + i < s.size(); ++i) {
                    const auto x = static_cast<float>((static_cast<double>(i) + offset) * scale);
                    d->mPoints.emplace_back(x, -Clamp1(s[k0 + i]));
                    if (x >= d->mWidth)
                        break;
                }
                // The samples ended before the right edge. Four samples over 400 pixels give x =
                // 0, 100, 200 and 300; the last point moves to 401 so the line still spans the
                // width.
                if (!d->mPoints.empty() && d->mPoints.back().x < d->mWidth)
                    d->mPoints.back().x = d->mWidth + 1.0f;
            } else {
                d->mPoints = {{0.0f, 0.0f}, {d->mWidth, 0.0f}};
            }
        }
    } else if (w >= 1 && !mRequested.empty() && mSamples.empty()) {
        // A path that read nothing: a flat line, as a view zoomed below one sample.
        d->mPointMode = true;
        d->mPoints = {{0.0f, 0.0f}, {d->mWidth, 0.0f}};
    }
    mDisplay.store(std::move(d));
    if (mZoomPending) {
        // Cleared first, so a NewZoom call from a receiver does not send the signal again.
        mZoomPending = false;
        if (mZoomEnd != mZoomStart)
            mZoomChanged(mZoomEnd - mZoomStart, mZoomStart);
    }
}

// Two pixels times the desktop scale, 3 at scale 1.5. The lower limit keeps the width above 0,
// which glLineWidth rejects.
float SampleWaveformViewer::LineWidth() const
{
    const RootViewState* root = GetRootViewState();
    return root != nullptr ? 2.0f * std::max(root->mDesktopScale, 0.01f) : 2.0f;
}

void SampleWaveformViewer::RenderOpenGL()
{
    using namespace juce::gl;
    const std::shared_ptr<const DisplayData> d = mDisplay.load();
    if (d == nullptr || d->mWidth < 1.0f)
        return;
    const float w = d->mWidth;
    const float h = d->mHeight;
    const float mid = h * 0.5f;
    // Curve and glow both scale with the amplitude, so the picture grows out of the centre line.
    // At height 200 and full amplitude a peak reaches 80 from the middle and its glow 90, within
    // the 100 available.
    const float a = h * mAmplitude.load();
    const float amp = 0.4f * a;
    const float glow = 0.05f * a;
    const float lw = LineWidth();
    SetOrthographicProjection(0.0f, w - 1.0f, h, 0.0f);
    // Under OpenGL the component layer leaves this area open: the background is drawn here, so
    // both paths show it.
    if (const juce::Colour bg(mBackground.load()); bg.getAlpha() != 0) {
        OpenGLHelpers::SetColour(bg);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(w, h);
        glVertex2f(0.0f, h);
        glEnd();
    }
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(lw * 0.5f);
    OpenGLHelpers::SetColour(mCurve.withAlpha(static_cast<juce::uint8>(std::min(255, (mCurve.getAlpha() + 1) / 2))));
    glBegin(GL_LINES);
    glVertex2f(0.0f, mid);
    glVertex2f(w, mid);
    glEnd();
    glLineWidth(lw);
    OpenGLHelpers::SetColour(mCurve);
    const bool points = d->mPointMode && d->mPoints.size() >= 2;
    const bool columns = !points && !d->mTop.empty() && d->mTop.size() == d->mBottom.size();
    if (points) {
        glBegin(GL_LINE_STRIP);
        for (const juce::Point<float>& p : d->mPoints)
            glVertex2f(p.x, amp * p.y + mid);
        glEnd();
    } else if (columns) {
        // One strip runs through top and bottom of each column in turn, which also connects the
        // columns. The extra pixel on both sides keeps a silent column two pixels tall.
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i < d->mTop.size(); ++i) {
            glVertex2f(static_cast<float>(i), amp * d->mTop[i] + mid - 1.0f);
            glVertex2f(static_cast<float>(i), amp * d->mBottom[i] + mid + 1.0f);
        }
        glEnd();
    }
    glDisable(GL_LINE_SMOOTH);
    const juce::Colour clear = mGlow.withAlpha(static_cast<juce::uint8>(0));
    if (points) {
        const juce::Colour g = mGlow.withAlpha(static_cast<juce::uint8>(0x33));
        // One pass on each side of the curve. The colour is set per vertex, so the glow fades from
        // the curve to transparent; the corners go round the quad in order, as another order would
        // make its sides cross.
        for (const float side : {1.0f, -1.0f}) {
            glBegin(GL_QUADS);
            for (std::size_t i = 0; i + 1 < d->mPoints.size(); ++i) {
                const juce::Point<float> p = d->mPoints[i];
                const juce::Point<float> q = d->mPoints[i + 1];
                OpenGLHelpers::SetColour(g);
                glVertex2f(p.x, amp * p.y + mid);
                glVertex2f(q.x, amp * q.y + mid);
                OpenGLHelpers::SetColour(clear);
                glVertex2f(q.x, amp * q.y + mid + side * glow);
                glVertex2f(p.x, amp * p.y + mid + side * glow);
            }
            glEnd();
        }
    } else if (columns) {
        const juce::Colour g = mGlow.withAlpha(static_cast<juce::uint8>(0x19));
        glBegin(GL_LINES);
        // Two lines per column, fading upward from the top and downward from the bottom; the span
        // between them gets no glow.
        for (std::size_t i = 0; i < d->mTop.size(); ++i) {
            const float x = static_cast<float>(i);
            const float top = amp * d->mTop[i] + mid - 1.0f;
            const float bottom = amp * d->mBottom[i] + mid + 1.0f;
            OpenGLHelpers::SetColour(g);
            glVertex2f(x, top);
            OpenGLHelpers::SetColour(clear);
            glVertex2f(x, top - glow);
            OpenGLHelpers::SetColour(clear);
            glVertex2f(x, bottom + glow);
            OpenGLHelpers::SetColour(g);
            glVertex2f(x, bottom);
        }
        glEnd();
    }
}

void SampleWaveformViewer::PaintContent(juce::Graphics& g)
{
    // Under OpenGL this layer lies over the render pass's picture (background included): nothing here.
    if (IsDrawnWithOpenGL(*this))
        return;
    SmartComponent::PaintContent(g);
    // The same picture without OpenGL.
    const std::shared_ptr<const DisplayData> d = mDisplay.load();
    if (d == nullptr || d->mWidth < 1.0f)
        return;
    const float w = d->mWidth;
    const float h = d->mHeight;
    const float mid = h * 0.5f;
    const float a = h * mAmplitude.load();
    const float amp = 0.4f * a;
    const float glow = 0.05f * a;
    const float lw = LineWidth();
    // The OpenGL projection spreads x = 0 to w - 1 over the full width, and this factor does the
    // same here: at width 101, x = 100 is painted at 101. A width of 1 would divide by zero.
    const float sx = w > 1.0f ? w / (w - 1.0f) : 1.0f;
    g.setColour(mCurve.withAlpha(static_cast<juce::uint8>(std::min(255, (mCurve.getAlpha() + 1) / 2))));
    g.drawLine(0.0f, mid, w, mid, lw * 0.5f);
    if (d->mPointMode && d->mPoints.size() >= 2) {
        juce::Path curve;
        curve.startNewSubPath(d->mPoints.front().x * sx, amp * d->mPoints.front().y + mid);
        for (std::size_t i = 1; i < d->mPoints.size(); ++i)
            curve.lineTo(d->mPoints[i].x * sx, amp * d->mPoints[i].y + mid);
        // The glow is a wider stroke of even colour under the curve, so it must be painted first.
        // With line width 2 and glow 10 it is 22 wide.
        g.setColour(mGlow.withAlpha(static_cast<juce::uint8>(0x33)));
        g.strokePath(curve, juce::PathStrokeType(lw + 2.0f * glow));
        g.setColour(mCurve);
        g.strokePath(curve, juce::PathStrokeType(lw));
    } else if (!d->mTop.empty() && d->mTop.size() == d->mBottom.size()) {
        for (std::size_t i = 0; i < d->mTop.size(); ++i) {
            const float x = static_cast<float>(i) * sx;
            const float top = amp * d->mTop[i] + mid - 1.0f;
            const float bottom = amp * d->mBottom[i] + mid + 1.0f;
            g.setColour(mGlow.withAlpha(static_cast<juce::uint8>(0x19)));
            // Centred on the column and sx wide, so neighbouring rectangles meet without gaps. The
            // curve's rectangle then covers the middle of the glow.
            g.fillRect(x - 0.5f * sx, top - glow, sx, bottom - top + 2.0f * glow);
            g.setColour(mCurve);
            g.fillRect(x - 0.5f * sx, top, sx, bottom - top);
        }
    }
}

// The requested path decides, not the samples, so a click on a file that could not be read sends
// nothing while its path is still requested.
void SampleWaveformViewer::mouseDown(const juce::MouseEvent&)
{
    if (mRequested.empty())
        mClickOnEmpty();
}

} // namespace Kestova::JuceKestovaLib
