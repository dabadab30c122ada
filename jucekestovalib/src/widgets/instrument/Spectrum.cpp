// The spectrum analyser view.

#include "jucekestovalib/src/widgets/instrument/Spectrum.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

std::string SpectrumTextOf(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// The largest ring read of one pass: the stream holds 0.2 s, so a few passes empty it.
constexpr std::uint64_t kReadChunk = 8192;

} // namespace

Spectrum::Spectrum(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : StreamView(name, generator, {paramId}), mParamId(static_cast<std::int32_t>(paramId))
{
    RequireDataParameter(*this, mParamId, "Spectrum : ", " param must be a stream data.");
    SetOpenGLRendered(true);
    // Starts the analyser with the default window and hop; ReadAttributes configures it again once
    // the element's values are known.
    mAnalyser.Configure(mWindowSize, mHopMs);
    mReadBuffer.resize(kReadChunk);
    RegisterSlot<void(const std::string&)>("SetSpectrumColor", [this](const std::string& text) {
        mSpectrumColour = AttributeValue::ParseUnsigned(text);
        // The published frame carries its own copy of the curve colour, so a new colour reaches
        // RenderOpenGL only through Publish.
        Publish();
        repaint();
    });
}

Spectrum::~Spectrum()
{
    stopTimer();
}

std::unique_ptr<Spectrum> Spectrum::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    // This id stands for a missing parameter, and without one there is no stream to show.
    if (parameters.mId == 0xFFFFFFFFu)
        KESTOVA_THROW(name + ": Stream parameter ID is mandatory.");
    auto view = std::make_unique<Spectrum>(name, context.mGenerator, parameters.mId);
    view->ReadAttributes(node, context);
    view->ReadFrameAttribute(node);
    return view;
}

void Spectrum::ReadAttributes(XmlNode* node, BuilderContext& context)
{
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles,
                                        context.mStringConstants);
    const auto colour = [&](std::string_view attribute, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            target = KColour::GetColourFromAttribute(a, context);
    };
    colour("spectrum-color", mSpectrumColour);
    colour("grid-color", mGridColour);
    colour("grid-highlight-color", mHighlightColour);
    const double size = GetDoubleAttribute("window-size-samples", node, style, 16384.0, context.mConstants,
                                           static_cast<double>(1u << 24));
    // The negated comparison refuses NaN as well as sizes below 1, and the whole-number test comes
    // before the cast, which would drop a fraction. 4096 passes; 3000 and 1024.5 throw.
    if (!(size >= 1.0) || size != std::floor(size)
        || !StreamAnalysis::IsPowerOfTwo(static_cast<std::uint64_t>(size)))
        KESTOVA_THROW(getName().toStdString() + ": Parameter window-size-samples must be a power of two.");
    mWindowSize = static_cast<std::uint64_t>(size);
    mHopMs = static_cast<float>(GetDoubleAttribute("hop-size-ms", node, style, -1.0, context.mConstants, 1e9));
    mAutoScale = false;
    if (const XmlAttribute* a = FindAttribute("db-auto-scale", node, style)) {
        const std::string text = ReplaceAliases(SpectrumTextOf(a), context.mStringConstants);
        if (text != "0" && text != "1")
            KESTOVA_THROW(getName().toStdString() + ": attribute db-auto-scale must be 0 or 1, not " + text);
        mAutoScale = text == "1";
    }
    // Automatic scaling starts from the empty markers and lets CurvePoints widen the range from
    // the signal; min-db and max-db are read only for a fixed range.
    if (mAutoScale) {
        mMinDb = kEmptyMin;
        mMaxDb = kEmptyMax;
    } else {
        mMinDb = static_cast<float>(GetDoubleAttribute("min-db", node, style, -160.0, context.mConstants, 1e9));
        mMaxDb = static_cast<float>(GetDoubleAttribute("max-db", node, style, 0.0, context.mConstants, 1e9));
    }
    if (const XmlAttribute* a = FindAttribute("frequency-axis", node, style)) {
        const std::string text = ReplaceAliases(SpectrumTextOf(a), context.mStringConstants);
        if (text != "log" && text != "lin")
            KESTOVA_THROW(getName().toStdString() + ": Parameter frequency-axis has unknown value: " + text
                          + ". Can only be log or lin");
        mLogarithmic = text == "log";
    }
    // The constructor configured the analyser with defaults, so the values just read have to be
    // applied here.
    mAnalyser.Configure(mWindowSize, mHopMs);
}

