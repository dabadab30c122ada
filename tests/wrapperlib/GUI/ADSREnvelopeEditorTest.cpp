// The envelope editors on the product screen, with the plug-in processing: dragging the
// amplitude envelope's attack and release handles writes the times the editor shows, the host
// passes them on, and the note the engine then plays rises and dies away in those times,
// measured on the render. The editors follow the host's automation of their parameters.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "engine/voice/env/FastPow2.h"
#include "jucekestovalib/src/widgets/editors/ADSREnvelope.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/UndoSystem.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::ADSREnvelope;
using Kestova::JuceKestovaLib::DraggablePoint;

using ScreenTest::BuildShownScreen;
using ScreenTest::CloseShownScreen;
using ScreenTest::OnMessageThread;
using ScreenTest::StartPlaying;

using ZephGuiTest::MouseEventOn;

// A press in the middle of the point, a drag by (dx, dy) in steps and the release there.
void DragEnvelopePoint(DraggablePoint& point, float dx, float dy, juce::ModifierKeys keys = {})
{
    const juce::Point<float> down(static_cast<float>(point.getWidth()) / 2.0f, static_cast<float>(point.getHeight()) / 2.0f);
    const juce::ModifierKeys held = keys.withFlags(juce::ModifierKeys::leftButtonModifier);
    point.mouseDown(MouseEventOn(point, down, down, held));
    for (int step = 1; step <= 4; ++step) {
        const juce::Point<float> at = down + juce::Point<float>(dx, dy) * (static_cast<float>(step) / 4.0f);
        point.mouseDrag(MouseEventOn(point, at, down, held));
    }
    point.mouseUp(MouseEventOn(point, down + juce::Point<float>(dx, dy), down, keys));
}

using ZephTest::kRate;
using ZephTest::kBlock;

constexpr int16 kNote = 69; // A4: one cycle is 109 samples

// The host's side of the edits, with the order of the gestures around them.
class GestureHandler : public ZephTest::EchoingHandler
{
public:
    Steinberg::tresult PLUGIN_API beginEdit(Vst::ParamID id) override
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override
    {
        {
            std::lock_guard lock(mMutex);
            if (mEvents.empty() || mEvents.back() != "edit " + std::to_string(id))
                mEvents.push_back("edit " + std::to_string(id));
        }
        return EchoingHandler::performEdit(id, value);
    }
    Steinberg::tresult PLUGIN_API endEdit(Vst::ParamID id) override
    {
        std::lock_guard lock(mMutex);
        mEvents.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    std::vector<std::string> TakeEvents()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mEvents, {});
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mEvents;
};

class ADSREnvelopeEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_TRUE(BuildShownScreen(*controller, handler, screen, [&] {
            amp = dynamic_cast<ADSREnvelope*>(screen->GetBuilder()->FindComponent("Env2 ADSR"));
            mod = dynamic_cast<ADSREnvelope*>(screen->GetBuilder()->FindComponent("Env1 ADSR"));
        }));
        ASSERT_NE(amp, nullptr) << "the amplitude envelope's panel holds its editor";
        ASSERT_NE(mod, nullptr) << "and the modulation envelope's";
        StartPlaying(*controller, kRate, kBlock);
    }
    void TearDown() override { CloseShownScreen(controller, screen); }

    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    // The plain value (seconds) the parameter's own mapping gives its normalized value.
    float Seconds(const std::string& name)
    {
        float plain = 0.0f;
        OnMessageThread([&] {
            const std::uint32_t id = Id(name);
            plain = controller->GetParamDescProxy().GetDescriptor(id).mValueMapping.NormalizedToValue(
                controller->GetParamFloat(id));
        });
        return plain;
    }

    // One plain tone: oscillator 1 alone, the filter open, no spread; full sustain, so that the
    // attack ends on the level the note keeps.
    void PlainTone()
    {
        Set("Osc_Level2", 0.0f);
        Set("Spread_Global_Amount", 0.0f);
        Set("Filter_Freq", 1.0f);
        Set("Env2_Sustain", 1.0f);
    }

    // Plays the note for `held` seconds and `tail` more after its release, the pending edits in
    // the first block; answers the left channel.
    std::vector<float> Play(double held, double tail)
    {
        std::vector<float> out;
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        const auto offFrame = static_cast<std::int64_t>(held * kRate);
        const auto frames = static_cast<std::int64_t>((held + tail) * kRate);
        for (std::int64_t start = 0; start < frames; start += kBlock) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (start == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, kNote, 1.0f);
            }
            if (offFrame >= start && offFrame < start + kBlock)
                data.inputEvents.AddNoteOff(static_cast<int32>(offFrame - start), kNote);
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }

    // Processes the note for `seconds`, the pending edits in the first block; after each block the
    // engine's reports reach the controller and `check` runs with the time played.
    void Follow(double seconds, const std::function<void(double)>& check)
    {
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        const auto blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, kNote, 1.0f);
            }
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            ASSERT_EQ(controller->process(record), kResultOk);
            OnMessageThread([&] { controller->DeliverEngineParamUpdates(); });
            check(static_cast<double>((block + 1) * kBlock) / kRate);
        }
    }

    // The level of the note at every sample: the RMS over ten cycles centred on it (a whole
    // number of cycles, so that the waveform's own ripple averages out).
    static std::vector<float> Level(const std::vector<float>& x)
    {
        const std::size_t half = static_cast<std::size_t>(std::lround(5.0 * kRate / 440.0));
        std::vector<double> sums(x.size() + 1, 0.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            sums[i + 1] = sums[i] + static_cast<double>(x[i]) * x[i];
        std::vector<float> level(x.size(), 0.0f);
        for (std::size_t i = 0; i < x.size(); ++i) {
            const std::size_t from = i >= half ? i - half : 0;
            const std::size_t to = std::min(x.size(), i + half);
            level[i] = static_cast<float>(std::sqrt((sums[to] - sums[from]) / static_cast<double>(to - from)));
        }
        return level;
    }
    // Seconds from `from` until the level first rises to (or falls to) `threshold`.
    static double Crossing(const std::vector<float>& level, std::size_t from, float threshold, bool rising)
    {
        for (std::size_t i = from; i < level.size(); ++i) {
            if (rising ? level[i] >= threshold : level[i] <= threshold)
                return static_cast<double>(i - from) / kRate;
        }
        return -1.0;
    }

    ZephTest::Vst3::HostContext host;
    GestureHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    ADSREnvelope* amp = nullptr;
    ADSREnvelope* mod = nullptr;
};

// The horizontal axis of a segment is its parameter's travel: a segment of length L at value 1.
TEST_F(ADSREnvelopeEditor, ItsPointsFollowTheHostsAutomation)
{
    struct Case
    {
        const char* parameter;
        float value;
        int point;
        bool horizontal;
    };
    const Case cases[] = {
        {"Env2_Attack", 0.25f, 2, true},  {"Env2_Attack", 0.9f, 2, true}, {"Env2_Decay", 0.5f, 3, true},
        {"Env2_Release", 0.75f, 4, true}, {"Env2_Sustain", 0.4f, 3, false}, {"Env1_Attack", 0.6f, 2, true},
    };
    for (const Case& c : cases) {
        Set(c.parameter, c.value);
        ADSREnvelope* editor = std::string(c.parameter).rfind("Env1", 0) == 0 ? mod : amp;
        OnMessageThread([&] {
            const float l = editor->SegmentLength();
            if (c.horizontal) {
                // The release follows the sustain plateau.
                const float plateau = c.point == 4 ? editor->GetSustainWidth() : 0.0f;
                const int length = editor->Centre(c.point).x - editor->Centre(c.point - 1).x;
                EXPECT_NEAR(static_cast<float>(length) - plateau, c.value * l, 1.0) << c.parameter << " at " << c.value;
            } else {
                const float bottom = editor->CurveBottom();
                EXPECT_NEAR(editor->Centre(c.point).y, bottom - c.value * (bottom - editor->CurveTop()), 1.0)
                    << c.parameter;
            }
        });
    }
}

