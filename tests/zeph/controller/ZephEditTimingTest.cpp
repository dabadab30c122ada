// A parameter change that reaches the plug-in just before a note is heard on that note, whether
// the host sends it with the note's own block or with the block before, or the editor makes it
// (the edit goes to the host, which sends it back with the note's block); on the first note after
// activation or on a later one, with the note's block starting on an engine block or inside one.
// The note is compared with the same note of an instance that had the value all along (given as
// its saved state before activation) and of one that never had it.

#include "support/SoundAnalysis.h"
#include "support/vst3/ProcessingRate.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

using ZephTest::kRate;
using ZephTest::kBlock;

using Changes = std::vector<std::pair<ParamID, double>>;

// What changes and how its effect is measured on the held part of a note.
struct Change
{
    const char* param;
    double value;
    double noteSeconds;  // held
    double measureFrom;  // seconds after the note-on
    double (*measure)(const std::vector<float>& held, const std::vector<float>& never);
    double tolerance;    // between the changed note and the one that had the value all along
    double effect;       // at least between the instances that had the value and that never had it
};

// Share of the energy between 50 Hz and 12 kHz that lies above 1 kHz, in dB.
double BrightnessDb(const std::vector<float>& held)
{
    const ZephTest::Sound::Spectrum density = ZephTest::Sound::WelchDensity(held, kRate, 4096);
    double high = 0.0, all = 0.0;
    for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
        all += density.power[k];
        if (k >= density.BinOf(1000.0))
            high += density.power[k];
    }
    return 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
}

// How far the note's spectrum lies from the note that never had the change: the mean absolute
// difference, in dB, of their power spectra (200 Hz to 6 kHz, bins within 50 dB of the strongest).
// The same note of two instances with the same history is the same to the bit; a chorus's delayed
// voices cut notches into the spectrum, wherever its sweep stands.
double SpectralDistanceDb(const std::vector<float>& held, const std::vector<float>& never)
{
    const ZephTest::Sound::Spectrum a = ZephTest::Sound::WelchDensity(held, kRate, 4096);
    const ZephTest::Sound::Spectrum b = ZephTest::Sound::WelchDensity(never, kRate, 4096);
    double peak = 0.0;
    for (std::size_t k = a.BinOf(200.0); k <= a.BinOf(6000.0); ++k)
        peak = std::max({peak, a.power[k], b.power[k]});
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = a.BinOf(200.0); k <= a.BinOf(6000.0); ++k) {
        if (std::max(a.power[k], b.power[k]) < peak * 1e-5)
            continue;
        sum += std::abs(10.0 * std::log10((a.power[k] + 1e-30) / (b.power[k] + 1e-30)));
        ++count;
    }
    return count > 0 ? sum / count : 0.0;
}

double Brightness(const std::vector<float>& held, const std::vector<float>&) { return BrightnessDb(held); }

const Change kCutoff{"Filter_Freq", 0.05, 0.5, 0.1, Brightness, 1.5, 8.0};
// "Chorus", the fourth of the ten effect types. On a later note the instance that had the chorus
// all along meets it with its sweep where the silence before the note left it (a resting chorus's
// sweep runs on, as a running one's does), the changed one with a sweep that starts from its
// reset: their notches may lie up to 4 dB apart.
const Change kChorus{"FX1_ModuleType", 3.0 / 9.0, 0.6, 0.1, SpectralDistanceDb, 4.0, 5.0};

enum class Route
{
    None,                 // never changed (or changed by the saved state)
    HostInTheNotesBlock,  // the host's change at frame 0 of the block whose frame 0 starts the note
    HostInTheBlockBefore, // the host's change at the last frame of the block before
    Editor,               // the editor's edit, which the host sends back with the note's block
};