void Spectrum::SetSampleRate(float rate)
{
    // Zero, negative and NaN rates leave the last good rate in place, and an unchanged rate does
    // not rebuild the axis.
    if (!(rate > 0.0f) || rate == mRate)
        return;
    mRate = rate;
    mAxis = StreamAnalysis::LogAxis::Make(mRate, static_cast<std::uint64_t>(std::max(getWidth(), 0)));
}

void Spectrum::UpdateAfterChildrenLoading()
{
    // Binds the stream through the same path as a later change of the parameter.
    UpdateViewFromModel(mParamId);
}

void Spectrum::InitAfterAllGUILoaded()
{
    if (mStream != nullptr)
        startTimer(10);
}

void Spectrum::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != mParamId)
        return;
    // The timer stops before the stream is replaced, and stays stopped when the parameter has no
    // stream, so no tick runs without one.
    stopTimer();
    mStream = StreamOf(mParamId);
    if (mStream == nullptr)
        return;
    SetSampleRate(mStream->GetSampleRate());
    startTimer(10);
}

void Spectrum::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // The axis depends on both rate and width, so a resize rebuilds it too. It must be ready
    // before Publish, which places grid lines and curve with it.
    mAxis = StreamAnalysis::LogAxis::Make(mRate, static_cast<std::uint64_t>(std::max(getWidth(), 0)));
    Publish();
}

bool Spectrum::AnalyseStream()
{
    if (mStream == nullptr)
        return false;
    // A rate that arrived after binding (the host's set-up) applies from here.
    if (mStream->GetSampleRate() != mRate)
        SetSampleRate(mStream->GetSampleRate());
    // The lock is held once per tick, for as many ring reads as it takes to empty the ring.
    mStream->Lock();
    ISampleStream* stream = mStream;
    // Feed pulls samples through this callback into the analyser. Its result tells timerCallback
    // whether there is anything new to show.
    const bool analysed = mAnalyser.Feed([stream](float* destination, std::uint64_t max) {
        return stream->ReadSamples(destination, max);
    });
    mStream->Unlock();
    return analysed;
}

void Spectrum::timerCallback()
{
    if (!isShowing()) {
        // Closed: the ring keeps only what fits; nothing is analysed or drawn.
        return;
    }
    if (!AnalyseStream())
        return;
    // Silence after silence draws nothing new: an idle view asks for no frames.
    if (!mAnalyser.HasSignal() && !mShownSignal)
        return;
    // When sound stops, one more frame goes out without a curve and clears the old one. That tick
    // sets this flag to false, and the silent ticks after it return early.
    mShownSignal = mAnalyser.HasSignal();
    Publish();
    RequestRepaint();
}

void Spectrum::mouseDown(const juce::MouseEvent&)
{
    if (!mAutoScale)
        return;
    // A click forgets the range gathered so far. Publish then calls CurvePoints, which builds a
    // new range from the present spectrum if there is a signal.
    mMinDb = kEmptyMin;
    mMaxDb = kEmptyMax;
    Publish();
    RequestRepaint();
}

std::pair<float, float> Spectrum::DisplayedRange() const
{
    if (mMaxDb != kEmptyMax && mMinDb != kEmptyMin)
        return {std::min(mMaxDb, 36.0f), std::max(mMinDb, -280.0f)};
    return {-180.0f, -220.0f};
}

float Spectrum::ColumnOf(float frequency) const
{
    const auto n = static_cast<float>(std::max(getWidth(), 0));
    // In the linear case 800 columns at a rate of 48000 put 6000 Hz at 800 * 6000 / 24000 = 200.
    // In the logarithmic case x = 100.3 gives column 100.
    if (!(mRate > 0.0f))
        return 0.0f;
    // Column c ends where x reaches c + 1: f lies in the column whose end first reaches x(f).
    return mLogarithmic ? std::max(std::ceil(mAxis.X(frequency)) - 1.0f, 0.0f)
                        : std::floor(n * frequency / (mRate * 0.5f));
}