TEST_F(ADSREnvelopeEditor, DraggingTheAttackAndReleaseHandlesGivesTheEngineTheTimesTheParametersSay)
{
    PlainTone();
    // Where the handles start (normalized times) and how far they are dragged (in segment lengths).
    struct Case
    {
        const char* name;
        float attackStart;
        float attackDrag;
        float releaseStart;
        float releaseDrag;
    };
    const Case cases[] = {
        {"to the right, to longer times", 0.3f, 0.25f, 0.3f, 0.2f},
        {"to the left, to shorter times", 0.7f, -0.2f, 0.75f, -0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("Env2_Attack", c.attackStart);
        Set("Env2_Release", c.releaseStart);
        float attackValue = 0.0f;
        float releaseValue = 0.0f;
        OnMessageThread([&] {
            const float l = amp->SegmentLength();
            DragEnvelopePoint(amp->GetPoint(2), c.attackDrag * l, 0.0f);
            attackValue = static_cast<float>(amp->Centre(2).x - amp->Centre(1).x) / l;
            DragEnvelopePoint(amp->GetPoint(4), c.releaseDrag * l, 0.0f);
            releaseValue = (static_cast<float>(amp->Centre(4).x - amp->Centre(3).x) - amp->GetSustainWidth()) / l;
        });
        EXPECT_NEAR(Value("Env2_Attack"), attackValue, 0.01f) << "the attack handle wrote the time it shows";
        EXPECT_NEAR(Value("Env2_Release"), releaseValue, 0.01f) << "the release handle too";
        EXPECT_NEAR(Value("Env2_Attack"), c.attackStart + c.attackDrag, 0.02f) << "the handle moved with the mouse";
        EXPECT_NEAR(Value("Env2_Release"), c.releaseStart + c.releaseDrag, 0.02f);
        const double attack = Seconds("Env2_Attack");
        const double release = Seconds("Env2_Release");
        ASSERT_GT(attack, 0.2);
        ASSERT_GT(release, 0.2);

        const double held = attack + 0.5;
        const std::vector<float> level = Level(Play(held, release + 0.5));
        const auto offFrame = static_cast<std::size_t>(held * kRate);
        // The level the attack ends on: the note's level on the plateau before the release.
        const float top = level[static_cast<std::size_t>((attack + 0.25) * kRate)];
        ASSERT_GT(top, 0.01f) << "the note sounds";
        // The engine's segments follow their shapes over their times: at phase p of the attack the
        // note is at shape(p) of its level, at phase p of the release at 1 - shape(p).
        for (const float phase : {0.5f, 0.9f}) {
            const float rise = (std::exp2(Kestova::dsp::kAttackShape.k * phase) - 1.0f) * Kestova::dsp::kAttackShape.nk;
            const double measured = Crossing(level, 0, rise * top, true) / phase;
            EXPECT_NEAR(measured / attack, 1.0, 0.03)
                << "attack: the render reaches " << rise << " of its level after " << measured * phase << " s, the parameter says "
                << attack << " s";
            const float fall = (std::exp2(Kestova::dsp::kReleaseShape.k * phase) - 1.0f) * Kestova::dsp::kReleaseShape.nk;
            const double releaseMeasured = Crossing(level, offFrame, (1.0f - fall) * top, false) / phase;
            std::printf("phase %.1f: attack %.4f s measured, %.4f s the parameter; release %.4f s measured, %.4f s\n",
                        static_cast<double>(phase), measured, attack, releaseMeasured, release);
            EXPECT_NEAR(releaseMeasured / release, 1.0, 0.03)
                << "release: the render falls to " << 1.0f - fall << " of its level after " << releaseMeasured * phase
                << " s, the parameter says " << release << " s";
        }
    }
}

// A drag is one edit for the host: its writes come between a begin and an end of each parameter
// the handle may write.
TEST_F(ADSREnvelopeEditor, ADragIsOneEditForTheHost)
{
    Set("Env2_Attack", 0.3f);
    Set("Env2_Sustain", 0.5f);
    controller->getParamNormalized(0);
    handler.TakeEvents();
    OnMessageThread([&] { DragEnvelopePoint(amp->GetPoint(3), 20.0f, -30.0f); });
    // As the fixture's renders do: the controller hands its pending edits to the host.
    controller->getParamNormalized(0);
    const std::vector<std::string> events = handler.TakeEvents();
    const std::string decay = std::to_string(Id("Env2_Decay"));
    const std::string sustain = std::to_string(Id("Env2_Sustain"));
    const auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    const auto missing = static_cast<std::ptrdiff_t>(events.size());
    for (const std::string& id : {decay, sustain}) {
        ASSERT_NE(at("begin " + id), missing) << id;
        ASSERT_NE(at("edit " + id), missing) << id;
        ASSERT_NE(at("end " + id), missing) << id;
        EXPECT_LT(at("begin " + id), at("edit " + id));
        EXPECT_LT(at("edit " + id), at("end " + id));
        EXPECT_EQ(std::count(events.begin(), events.end(), "begin " + id), 1) << "one gesture for the four drag steps";
        EXPECT_EQ(std::count(events.begin(), events.end(), "end " + id), 1);
    }
    EXPECT_GT(Value("Env2_Sustain"), 0.5f) << "dragged up: a higher sustain";
}

// Undo takes a whole drag back.
TEST_F(ADSREnvelopeEditor, OneUndoTakesADragBack)
{
    // The history's clock, moved by hand: edits further apart than its merge window are steps.
    std::int64_t now = 0;
    auto* undo = dynamic_cast<Kestova::WrapperLib::UndoSystem*>(controller->Presets().GetUndoSystem());
    ASSERT_NE(undo, nullptr);
    OnMessageThread([&] { undo->SetClock([&now] { return now; }); });
    Set("Env2_Release", 0.3f);
    now += 1'000'000'000;
    std::int32_t before = 0;
    std::int32_t after = 0;
    OnMessageThread([&] {
        before = undo->GetSize();
        DragEnvelopePoint(amp->GetPoint(4), 40.0f, 0.0f);
        after = undo->GetSize();
    });
    EXPECT_GT(Value("Env2_Release"), 0.35f);
    EXPECT_EQ(after, before + 1) << "the four drag steps are one step";
    now += 1'000'000'000;
    OnMessageThread([&] { undo->Undo(); });
    EXPECT_NEAR(Value("Env2_Release"), 0.3f, 1e-6f) << "one undo: the release before the drag";
    OnMessageThread([&] {
        EXPECT_NEAR(static_cast<float>(amp->Centre(4).x - amp->Centre(3).x) - amp->GetSustainWidth(),
                    0.3f * amp->SegmentLength(), 1.0f)
            << "and the handle is back";
        // The hand-moved clock ends with this test; the history outlives it until the teardown.
        undo->SetClock([] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        });
    });
}