// One instance as a host drives it: `silentBlocks` blocks, `notesBefore` notes (each held 0.3 s
// and faded for 1.5 s), then the measured note; every instance of a case plays the same blocks.
class TimingInstance
{
public:
    TimingInstance(const std::string& savedState = {})
    {
        controller = new ZephTest::BundleController();
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        if (!savedState.empty()) {
            std::string bytes = savedState;
            MemoryStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
            EXPECT_EQ(controller->setState(&stream), kResultOk);
            MemoryStream out;
            controller->getState(&out); // served once the state has been applied
        }
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
        EXPECT_EQ(controller->setActive(true), kResultOk);
        EXPECT_EQ(controller->setProcessing(true), kResultOk);
    }
    ~TimingInstance()
    {
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    static void OnMessageThread(const std::function<void()>& call)
    {
        ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
    }

    ParamID Id(const char* name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }

    // The saved state of an instance whose parameter has `value`.
    static std::string StateWith(const char* name, double value)
    {
        ZephTest::Vst3::HostContext host;
        auto* controller = new ZephTest::BundleController();
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index));
        EXPECT_EQ(controller->setParamNormalized(MakeParamId(0, index), value), kResultOk);
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultOk);
        controller->terminate();
        controller->release();
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }

    void Block(const Changes& changes, int32 offset, bool noteOn, bool noteOff, std::vector<float>* out)
    {
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        for (const auto& [id, value] : changes)
            data.inputChanges.Set(id, offset, value);
        if (noteOn)
            data.inputEvents.AddNoteOn(0, 45, 0.9f);
        if (noteOff)
            data.inputEvents.AddNoteOff(0, 45);
        ProcessData& record = data.Block(kBlock, false, kRate);
        record.inputParameterChanges = &data.inputChanges;
        EXPECT_EQ(controller->process(record), kResultOk);
        // A host in real time leaves the plug-in a block's time to make what a changed effect
        // type needs before the next block.
        if (!changes.empty()) {
            EXPECT_TRUE(controller->WaitForEngineMemory());
        }
        if (out != nullptr)
            for (int32 frame = 0; frame < kBlock; ++frame)
                out->push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
    }

    // Held for `seconds`, `changes` in its first block; answers the left channel from `from` s.
    std::vector<float> Note(double seconds, double from, double fade, const Changes& changes = {})
    {
        std::vector<float> held;
        const int heldBlocks = static_cast<int>(seconds * kRate / kBlock);
        const int fadeBlocks = static_cast<int>(fade * kRate / kBlock);
        for (int block = 0; block < heldBlocks + fadeBlocks; ++block) {
            const bool measured = block < heldBlocks && block * kBlock >= static_cast<int>(from * kRate);
            Block(block == 0 ? changes : Changes{}, 0, block == 0, block == heldBlocks, measured ? &held : nullptr);
        }
        return held;
    }

    std::vector<float> Play(const Change& change, Route route, int silentBlocks, int notesBefore)
    {
        const ParamID id = Id(change.param);
        for (int block = 0; block < silentBlocks; ++block) {
            const bool before = route == Route::HostInTheBlockBefore && notesBefore == 0 && block + 1 == silentBlocks;
            Block(before ? Changes{{id, change.value}} : Changes{}, kBlock - 1, false, false, nullptr);
        }
        for (int note = 0; note < notesBefore; ++note) {
            const bool last = note + 1 == notesBefore;
            const int heldBlocks = static_cast<int>(0.3 * kRate / kBlock);
            const int fadeBlocks = static_cast<int>(1.5 * kRate / kBlock);
            for (int block = 0; block < heldBlocks + fadeBlocks; ++block) {
                const bool before = route == Route::HostInTheBlockBefore && last && block + 1 == heldBlocks + fadeBlocks;
                Block(before ? Changes{{id, change.value}} : Changes{}, kBlock - 1, block == 0, block == heldBlocks,
                      nullptr);
            }
        }
        Changes changes;
        if (route == Route::HostInTheNotesBlock)
            changes = {{id, change.value}};
        if (route == Route::Editor) {
            OnMessageThread([&] {
                controller->BeginEdit(kFirstListenerOrigin, id);
                controller->SetParamValue(kFirstListenerOrigin, id, static_cast<float>(change.value));
                controller->EndEdit(kFirstListenerOrigin, id);
            });
            controller->getParamNormalized(id); // the host's next call takes the queued edit
            changes = handler.Take();
            EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const auto& c) { return c.first == id; }));
        }
        return Note(change.noteSeconds, change.measureFrom, 1.5, changes);
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    ZephTest::Vst3::ProcessDataBuilder data{kBlock};
};

struct TimingCase
{
    const char* name;
    const Change* change;
    Route route;
    int silentBlocks; // 1: the note's block starts 32 frames into an engine block of 48
    int notesBefore;
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class ZephEditTiming : public ::testing::TestWithParam<TimingCase>
{
protected:
    // The measure of the note in an instance that never had the value and in one that had it all
    // along, by change and block layout.
    struct Reference
    {
        std::vector<float> never; // the note of the instance that never had the value
        double neverMeasure = 0.0;
        double alongMeasure = 0.0;
    };
    static const Reference& References(const TimingCase& c)
    {
        static std::map<std::tuple<const Change*, int, int>, Reference> cache;
        const auto key = std::make_tuple(c.change, c.silentBlocks, c.notesBefore);
        if (const auto found = cache.find(key); found != cache.end())
            return found->second;
        Reference reference;
        {
            TimingInstance instance;
            reference.never = instance.Play(*c.change, Route::None, c.silentBlocks, c.notesBefore);
        }
        reference.neverMeasure = c.change->measure(reference.never, reference.never);
        {
            TimingInstance instance(TimingInstance::StateWith(c.change->param, c.change->value));
            reference.alongMeasure =
                c.change->measure(instance.Play(*c.change, Route::None, c.silentBlocks, c.notesBefore), reference.never);
        }
        return cache[key] = std::move(reference);
    }
};

TEST_P(ZephEditTiming, TheNoteRightAfterAChangeHearsIt)
{
    const TimingCase& c = GetParam();
    const Reference& reference = References(c);
    const double never = reference.neverMeasure;
    const double along = reference.alongMeasure;
    ASSERT_GT(std::abs(along - never), c.change->effect) << "the change is heard: never " << never << ", along " << along;
    TimingInstance instance;
    const double changed =
        c.change->measure(instance.Play(*c.change, c.route, c.silentBlocks, c.notesBefore), reference.never);
    EXPECT_NEAR(changed, along, c.change->tolerance)
        << "the note sounds as with the value all along (" << along << "), not as without it (" << never << ")";
}

const TimingCase kTimingCases[] = {
    {"CutoffHostInTheNotesBlockFirstBlock", &kCutoff, Route::HostInTheNotesBlock, 0, 0},
    {"CutoffHostInTheNotesBlockInsideAnEngineBlock", &kCutoff, Route::HostInTheNotesBlock, 1, 0},
    {"CutoffHostInTheBlockBeforeLaterNote", &kCutoff, Route::HostInTheBlockBefore, 0, 1},
    {"CutoffEditorLaterNote", &kCutoff, Route::Editor, 0, 1},
    {"ChorusHostInTheNotesBlockFirstBlock", &kChorus, Route::HostInTheNotesBlock, 0, 0},
    {"ChorusEditorLaterNote", &kChorus, Route::Editor, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(Routes, ZephEditTiming, ::testing::ValuesIn(kTimingCases),
                         [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

} // namespace
