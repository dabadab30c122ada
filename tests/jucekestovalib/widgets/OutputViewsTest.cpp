// The views of the fed-back output: the analysis arithmetic on fed samples (hop, framing, the
// peak bin of known sines, the logarithmic and linear axes, the oscilloscope's common period and
// trigger, the tracer's pull), then the spectrum, the oscilloscopes and the stream tracer built
// from GUI XML by the real builder and fed through real feedback streams (an overrun of the
// scope's stream among them), and the refusals.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/instrument/Oscilloscope.h"
#include "jucekestovalib/src/widgets/instrument/Spectrum.h"
#include "jucekestovalib/src/widgets/instrument/StreamAnalysis.h"
#include "jucekestovalib/src/widgets/instrument/StreamFeedbackTracer.h"
#include "support/gui/GuiTestSupport.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace SA = Kestova::JuceKestovaLib::StreamAnalysis;
using Kestova::WrapperLib::FeedbackStream;

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Sine(double frequency, double rate, std::size_t count, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate + phase));
    return out;
}

std::vector<std::uint8_t> AddressOf(FeedbackStream* feedback)
{
    Kestova::JuceKestovaLib::ISampleStream* stream = feedback;
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &stream, sizeof(stream));
    return bytes;
}

TEST(OutputAnalysis, TheHopIsCountedAt44Point1SamplesPerMillisecondWhateverTheRate)
{
    struct Row
    {
        std::uint64_t n;
        float hopMs;
        std::uint64_t hop;
    };
    for (const Row& row : {Row{16384, 100.0f, 4410}, Row{16384, -1.0f, 16384}, Row{16384, 0.0f, 16384},
                           Row{4096, 1000.0f, 4096}, Row{4096, 50.0f, 2205}, Row{1, 100.0f, 1}})
        EXPECT_EQ(SA::SpectrumAnalyser::HopSamples(row.n, row.hopMs), row.hop) << row.n << " " << row.hopMs;
}

TEST(OutputAnalysis, OneAndAHalfWindowsMakeOneFrameAndLeaveHalfAWindow)
{
    for (const std::uint64_t n : {1024u, 4096u, 16384u}) {
        SA::SpectrumAnalyser analyser;
        analyser.Configure(n, -1.0f);
        const auto samples = Sine(1000.0, 44100.0, n + n / 2);
        EXPECT_TRUE(analyser.Feed(samples));
        EXPECT_EQ(analyser.GetFill(), n / 2) << n;
        EXPECT_TRUE(analyser.HasSignal());
        // The rest of the next frame completes it.
        EXPECT_TRUE(analyser.Feed(std::vector<float>(n / 2, 0.25f)));
        EXPECT_EQ(analyser.GetFill(), 0u);
    }
}

TEST(OutputAnalysis, AKnownSinePeaksAtItsBinAtItsLevel)
{
    struct Row
    {
        double frequency;
        double rate;
        double amplitude;
    };
    const std::uint64_t n = 4096;
    for (const Row& row : {Row{440, 44100, 1.0}, Row{1000, 44100, 0.5}, Row{5000, 48000, 0.1}, Row{110, 96000, 1.0},
                           Row{12000, 44100, 0.01}}) {
        SA::SpectrumAnalyser analyser;
        analyser.Configure(n, -1.0f);
        ASSERT_TRUE(analyser.Feed(Sine(row.frequency, row.rate, n, row.amplitude)));
        const auto m = analyser.GetMagnitudes();
        const auto peak = static_cast<std::uint64_t>(std::max_element(m.begin(), m.begin() + n / 2) - m.begin());
        const double expected = row.frequency * static_cast<double>(n) / row.rate;
        EXPECT_NEAR(static_cast<double>(peak), expected, 0.51) << row.frequency << " Hz at " << row.rate;
        // A Hann window halves the amplitude, the one-sided spectrum halves it again: A/4,
        // less up to 1.5 dB between bins.
        const double db = analyser.BinDb(peak);
        const double full = 20.0 * std::log10(row.amplitude / 4.0);
        EXPECT_LE(db, full + 0.05) << row.frequency;
        EXPECT_GE(db, full - 1.5) << row.frequency;
    }
    // Silence (and anything below -100 dBFS) is no signal: no curve.
    SA::SpectrumAnalyser quiet;
    quiet.Configure(n, -1.0f);
    ASSERT_TRUE(quiet.Feed(std::vector<float>(n, 0.0f)));
    EXPECT_FALSE(quiet.HasSignal());
    ASSERT_TRUE(quiet.Feed(Sine(440, 44100, n, 1e-6)));
    EXPECT_FALSE(quiet.HasSignal());
}