// The engine reports where the modulation envelope runs: the dot rides along the attack, then
// sits on the sustain plateau.
TEST_F(ADSREnvelopeEditor, TheModEnvelopesDotFollowsTheEngine)
{
    PlainTone();
    Set("Env1_Attack", 0.55f);
    Set("Env1_Decay", 0.2f);
    Set("Env1_Sustain", 0.5f);
    const double attack = Seconds("Env1_Attack");
    ASSERT_GT(attack, 0.2);
    std::vector<float> attackX;
    bool sustained = false;
    Follow(attack + 0.6, [&](double t) {
        OnMessageThread([&] {
            const int phase = static_cast<int>(mod->GetRoleOffset(ADSREnvelope::kFeedbackPhase));
            const auto marker = mod->PhaseMarkerCentre();
            if (t > 0.1 && t < 0.8 * attack) {
                EXPECT_EQ(phase, 2) << "attack (counted after the delay phase) at " << t << " s";
                if (marker) {
                    attackX.push_back(marker->x);
                    EXPECT_LE(marker->x, static_cast<float>(mod->Centre(2).x) + 0.5f) << "within the attack";
                }
            }
            if (t > attack + 0.4 && phase == 4)
                sustained = marker.has_value() && std::fabs(marker->y - static_cast<float>(mod->Centre(3).y)) < 1.0f;
        });
    });
    ASSERT_GE(attackX.size(), 2u) << "the dot shows during the attack";
    EXPECT_GT(attackX.back(), attackX.front()) << "and moves along it";
    EXPECT_TRUE(sustained) << "then sits on the sustain level";
}

// The window size a user keeps between sessions: an editor opened at 50 % and then shown at
// 100 % places its points for the larger size.
TEST_F(ADSREnvelopeEditor, PlacesItsPointsAtEveryWindowSize)
{
    Set("Env2_Attack", 0.5f);
    Set("Env2_Decay", 0.5f);
    const auto expectPlaced = [&](const char* when) {
        OnMessageThread([&] {
            const float l = amp->SegmentLength();
            EXPECT_NEAR(amp->Centre(2).x - amp->Centre(1).x, 0.5f * l, 1.5f) << when;
            EXPECT_NEAR(amp->Centre(3).x - amp->Centre(2).x, 0.5f * l, 1.5f) << when;
            EXPECT_LE(amp->GetPoint(2).getHeight(), amp->getHeight() / 3) << when << ": points in proportion";
        });
    };
    expectPlaced("at 100 %");
    Set("GUI Size", 0.0f);
    expectPlaced("at 50 %");
    // A new editor opens at the size kept, 50 %, then the user goes back to 100 %.
    OnMessageThread([&] {
        controller->SetGUIVisible(false);
        screen.reset();
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        ASSERT_TRUE(screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), controller->GetGuiPath(), 0));
        controller->SetGUIVisible(true);
        amp = dynamic_cast<ADSREnvelope*>(screen->GetBuilder()->FindComponent("Env2 ADSR"));
    });
    ASSERT_NE(amp, nullptr);
    int small = 0;
    OnMessageThread([&] { small = amp->getHeight(); });
    expectPlaced("opened at 50 %");
    Set("GUI Size", 1.0f);
    OnMessageThread([&] { EXPECT_GT(amp->getHeight(), small) << "the editor grew"; });
    expectPlaced("opened at 50 %, shown at 100 %");
    mod = nullptr;
}