std::vector<Spectrum::Line> Spectrum::GridLines(float fh) const
{
    std::vector<Line> lines;
    const auto n = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto [top, bottom] = DisplayedRange();
    if (top > bottom) {
        const auto itop = static_cast<std::int32_t>(top);
        // Steps through multiples of 12 dB. The remainder takes the sign of the top, so 7 starts
        // at 0, and -5 also starts at 0, above the view; the height test below then drops that
        // line.
        for (std::int32_t o = itop - itop % 12; static_cast<std::int32_t>(bottom) < o; o -= 12) {
            const float yUp = (static_cast<float>(o) - bottom) / (top - bottom) * h;
            // Lines too near the top would run through the frequency labels. The left end leaves
            // 3.2 font heights free for the dB labels, which are 3 wide.
            if (h - yUp > 1.1f * fh)
                lines.push_back({{3.2f * fh, h - yUp - 1.0f, n - 3.2f * fh, 1.0f}, false});
        }
    }
    const float nyquist = mRate * 0.5f;
    if (!mLogarithmic) {
        if (nyquist > 2000.0f)
            for (float f = 2000.0f; f < nyquist; f += 1000.0f) {
                const float x = n * f / nyquist;
                // Every 5 kHz line has a label above it and starts below the text; the others run
                // the full height.
                const float s = std::fmod(f, 5000.0f) == 0.0f ? fh : 0.0f;
                lines.push_back({{x, s, 1.0f, h - s}, false});
            }
    } else if (nyquist > 20.0f && mAxis.e != 0.0f) {
        for (float f = 20.0f; f < nyquist;) {
            // p is the power of ten at or below f and also the step, giving 20, 30 up to 90, 100,
            // then 200. The small addend keeps a logarithm rounded just under a whole number from
            // falling into the decade below.
            const float p = std::pow(10.0f, std::floor(std::log10(f) + 1e-6f));
            const float x = mAxis.X(f);
            if (std::abs(f - p) > 0.5f) {
                // The line at nine times a power of ten, such as 90 or 900, stands close to the
                // next decade's label, so it starts below the text as well.
                const float s = std::abs(f / p - 9.0f) < 1e-3f ? fh : 0.0f;
                lines.push_back({{x, s, 1.0f, h - s}, false});
            } else {
                lines.push_back({{x, fh, 2.0f, h - fh}, true});
            }
            f += p;
        }
    }
    return lines;
}

std::vector<Spectrum::Label> Spectrum::Labels(float fh) const
{
    std::vector<Label> labels;
    const auto n = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto box = static_cast<int>(fh);
    const float nyquist = mRate * 0.5f;
    const auto kHz = [](float f) { return std::to_string(static_cast<unsigned>(f * 0.001f)) + "kHz"; };
    if (!mLogarithmic) {
        if (nyquist > 5000.0f)
            for (float f = 5000.0f; f < nyquist; f += 5000.0f)
                labels.push_back({{static_cast<int>(n * f / nyquist - 50.0f), 0, 100, box}, kHz(f), false});
    } else if (nyquist > 100.0f && mAxis.e != 0.0f) {
        // One label per decade, 100Hz, 1kHz, 10kHz, in a box 100 wide centred on the highlighted
        // line that GridLines draws there.
        for (float f = 100.0f; f < nyquist; f *= 10.0f)
            labels.push_back({{static_cast<int>(mAxis.X(f) - 50.0f), 0, 100, box},
                              f >= 1000.0f ? kHz(f) : std::to_string(static_cast<unsigned>(f)) + "Hz", false});
    }
    const auto [top, bottom] = DisplayedRange();
    if (top > bottom) {
        const auto itop = static_cast<std::int32_t>(top);
        // The same steps as in GridLines, so each label sits on its line; a step equal to the top
        // gets none. With top 0, bottom -120 and height 600, -60 has its middle at y = 300.
        for (std::int32_t o = itop - itop % 12; static_cast<std::int32_t>(bottom) < o; o -= 12) {
            if (o == itop)
                continue;
            const float y = (top - static_cast<float>(o)) / (top - bottom) * h;
            if (y > 1.1f * fh)
                labels.push_back({{0, static_cast<int>(y - fh / 2.0f), static_cast<int>(3.0f * fh), box},
                                  std::to_string(o) + "dB", true});
        }
    }
    return labels;
}