TEST(OutputAnalysis, TheLogarithmicAxisRunsFromTenHertzToHalfTheRate)
{
    struct Row
    {
        float rate;
        std::uint64_t columns;
    };
    for (const Row& row : {Row{44100, 600}, Row{48000, 300}, Row{96000, 1200}}) {
        const SA::LogAxis axis = SA::LogAxis::Make(row.rate, row.columns);
        EXPECT_NEAR(axis.X(10.0f), 1.0f, 1e-3) << row.rate;
        EXPECT_NEAR(axis.X(row.rate / 2.0f), static_cast<float>(row.columns), 1e-2) << row.rate;
        // A decade covers the same number of columns wherever it is.
        EXPECT_NEAR(axis.X(1000.0f) - axis.X(100.0f), axis.X(10000.0f) - axis.X(1000.0f), 1e-2);
        EXPECT_NEAR(axis.EdgeBin(row.columns - 1, 1024.0f), 1024.0f, 0.5f);
    }
    // One column has no axis: nothing divides by zero.
    const SA::LogAxis one = SA::LogAxis::Make(44100.0f, 1);
    EXPECT_EQ(one.X(1000.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(one.EdgeBin(0, 512.0f)));
}

TEST(OutputAnalysis, TheCommonPeriodOfTheHeldFrequencies)
{
    struct Row
    {
        std::vector<float> frequencies;
        float period;
    };
    for (const Row& row : {Row{{440.0f}, 1.0f / 440.0f}, Row{{100.0f, 200.0f}, 0.01f}, Row{{100.0f, 150.0f}, 0.07f},
                           Row{{0.0f, 0.0f, 0.0f}, 0.02f}, Row{{-5.0f, 440.0f, 0.0f}, 1.0f / 440.0f},
                           Row{{20.0f}, 0.05f}, Row{{5.0f}, 0.08f}})
        EXPECT_NEAR(SA::CommonPeriod(row.frequencies, 0.02f), row.period, 1e-5) << row.frequencies.front();
    EXPECT_EQ(static_cast<int>(std::floor(SA::CommonPeriod(std::vector<float>{440.0f}, 0.02f) * 44100.0f)), 100);
}

TEST(OutputAnalysis, TheTriggerFindsARisingCrossingAndAConstantGivesZero)
{
    EXPECT_EQ(SA::FindTrigger(std::vector<float>(64, 0.5f), 0), 0.0f);
    EXPECT_EQ(SA::FindTrigger(std::vector<float>(64, 0.0f), 0), 0.0f);
    // A sine starting a quarter period late (at its top) crosses upward at 3/4 of a period.
    const auto wave = Sine(441.0, 44100.0, 400, 0.8, kPi / 2.0);
    EXPECT_NEAR(SA::FindTrigger(wave, 0), 75.0f, 0.05f);
    // From a later start, the next crossing one period on; past the last one, the first.
    EXPECT_NEAR(SA::FindTrigger(wave, 80), 175.0f, 0.05f);
    EXPECT_NEAR(SA::FindTrigger(wave, 380), 75.0f, 0.05f);
    // Entirely positive: the middle level, rising.
    std::vector<float> offset(wave);
    for (float& x : offset)
        x += 1.0f;
    EXPECT_NEAR(SA::FindTrigger(offset, 0), 75.0f, 0.05f);
}

TEST(OutputAnalysis, TheTracerPullsWholeColumns)
{
    struct Row
    {
        float seconds;
        float rate;
        std::uint64_t width;
        std::uint64_t available;
        std::uint64_t perColumn;
        std::uint64_t pulled;
    };
    for (const Row& row : {Row{3, 100, 100, 8, 3, 6}, Row{3, 100, 100, 4, 3, 3}, Row{4, 44100, 616, 8820, 286, 8580},
                           Row{3, 0, 100, 8, 0, 0}, Row{0.5f, 100, 100, 8, 0, 0}, Row{3, 100, 0, 8, 0, 0}}) {
        const std::uint64_t s = SA::SamplesPerColumn(row.seconds, row.rate, row.width);
        EXPECT_EQ(s, row.perColumn) << row.rate << " " << row.width;
        EXPECT_EQ(SA::PullCount(row.available, s), row.pulled);
    }
}

class OutputViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scope.SetSampleRate(44100.0f);
        level.SetSampleRate(44100.0f);
        parameters.Add(1, {"Scope", {}, 0.0f, 0.0f, 8, AddressOf(&scope)});
        parameters.Add(2, {"Frequencies", {}, 0.0f, 0.0f, 32, std::vector<std::uint8_t>(32, 0)});
        parameters.Add(3, {"Level", {}, 0.0f, 0.0f, 8, AddressOf(&level)});
        parameters.Add(4, {"Unbound", {}, 0.0f, 0.0f, 8, std::vector<std::uint8_t>(8, 0)});
        parameters.Add(5, {"Plain", {}, 0.5f, 0.5f});
        root.setSize(800, 400);
        root.setVisible(true);
        root.addToDesktop(0);
    }
    void TearDown() override { root.removeFromDesktop(); }
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("output.xml", R"(<rootnode><components x="0" y="0" w="800" h="400">)" +
                                                               body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    template <typename T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    void Write(FeedbackStream& stream, const std::vector<float>& samples)
    {
        stream.GetBuffer()->Write(samples.data(), samples.size());
    }
    void SetFrequencies(std::vector<float> f, IViewControlled& view)
    {
        f.resize(8, 0.0f);
        std::vector<std::uint8_t> bytes(32);
        std::memcpy(bytes.data(), f.data(), 32);
        parameters.Find(2)->mData = bytes;
        view.UpdateViewFromModel(2);
    }

    // An "opengl_oscilloscope" "O", 400 x 200, of the streams "Scope" and "Frequencies" (null
    // when it was not built).
    Oscilloscope* BuildScope()
    {
        if (!Build(R"(<opengl_oscilloscope title="O" x="0" y="0" w="400" h="200">
            <multiple_params param="Scope"/><multiple_params param="Frequencies"/></opengl_oscilloscope>)"))
            return nullptr;
        return Find<Oscilloscope>("O");
    }
    // One period of the fed sine (amplitude 0.5) across 400 columns: up through zero at the left,
    // the top a quarter in, down through zero in the middle.
    static void ExpectOnePeriodOfTheSine(const std::vector<float>& display)
    {
        ASSERT_EQ(display.size(), 400u);
        EXPECT_NEAR(display[0], 0.0f, 0.03f);
        EXPECT_NEAR(display[100], 0.5f, 0.03f);
        EXPECT_NEAR(display[200], 0.0f, 0.03f);
        EXPECT_NEAR(display[300], -0.5f, 0.03f);
    }

    FeedbackStream scope;
    FeedbackStream level;
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

TEST_F(OutputViews, TheSpectrumDrawsAFedSineAtItsColumnAndDrawsNothingMoreForSilence)
{
    ASSERT_TRUE(Build(R"(<spectrum title="S" param="Scope" x="0" y="0" w="600" h="200" window-size-samples="4096"
        min-db="-100" max-db="0" frequency-axis="log"/>)"))
        << builder.GetLastError();
    auto* view = Find<Spectrum>("S");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->IsBound());
    EXPECT_EQ(view->GetSampleRate(), 44100.0f);
    for (const double frequency : {110.0, 440.0, 1000.0, 3520.0}) {
        Write(scope, Sine(frequency, 44100.0, 4096, 0.5));
        ASSERT_TRUE(view->AnalyseStream());
        const auto points = view->CurvePoints();
        ASSERT_EQ(points.size(), 600u);
        const auto top = std::min_element(points.begin(), points.end(),
                                          [](auto a, auto b) { return a.y < b.y; }) - points.begin();
        EXPECT_NEAR(static_cast<float>(top), view->ColumnOf(static_cast<float>(frequency)), 1.0f) << frequency;
        // Each point stands at its column's middle.
        EXPECT_EQ(points[static_cast<std::size_t>(top)].x, static_cast<float>(top) + 0.5f);
        // -18 dB (0.5 / 4) of a -100 ... 0 dB range over 200 pixels: 36 pixels from the top.
        EXPECT_NEAR(points[static_cast<std::size_t>(top)].y, 36.0f, 4.0f) << frequency;
    }
    Write(scope, std::vector<float>(4096, 0.0f));
    ASSERT_TRUE(view->AnalyseStream());
    EXPECT_TRUE(view->CurvePoints().empty()) << "silence draws no curve";
    // The grid and labels of the log axis at 44.1 kHz: decades 2 pixels wide, the 9s shortened.
    const float fh = 10.0f;
    int decades = 0;
    int shortened = 0;
    for (const Spectrum::Line& line : view->GridLines(fh)) {
        if (line.highlight) {
            ++decades;
            EXPECT_EQ(line.area.getWidth(), 2.0f);
        } else if (line.area.getHeight() == 200.0f - fh && line.area.getWidth() == 1.0f && line.area.getY() == fh) {
            ++shortened;
        }
    }
    EXPECT_EQ(decades, 3) << "100 Hz, 1 kHz, 10 kHz";
    EXPECT_EQ(shortened, 3) << "90 Hz, 900 Hz, 9 kHz";
    std::vector<std::string> texts;
    for (const Spectrum::Label& label : view->Labels(fh))
        if (!label.rightAligned)
            texts.push_back(label.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"100Hz", "1kHz", "10kHz"}));
}