// At the ends of their travel (attack 0, sustain 0 and 1, the longest decay and release) every
// handle's dot, hovered and outlined, lies inside the editor, at the default size and at 50 %.
TEST_F(ADSREnvelopeEditor, TheHandlesDrawWholeAtTheEndsOfTheirTravel)
{
    const auto expectWhole = [&](const char* when) {
        for (ADSREnvelope* editor : {amp, mod}) {
            OnMessageThread([&] {
                for (int i = 2; i <= 4; ++i) {
                    const DraggablePoint& point = editor->GetPoint(i);
                    const float scale = static_cast<float>(point.getHeight()) / DraggablePoint::kReferenceSize;
                    const float r = scale * (DraggablePoint::kHoverDiameter * 0.5f + 1.0f);
                    const juce::Point<float> c = editor->Centre(i).toFloat();
                    const juce::Rectangle<float> dot(c.x - r, c.y - r, 2.0f * r, 2.0f * r);
                    EXPECT_TRUE(editor->getLocalBounds().toFloat().expanded(0.5f).contains(dot))
                        << when << ", " << editor->getName() << " point " << i << ": " << dot.toString() << " in "
                        << editor->getLocalBounds().toString();
                }
            });
        }
    };
    for (const char* env : {"Env1", "Env2"}) {
        Set(std::string(env) + "_Attack", 0.0f);
        Set(std::string(env) + "_Decay", 1.0f);
        Set(std::string(env) + "_Release", 1.0f);
        Set(std::string(env) + "_Sustain", 1.0f);
    }
    expectWhole("sustain 1");
    for (const char* env : {"Env1", "Env2"})
        Set(std::string(env) + "_Sustain", 0.0f);
    expectWhole("sustain 0");
    Set("GUI Size", 0.0f);
    expectWhole("sustain 0 at 50 %");
    Set("GUI Size", 1.0f);
}

// With Shift the decay point moves only the boundary between the decay and the release: the
// release point stays where it was, the decay takes what the release gives up.
TEST_F(ADSREnvelopeEditor, ShiftMovesOnlyTheBoundary)
{
    Set("Env2_Decay", 0.2f);
    Set("Env2_Release", 0.6f);
    int releaseX = 0;
    int releaseAfter = 0;
    float l = 0.0f;
    float sustainWidth = 0.0f;
    OnMessageThread([&] {
        releaseX = amp->Centre(4).x;
        l = amp->SegmentLength();
        sustainWidth = amp->GetSustainWidth();
        DragEnvelopePoint(amp->GetPoint(3), 0.2f * l, 0.0f, juce::ModifierKeys::shiftModifier);
        releaseAfter = amp->Centre(4).x;
    });
    EXPECT_NEAR(releaseAfter, releaseX, 1) << "the release point stayed";
    EXPECT_NEAR(Value("Env2_Decay"), 0.4f, 0.02f);
    EXPECT_NEAR(Value("Env2_Release"), 0.4f, 0.02f) << "the release lost what the decay gained";
    // After the parameters come back (any refresh), the release point is still there.
    Set("Env2_Sustain", 0.3f);
    OnMessageThread([&] { EXPECT_NEAR(amp->Centre(4).x, releaseX, 1) << "the plateau kept its width"; });
    EXPECT_GT(sustainWidth, 0.0f);
}

// As the screen draws it: the curve in the panel's accent over the editor's dark ground, and
// nothing drawn right of the release.
TEST_F(ADSREnvelopeEditor, TheScreenDrawsTheEnvelope)
{
    Set("Env2_Attack", 0.5f);
    Set("Env2_Release", 0.2f);
    OnMessageThread([&] {
        const juce::Point<int> start = amp->Centre(1);
        const juce::Point<int> peak = amp->Centre(2);
        const juce::Point<int> middle = (start + peak) / 2;
        const int right = amp->Centre(4).x + (amp->getWidth() - amp->Centre(4).x) / 2;
        for (auto* point : {&amp->GetPoint(2), &amp->GetPoint(3), &amp->GetPoint(4)})
            point->setVisible(false);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*amp),
                                             {{"on the attack line", middle.x, middle.y, juce::Colour(0xFF3FD0C8u), 12},
                                              {"right of the release", right, amp->getHeight() / 3,
                                               juce::Colour(0xFF14171Bu), 0}},
                                             "amp-envelope"));
        amp->SetStatus(3);
    });
}

} // namespace