// Gives one point per pixel column, or none for silence, zero width or an unknown rate. With
// automatic scaling it also widens the stored range, which is why it is not const.
std::vector<juce::Point<float>> Spectrum::CurvePoints()
{
    std::vector<juce::Point<float>> points;
    const auto n = static_cast<std::uint64_t>(std::max(getWidth(), 0));
    if (!mAnalyser.HasSignal() || n == 0 || !(mRate > 0.0f))
        return points;
    StreamAnalysis::SpectrumColumns(mAnalyser, mLogarithmic, mAxis, n, mColumns);
    for (float& v : mColumns) {
        if (mAutoScale) {
            // The range only grows, within -280 to 36 dB, so the scale does not jump with every
            // frame. It must cover all columns before the first point is computed.
            mMinDb = std::max(std::min(mMinDb, v), -280.0f);
            mMaxDb = std::min(std::max(mMaxDb, v), 36.0f);
        }
    }
    const float range = mMaxDb - mMinDb;
    const auto h = static_cast<float>(getHeight());
    points.reserve(n);
    for (std::uint64_t c = 0; c < n; ++c) {
        // std::clamp needs its lower bound first, and a fixed range may come with min-db above
        // max-db, so the bounds are sorted. Such a range, or an empty one, draws the curve along
        // the bottom.
        const float v = std::clamp(mColumns[c], std::min(mMinDb, mMaxDb), std::max(mMinDb, mMaxDb));
        // With a range of -120 to 0 and a height of 240, -30 dB gives 90 / 120 * 240 = 180 up from
        // the bottom, which is y = 60.
        const float up = range > 0.0f ? (v - mMinDb) / range * h : 0.0f;
        // At the middle of its column: column c spans x = c ... c + 1, so a peak drawn at c (the
        // column's left edge) would stand half a column left of its frequency, and the curve's
        // stroke centred there lights the pixels left of the column more than the column itself.
        points.emplace_back(static_cast<float>(c) + 0.5f, h - up);
    }
    return points;
}

void Spectrum::Publish()
{
    Frame frame;
    frame.width = static_cast<float>(getWidth());
    frame.height = static_cast<float>(getHeight());
    frame.colour = mSpectrumColour;
    frame.lines = GridLines(GetEffectiveFont().getHeight());
    const auto points = CurvePoints();
    if (!points.empty())
        OpenGLHelpers::BuildCurveVertices(points, frame.curve, 4.0f * GetScale());
    // The frame is built before the lock is taken, so the mutex is held only for the move and
    // RenderOpenGL sees either the old frame or the new one, never a mix.
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    mFrame = std::move(frame);
}

void Spectrum::PaintContent(juce::Graphics& g)
{
    const float fh = GetEffectiveFont().getHeight();
    // Without OpenGL, lines and curve are drawn here from the same helpers that fill the frame.
    // The labels below are painted in both modes, since the frame holds no text.
    if (PaintsInSoftware()) {
        SmartComponent::PaintContent(g);
        for (const Line& line : GridLines(fh)) {
            g.setColour(line.highlight ? mHighlightColour : mGridColour);
            g.fillRect(line.area);
        }
        const auto points = CurvePoints();
        if (points.size() > 1) {
            juce::Path path;
            path.startNewSubPath(points.front());
            for (std::size_t i = 1; i < points.size(); ++i)
                path.lineTo(points[i]);
            g.setColour(mSpectrumColour);
            g.strokePath(path, juce::PathStrokeType(4.0f * GetScale(), juce::PathStrokeType::mitered));
        }
    }
    g.setColour(mHighlightColour);
    g.setFont(GetEffectiveFont());
    for (const Label& label : Labels(fh))
        g.drawText(label.text, label.box,
                   label.rightAligned ? juce::Justification::centredRight : juce::Justification::centred, false);
}

void Spectrum::RenderOpenGL()
{
    using namespace juce::gl;
    if (!FrameDraws())
        return;
    // Held until the end, because the curve is drawn straight from the frame's own memory and
    // Publish must not replace it meanwhile.
    const std::lock_guard<std::mutex> lock(mFrameMutex);
    const Frame& f = mFrame;
    // A frame without area would give glOrtho equal left and right or top and bottom values, which
    // OpenGL refuses.
    if (!(f.width > 0.0f) || !(f.height > 0.0f))
        return;
    // Widget pixels, y down, as the labels are placed.
    glOrtho(0.0, static_cast<double>(f.width), static_cast<double>(f.height), 0.0, -1.0, 1.0);
    for (const Line& line : f.lines) {
        OpenGLHelpers::SetColour(line.highlight ? mHighlightColour : mGridColour);
        const juce::Rectangle<float>& r = line.area;
        glBegin(GL_QUADS);
        glVertex2f(r.getX(), r.getY());
        glVertex2f(r.getRight(), r.getY());
        glVertex2f(r.getRight(), r.getBottom());
        glVertex2f(r.getX(), r.getBottom());
        glEnd();
    }
    // The curve holds x and y for each vertex, so four floats are two vertices, and the count
    // passed to OpenGL is half the size.
    if (f.curve.size() >= 4) {
        OpenGLHelpers::SetColour(f.colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, f.curve.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(f.curve.size() / 2));
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

} // namespace Kestova::JuceKestovaLib