TEST_F(OutputViews, TheLinearAxisAt48kHzLabelsEveryFiveKilohertz)
{
    scope.SetSampleRate(48000.0f);
    ASSERT_TRUE(Build(R"(<spectrum title="S" param="Scope" x="0" y="0" w="480" h="200" frequency-axis="lin"
        min-db="-96" max-db="0"/>)"))
        << builder.GetLastError();
    auto* view = Find<Spectrum>("S");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> texts;
    std::vector<std::string> db;
    for (const Spectrum::Label& label : view->Labels(10.0f))
        (label.rightAligned ? db : texts).push_back(label.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5kHz", "10kHz", "15kHz", "20kHz"}));
    EXPECT_EQ(db.front(), "-12dB");
    int shortened = 0;
    int lines = 0;
    for (const Spectrum::Line& line : view->GridLines(10.0f)) {
        if (line.area.getWidth() != 1.0f || line.area.getX() < 3.2f * 10.0f - 0.01f)
            continue;
        if (line.area.getHeight() == 200.0f || line.area.getHeight() == 190.0f) {
            ++lines;
            shortened += line.area.getHeight() == 190.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(lines, 22) << "2 kHz to 23 kHz";
    EXPECT_EQ(shortened, 4) << "5, 10, 15 and 20 kHz";
}

TEST_F(OutputViews, TheOscilloscopeShowsOnePeriodOfTheHeldNoteStandingStill)
{
    auto* view = BuildScope();
    ASSERT_NE(view, nullptr) << builder.GetLastError();
    auto* drawn = dynamic_cast<OpenGLOscilloscope*>(view);
    ASSERT_NE(drawn, nullptr) << "\"opengl_oscilloscope\" makes the OpenGL view";
    EXPECT_TRUE(view->IsOpenGLLook());
    EXPECT_EQ(drawn->GetFrame(), nullptr) << "no picture before the first samples";
    view->UpdateViewFromModel(1);
    ASSERT_TRUE(view->IsBound());
    SetFrequencies({440.0f}, *view);
    std::vector<float> first;
    const auto wave = Sine(441.0, 44100.0, 44100, 0.5);
    // Ticks of 20 ms each; after the first, every picture is the same standing period.
    for (int tick = 0; tick < 6; ++tick) {
        view->Tick(wave.data() + tick * 882, 882);
        if (tick == 0) {
            EXPECT_EQ(view->GetPeriodSamples(), 100);
        }
        if (tick >= 2 && first.empty())
            first = view->GetDisplay();
    }
    const auto& display = view->GetDisplay();
    ASSERT_EQ(display.size(), 400u);
    for (std::size_t j = 0; j < display.size(); j += 25)
        EXPECT_NEAR(display[j], first[j], 0.02f) << "column " << j;
    ExpectOnePeriodOfTheSine(display);
    // Silence after silence repaints nothing.
    const std::vector<float> silence(882, 0.0f);
    for (int tick = 0; tick < 4; ++tick)
        view->Tick(silence.data(), silence.size());
    const std::uint64_t repaints = view->GetRepaintCount();
    for (int tick = 0; tick < 4; ++tick)
        view->Tick(silence.data(), silence.size());
    EXPECT_EQ(view->GetRepaintCount(), repaints);
    // The glow's six strips pair lists of one length each.
    const auto strips = Oscilloscope::GlowStrips(display, 400.0f, 200.0f, 1.0f, 1.0f);
    ASSERT_EQ(strips.size(), 6u);
    for (const auto& strip : strips)
        EXPECT_EQ(strip.a.size(), strip.b.size());
    // The picture handed to the OpenGL thread is the last one made, for the view's size.
    const std::shared_ptr<const OpenGLOscilloscope::Frame> frame = drawn->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 400.0f);
    EXPECT_EQ(frame->height, 200.0f);
    ASSERT_EQ(frame->strips.size(), 6u);
    const auto now = Oscilloscope::GlowStrips(display, 400.0f, 200.0f, view->GetGain(), 1.0f);
    ASSERT_EQ(frame->strips[5].b.size(), now[5].b.size());
    for (std::size_t i = 0; i < now[5].b.size(); i += 40)
        EXPECT_EQ(frame->strips[5].b[i], now[5].b[i]) << "the line through the display's point " << i;
}

// The plain oscilloscope on its test screen (tests/data/output/scope_page.xml), built by the real
// builder, fed a held A4 and painted: the wave's green line over one period and its two text lines.
// A tick that reads no samples (the stream stalled, or the timer catching up after the message
// thread was held) repaints nothing, even with samples of an older read still buffered: samples
// gathered under the default 20 ms period, then the note's shorter one.
TEST_F(OutputViews, AnOscilloscopeTickWithoutSamplesKeepsThePicture)
{
    auto* view = BuildScope();
    ASSERT_NE(view, nullptr) << builder.GetLastError();
    view->UpdateViewFromModel(1);
    ASSERT_TRUE(view->IsBound());
    const auto wave = Sine(441.0, 44100.0, 44100, 0.5);
    view->Tick(wave.data(), 1000);
    SetFrequencies({440.0f}, *view);
    view->Tick(wave.data() + 1000, 882);
    ASSERT_EQ(view->GetPeriodSamples(), 100);
    const std::vector<float> shown = view->GetDisplay();
    const std::uint64_t repaints = view->GetRepaintCount();
    ASSERT_GT(repaints, 0u);
    for (int tick = 0; tick < 4; ++tick)
        view->Tick(nullptr, 0);
    EXPECT_EQ(view->GetRepaintCount(), repaints);
    EXPECT_EQ(view->GetDisplay(), shown);
}

// The stream overruns while the message thread is held (the writer drops what does not fit the
// full ring) and the note goes on at another phase: the picture after it is one unbroken period
// of the new stretch, never the end of the older samples joined to the start of the newer.
TEST_F(OutputViews, AfterTheStreamOverranTheScopeDrawsOnlyTheNewestUnbrokenStretch)
{
    auto* view = BuildScope();
    ASSERT_NE(view, nullptr) << builder.GetLastError();
    view->UpdateViewFromModel(1);
    ASSERT_TRUE(view->IsBound());
    SetFrequencies({440.0f}, *view);
    const auto wave = Sine(441.0, 44100.0, 44100, 0.5);
    std::size_t at = 0;
    const auto play = [&](std::size_t count) {
        Write(scope, std::vector<float>(wave.begin() + static_cast<std::ptrdiff_t>(at),
                                        wave.begin() + static_cast<std::ptrdiff_t>(at + count)));
        at += count;
    };
    // Reads of uneven lengths (a short one leaves the view holding older samples before each
    // new read), then 0.2 s and more while nothing reads: the ring fills and the rest is dropped.
    for (const std::size_t count : {1000u, 50u, 882u, 882u}) {
        play(count);
        view->Poll();
    }
    ASSERT_EQ(view->GetPeriodSamples(), 100);
    play(9000);
    view->Poll();
    EXPECT_EQ(scope.GetDroppedSamples(), 180u);
    EXPECT_EQ(view->GetResynchronisations(), 0u);
    // The note goes on a quarter period off the phase the dropped samples would have led to.
    at += 45;
    play(882);
    view->Poll();
    EXPECT_EQ(view->GetResynchronisations(), 1u);
    const auto& display = view->GetDisplay();
    ASSERT_EQ(display.size(), 400u);
    ExpectOnePeriodOfTheSine(display);
    for (std::size_t j = 1; j < display.size(); ++j)
        ASSERT_LT(std::abs(display[j] - display[j - 1]), 0.05f) << "a jump at column " << j;
}

TEST_F(OutputViews, ThePlainOscilloscopeOnItsTestScreenDrawsOnePeriodAndItsTextLines)
{
    const std::filesystem::path page =
        std::filesystem::path(ZEPH_SAMPLES_TEST_DATA).parent_path() / "output" / "scope_page.xml";
    ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
    auto* view = Find<Oscilloscope>("Plain Scope");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsOpenGLLook());
    EXPECT_EQ(dynamic_cast<OpenGLOscilloscope*>(view), nullptr) << "\"oscilloscope\" makes the plain view";
    view->UpdateViewFromModel(1);
    ASSERT_TRUE(view->IsBound());
    SetFrequencies({440.0f}, *view);
    const auto wave = Sine(441.0, 44100.0, 44100, 0.5);
    for (int tick = 0; tick < 4; ++tick)
        view->Tick(wave.data() + tick * 882, 882);
    ASSERT_EQ(view->GetDisplay().size(), 480u);
    auto* screen = builder.FindComponent("Scope Caption")->getParentComponent();
    ASSERT_NE(screen, nullptr);
    const juce::Image shot = screen->createComponentSnapshot(screen->getLocalBounds(), true, 1.0f);
    ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "scope-page.png");
    // The view at 20,44, 480 x 236: its middle row 118; a period over 480 columns, up a quarter
    // in (the top at 0.5 of the half height: row 59), down through the middle at 240.
    const auto greenNear = [&](int x, int y) {
        for (int dy = -3; dy <= 3; ++dy)
            if (shot.getPixelAt(20 + x, 44 + y + dy).getGreen() > 150 && shot.getPixelAt(20 + x, 44 + y + dy).getRed() < 120)
                return true;
        return false;
    };
    EXPECT_TRUE(greenNear(120, 59)) << "the top a quarter period in";
    EXPECT_TRUE(greenNear(240, 118)) << "through the middle half way";
    EXPECT_TRUE(greenNear(360, 177)) << "the bottom three quarters in";
    EXPECT_FALSE(greenNear(120, 177));
    // The text lines: light pixels in each line's first characters, none between them and the wave.
    const auto lightIn = [&](juce::Rectangle<int> area) {
        int light = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                light += shot.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
        return light;
    };
    EXPECT_GT(lightIn({30, 54, 120, 14}), 20) << "\"Sample rate : ...\"";
    EXPECT_GT(lightIn({30, 84, 120, 14}), 20) << "\"Period : ...\"";
}

TEST_F(OutputViews, TheTracerScrollsWhileSoundComesAndStandsStillInSilence)
{
    ASSERT_TRUE(Build(R"(<streamfeedbacktracer title="T" x="0" y="0" w="300" h="100" nb-seconds-shown="3"
        nb-audio-streams="1" nb-val-streams="1" bipolar="1"><multiple_params param="Scope" title="AudioStream0"/>
        <multiple_params param="Level" title="ValStream0"/></streamfeedbacktracer>)"))
        << builder.GetLastError();
    auto* view = Find<StreamFeedbackTracer>("T");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetHistoryCapacity(), 132300u);
    EXPECT_EQ(view->GetSamplesPerColumn(), 441u);
    view->UpdateColumns();
    // A loud column then a quiet one, three columns each time.
    Write(scope, Sine(441.0, 44100.0, 1323, 0.8));
    Write(level, std::vector<float>(1323 + 100, 0.8f));
    ASSERT_TRUE(view->PullStreamSamples());
    EXPECT_EQ(view->GetPendingColumns(), 3u);
    view->UpdateColumns();
    const auto& audio = view->GetColumns(0);
    EXPECT_NEAR(audio[299].first, 0.8f, 0.01f);
    EXPECT_NEAR(audio[299].second, -0.8f, 0.01f);
    EXPECT_EQ(audio[296].first, 0.0f) << "older columns still silent";
    EXPECT_NEAR(view->GetColumns(1)[299].first, 0.8f, 1e-5f);
    // The next pull scrolls the loud columns left.
    Write(scope, Sine(441.0, 44100.0, 882, 0.2));
    Write(level, std::vector<float>(782, 0.2f));
    ASSERT_TRUE(view->PullStreamSamples()) << "882 of each: two columns";
    EXPECT_EQ(view->GetPendingColumns(), 2u);
    view->UpdateColumns();
    EXPECT_NEAR(view->GetColumns(0)[297].first, 0.8f, 0.01f);
    EXPECT_NEAR(view->GetColumns(0)[299].first, 0.2f, 0.01f);
    // A refresh of another parameter, or of every view (-1), leaves the pulls running.
    view->UpdateViewFromModel(-1);
    view->UpdateViewFromModel(5);
    EXPECT_TRUE(view->IsPulling());
    // Silence after the sound scrolls in as a flat line, until the whole history is flat; then
    // silence adds nothing and the picture stands still.
    Write(scope, std::vector<float>(1323, 0.0f));
    Write(level, std::vector<float>(1323, 0.0f));
    ASSERT_TRUE(view->PullStreamSamples()) << "the flat line enters";
    EXPECT_EQ(view->GetPendingColumns(), 3u);
    view->UpdateColumns();
    EXPECT_NEAR(view->GetColumns(0)[294].first, 0.8f, 0.01f) << "the sound moved left";
    EXPECT_EQ(view->GetColumns(0)[299].first, 0.0f);
    std::uint64_t silent = 1323;
    for (int pull = 0; pull < 24 && silent < view->GetHistoryCapacity(); ++pull) {
        Write(scope, std::vector<float>(8379, 0.0f));
        Write(level, std::vector<float>(8379, 0.0f));
        ASSERT_TRUE(view->PullStreamSamples()) << "history not yet flat after " << silent;
        silent += 8379;
        view->UpdateColumns();
    }
    ASSERT_GE(silent, view->GetHistoryCapacity());
    for (int column = 0; column < 300; ++column)
        EXPECT_EQ(view->GetColumns(0)[static_cast<std::size_t>(column)].first, 0.0f) << column;
    Write(scope, std::vector<float>(1323, 0.0f));
    Write(level, std::vector<float>(2000, 0.0f));
    EXPECT_FALSE(view->PullStreamSamples());
    EXPECT_EQ(view->GetPendingColumns(), 0u);
    // The host's rate changes: the next pull sizes every history for it, the old content gone.
    scope.SetSampleRate(48000.0f);
    level.SetSampleRate(48000.0f);
    Write(scope, Sine(441.0, 48000.0, 960, 0.5));
    Write(level, std::vector<float>(960, 0.5f));
    ASSERT_TRUE(view->PullStreamSamples());
    EXPECT_EQ(view->GetSampleRate(), 48000.0f);
    EXPECT_EQ(view->GetHistoryCapacity(), 144000u);
    EXPECT_EQ(view->GetSamplesPerColumn(), 480u);
    for (std::size_t stream = 0; stream < 2; ++stream) {
        const std::vector<float> history = view->History(stream);
        ASSERT_EQ(history.size(), 144000u);
        EXPECT_EQ(*std::max_element(history.begin(), history.end() - 960), 0.0f) << "the old content discarded";
    }
    EXPECT_EQ(view->GetPendingColumns(), 300u) << "every column drawn again";
}

TEST_F(OutputViews, BadElementsGiveTheirTextsAndUnboundViewsOnlyTheirGrid)
{
    struct Row
    {
        const char* xml;
        const char* text;
    };
    for (const Row& row : {
             Row{R"(<spectrum title="S" param="Scope" x="0" y="0" w="60" h="20" window-size-samples="1000"/>)",
                 "S: Parameter window-size-samples must be a power of two."},
             Row{R"(<spectrum title="S" param="Scope" x="0" y="0" w="60" h="20" window-size-samples="0"/>)",
                 "S: Parameter window-size-samples must be a power of two."},
             Row{R"(<spectrum title="S" param="Scope" x="0" y="0" w="60" h="20" frequency-axis="octave"/>)",
                 "S: Parameter frequency-axis has unknown value: octave. Can only be log or lin"},
             Row{R"(<spectrum title="S" param="Plain" x="0" y="0" w="60" h="20"/>)",
                 "Spectrum : Plain param must be a stream data."},
             Row{R"(<spectrum title="S" x="0" y="0" w="60" h="20"/>)", "S: Stream parameter ID is mandatory."},
             Row{R"(<streamfeedbacktracer title="T" x="0" y="0" w="60" h="20" nb-audio-streams="1">
                 <multiple_params param="Scope" title="AudioStream0"/></streamfeedbacktracer>)",
                 "T: You must specify at least one stream"},
             Row{R"(<streamfeedbacktracer title="T" x="0" y="0" w="60" h="20" nb-audio-streams="1" nb-val-streams="1">
                 <multiple_params param="Scope" title="AudioStream0"/><multiple_params param="Plain" title="ValStream0"/>
                 </streamfeedbacktracer>)",
                 "StreamFeedbackTracer : Plain param must be a stream data."},
             Row{R"(<oscilloscope title="O" x="0" y="0" w="60" h="20"><multiple_params param="Scope"/>
                 <multiple_params param="Plain"/></oscilloscope>)",
                 "[Oscilloscope] Paremeter used for frequencies data is not a data."},
             Row{R"(<feedbacktracer title="F" param="Frequencies" x="0" y="0" w="60" h="20" feedback-data-type="int"/>)",
                 "F: feedback-data-type unknown: int"},
             Row{R"(<smartcomponent title="P" x="0" y="0" w="60" h="20"><resizablecornercomponent title="C" x="44" y="4"
                 w="16" h="16" min-height="300px"/></smartcomponent>)",
                 "Unknown character in expression 300px"},
         }) {
        SmartComponent scratch{"View Component"};
        TestBuilder local{parameters, &scratch};
        const std::string path = files.Write("bad.xml", std::string(R"(<rootnode><components x="0" y="0" w="800" h="400">)")
                                                            + row.xml + "</components></rootnode>");
        EXPECT_FALSE(local.BuildUI(path, "", false)) << row.xml;
        EXPECT_NE(local.GetLastError().find(row.text), std::string::npos) << local.GetLastError();
    }
    // A stream parameter without an address: unbound, the grid only; window size 1 and a width of
    // one pixel divide nothing by zero.
    ASSERT_TRUE(Build(R"(<spectrum title="U" param="Unbound" x="0" y="0" w="1" h="50" window-size-samples="1"/>
        <opengl_oscilloscope title="OU" x="0" y="60" w="1" h="50"><multiple_params param="Unbound"/>
        <multiple_params param="Frequencies"/></opengl_oscilloscope>)"))
        << builder.GetLastError();
    auto* spectrum = Find<Spectrum>("U");
    ASSERT_NE(spectrum, nullptr);
    EXPECT_FALSE(spectrum->IsBound());
    EXPECT_FALSE(spectrum->AnalyseStream());
    EXPECT_TRUE(spectrum->CurvePoints().empty());
    spectrum->GetAnalyser().Feed(std::vector<float>{0.5f, 0.25f});
    EXPECT_TRUE(std::isfinite(spectrum->GetAnalyser().BinDb(0)));
    auto* osc = Find<Oscilloscope>("OU");
    ASSERT_NE(osc, nullptr);
    osc->UpdateViewFromModel(1);
    EXPECT_FALSE(osc->IsBound());
    const auto wave = Sine(441.0, 44100.0, 2000);
    osc->Tick(wave.data(), wave.size());
    EXPECT_TRUE(Oscilloscope::GlowStrips(osc->GetDisplay(), 1.0f, 50.0f, 1.0f, 1.0f).empty());
    // A frequencies block shorter than the list copies only what it holds; all zeros keep the period.
    parameters.Find(2)->mData = std::vector<std::uint8_t>(4, 0);
    osc->UpdateViewFromModel(2);
    osc->RecomputePeriod();
    EXPECT_NEAR(osc->GetPeriod(), 0.02f, 1e-6);
}

} // namespace
