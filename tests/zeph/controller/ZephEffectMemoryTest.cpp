// An effect slot's memory as a host meets it: an effect type automated mid-play allocates nothing
// on the audio thread and sounds at the latest from the first block after the plug-in made its
// delay memory (a host playing in real time gives it that block's time), an offline render hears
// it in its own block, an edit from the editor sounds in the block that brings it, and a state
// restored while playing sounds exactly as the same patch given before activation.

#include "engine/support/CountingAllocatorHooks.inl"

#include "LyingHostLists.h"
#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <public.sdk/source/common/memorystream.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512; // 3 blocks: 32 engine blocks of 48 frames
constexpr double kChorus = 3.0 / 9.0, kDelay = 2.0 / 9.0, kReverb = 1.0 / 9.0;

using Changes = std::vector<std::pair<const char*, double>>;
using Block = std::vector<float>;

class Player
{
public:
    explicit Player(const Changes& stored = {}, int32 mode = kRealtime, const std::string& preset = {})
    {
        controller = new ZephTest::BundleController();
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] { controller->setComponentHandler(&handler); });
        if (!stored.empty())
            Restore(stored);
        if (!preset.empty())
            LoadPreset(preset);
        ProcessSetup setup{mode, kSample32, kBlock, kRate};
        offline = mode == kOffline;
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
        EXPECT_EQ(controller->setActive(true), kResultOk);
        EXPECT_EQ(controller->setProcessing(true), kResultOk);
    }
    ~Player()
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

    // The state of a default instance with these values, applied through setState (the host's
    // restore, also while the audio runs).
    void Restore(const Changes& values)
    {
        std::string bytes = StateWith(values);
        MemoryStream stream(bytes.data(), static_cast<TSize>(bytes.size()));
        EXPECT_EQ(controller->setState(&stream), kResultOk);
        MemoryStream out;
        controller->getState(&out); // served once the state has been applied
    }

    // A factory preset, loaded as the browser loads it.
    void LoadPreset(const std::string& name)
    {
        int loaded = -1;
        OnMessageThread([&] { loaded = controller->Presets().LoadPresetFromFile("Zeph V/Factory/Essentials/" + name); });
        EXPECT_EQ(loaded, Kestova::JuceKestovaLib::PresetLoader::kPrepared) << name;
    }

    static std::string StateWith(const Changes& values)
    {
        ZephTest::Vst3::HostContext host;
        auto* made = new ZephTest::BundleController();
        EXPECT_EQ(made->initialize(&host), kResultOk);
        for (const auto& [name, value] : values) {
            std::uint32_t index = 0;
            EXPECT_TRUE(made->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
            EXPECT_EQ(made->setParamNormalized(MakeParamId(0, index), value), kResultOk);
        }
        MemoryStream stream;
        EXPECT_EQ(made->getState(&stream), kResultOk);
        made->terminate();
        made->release();
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }

    // One host block with the host's changes at frame 0 and a note-on of A2 or a note-off;
    // answers the left channel. `allocations` receives the heap allocations inside process.
    Block Play(const Changes& changes = {}, int note = 0, std::size_t* allocations = nullptr)
    {
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        for (const auto& [name, value] : changes)
            data.inputChanges.Set(Id(name), 0, value);
        if (note > 0)
            data.inputEvents.AddNoteOn(0, 45, 0.9f);
        if (note < 0)
            data.inputEvents.AddNoteOff(0, 45);
        ProcessData& record = data.Block(kBlock, false, kRate);
        record.inputParameterChanges = &data.inputChanges;
        if (offline)
            record.processMode = kOffline;
        {
            ZephTest::ScopedAllocationCounter counter;
            EXPECT_EQ(controller->process(record), kResultOk);
            if (allocations != nullptr)
                *allocations += counter.Count();
        }
        Block left(static_cast<std::size_t>(kBlock));
        for (int32 frame = 0; frame < kBlock; ++frame)
            left[static_cast<std::size_t>(frame)] = data.OutputSample(0, 0, static_cast<std::size_t>(frame));
        return left;
    }

    // A phrase: a note held for 30 blocks, released, 30 blocks of tail.
    std::vector<Block> Phrase()
    {
        std::vector<Block> blocks;
        for (int b = 0; b < 60; ++b)
            blocks.push_back(Play({}, b == 0 ? 1 : b == 30 ? -1 : 0));
        return blocks;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    ZephTest::Vst3::ProcessDataBuilder data{kBlock};
    bool offline = false;
};

bool Same(const Block& a, const Block& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

double Energy(const Block& block)
{
    double sum = 0.0;
    for (const float v : block)
        sum += static_cast<double>(v) * v;
    return sum;
}

TEST(ZephEffectMemory, AnEffectTypeAutomatedMidPlayAllocatesNothingAndSoundsFromTheNextBlock)
{
    for (const double type : {kChorus, kDelay, kReverb}) {
        Player switched, plain;
        std::size_t allocations = 0;
        for (int b = 0; b < 10; ++b) {
            const Block a = switched.Play({}, b == 0 ? 1 : 0, &allocations);
            ASSERT_TRUE(Same(a, plain.Play({}, b == 0 ? 1 : 0))) << "the instances play alike, block " << b;
        }
        ASSERT_GT(Energy(plain.Play()), 0.0) << "the note sounds";
        switched.Play({}, 0, &allocations);

        // The host automates FX 1's type (the delay at its shortest time, so that it is heard at
        // once). Until the preparation thread, woken before the engine block that takes the
        // change, has made the effect's memory, the slot passes its input through; the host then
        // goes on with its block without waiting.
        switched.Play({{"FX1_ModuleType", type}, {"FX1_Delay_DelayTimeMs", 0.0}}, 0, &allocations);
        plain.Play();
        EXPECT_TRUE(switched.controller->WaitForEngineMemory()) << "the plug-in made the effect's memory";
        const Block next = switched.Play({}, 0, &allocations);
        EXPECT_FALSE(Same(next, plain.Play())) << "type " << type << " sounds from the next block";
        for (int b = 0; b < 20; ++b)
            switched.Play({}, b == 10 ? -1 : 0, &allocations);
        EXPECT_EQ(allocations, 0u) << "heap allocations on the audio thread, type " << type;
    }
}

// A host's offline render waits for the memory: the automated effect is heard from its own block.
TEST(ZephEffectMemory, AnOfflineRenderHearsAnAutomatedTypeFromItsOwnBlock)
{
    for (const double type : {kChorus, kReverb}) {
        Player switched({}, kOffline), plain({}, kOffline);
        for (int b = 0; b < 6; ++b)
            ASSERT_TRUE(Same(switched.Play({}, b == 0 ? 1 : 0), plain.Play({}, b == 0 ? 1 : 0)));
        const Block atSwitch = switched.Play({{"FX1_ModuleType", type}});
        EXPECT_FALSE(Same(atSwitch, plain.Play())) << "type " << type << " is heard in the switch block";
    }
}

// An edit from the editor reaches the engine's preparation before the host sends it back with a
// block: the effects sound from that very block (as they did before the slots held memory on
// demand), with nothing allocated on the audio thread.
TEST(ZephEffectMemory, AnEditorEditOfTheTypeSoundsFromItsOwnBlock)
{
    Player edited;
    Player plain;
    for (int b = 0; b < 3; ++b) {
        edited.Play();
        plain.Play();
    }
    Player::OnMessageThread([&] {
        for (const auto& [name, value] : Changes{{"FX1_ModuleType", kDelay}, {"FX2_ModuleType", kReverb}}) {
            const ParamID id = edited.Id(name);
            edited.controller->BeginEdit(kFirstListenerOrigin, id);
            edited.controller->SetParamValue(kFirstListenerOrigin, id, static_cast<float>(value));
            edited.controller->EndEdit(kFirstListenerOrigin, id);
        }
    });
    edited.controller->getParamNormalized(0); // the host's next call takes the queued edits
    const auto taken = edited.handler.Take();
    ASSERT_FALSE(taken.empty());

    std::size_t allocations = 0;
    for (int b = 0; b < 60; ++b) {
        edited.data.inputChanges.Clear();
        if (b == 0) {
            for (const auto& [id, value] : taken)
                edited.data.inputChanges.Set(id, 0, value);
        }
        edited.data.inputEvents.Clear();
        if (b == 0)
            edited.data.inputEvents.AddNoteOn(0, 45, 0.9f);
        if (b == 30)
            edited.data.inputEvents.AddNoteOff(0, 45);
        ProcessData& record = edited.data.Block(kBlock, false, kRate);
        record.inputParameterChanges = &edited.data.inputChanges;
        {
            ZephTest::ScopedAllocationCounter counter;
            ASSERT_EQ(edited.controller->process(record), kResultOk);
            allocations += counter.Count();
        }
        Block left(static_cast<std::size_t>(kBlock));
        for (int32 frame = 0; frame < kBlock; ++frame)
            left[static_cast<std::size_t>(frame)] = edited.data.OutputSample(0, 0, static_cast<std::size_t>(frame));
        const Block without = plain.Play({}, b == 0 ? 1 : b == 30 ? -1 : 0);
        if (b == 0) {
            EXPECT_FALSE(Same(left, without)) << "the reverb sounds in the edit's block";
        }
    }
    EXPECT_EQ(allocations, 0u);
}

// The host restores a state with other effects while the plug-in plays another one: what follows
// is bit for bit what an instance given that state before activation plays.
TEST(ZephEffectMemory, AStateRestoredWhilePlayingSoundsAsTheSamePatchLoadedFresh)
{
    const Changes patch{{"FX1_ModuleType", kDelay}, {"FX2_ModuleType", kReverb}, {"FX3_ModuleType", kChorus}};
    Player fresh(patch);
    Player restored;
    // Three blocks (a whole number of engine blocks) with the chorus in FX 1 and a note.
    restored.Play({{"FX1_ModuleType", kChorus}}, 1);
    ASSERT_TRUE(restored.controller->WaitForEngineMemory());
    restored.Play({}, -1);
    restored.Play();
    restored.Restore(patch);

    const std::vector<Block> expected = fresh.Phrase();
    const std::vector<Block> played = restored.Phrase();
    ASSERT_EQ(played.size(), expected.size());
    double energy = 0.0;
    for (std::size_t b = 0; b < played.size(); ++b) {
        EXPECT_TRUE(Same(played[b], expected[b])) << "block " << b;
        energy += Energy(expected[b]);
    }
    EXPECT_GT(energy, 0.0);
}

// A factory preset with a chorus and a reverb loaded while the plug-in plays a delay: what
// follows is bit for bit what an instance that loaded it before activation plays.
TEST(ZephEffectMemory, APresetLoadedWhilePlayingSoundsAsTheSamePresetLoadedFresh)
{
    const std::string preset = "Warm Strings"; // FX 1 chorus, FX 2 plate reverb
    Player fresh({}, kRealtime, preset);
    Player loaded;
    loaded.Play({{"FX1_ModuleType", kDelay}, {"FX2_ModuleType", kChorus}}, 1);
    ASSERT_TRUE(loaded.controller->WaitForEngineMemory());
    loaded.Play({}, -1);
    loaded.Play();
    loaded.LoadPreset(preset);

    const std::vector<Block> expected = fresh.Phrase();
    const std::vector<Block> played = loaded.Phrase();
    double energy = 0.0;
    for (std::size_t b = 0; b < played.size(); ++b) {
        EXPECT_TRUE(Same(played[b], expected[b])) << "block " << b;
        energy += Energy(expected[b]);
    }
    EXPECT_GT(energy, 0.0);
}

// Event and parameter lists whose counts lie (INT32_MAX, negative, failing getters) cost the
// audio thread no allocation either: the clamped loops read them in place.
TEST(ZephAudioAllocations, ListsWhoseCountsLieAllocateNothingInProcess)
{
    Player player;
    player.Play({}, 45);
    player.Play();
    for (const bool fails : {false, true})
        for (const int32 count : {INT32_MAX, -1, 2048}) {
            ZephTest::LyingEventList events(count, fails);
            ZephTest::LyingParameterChanges changes(count, count, fails, 0);
            ProcessData& record = player.data.Block(kBlock, false, kRate);
            record.inputEvents = &events;
            record.inputParameterChanges = &changes;
            std::size_t allocations = 0;
            {
                ZephTest::ScopedAllocationCounter counter;
                EXPECT_EQ(player.controller->process(record), kResultOk);
                allocations = counter.Count();
            }
            EXPECT_EQ(allocations, 0u) << "count " << count << (fails ? ", failing getters" : "");
            if (count > 0) {
                EXPECT_GT(events.calls, 0) << "the events were read";
                EXPECT_GT(changes.calls, 0) << "the parameter changes were read";
            }
        }
}

} // namespace
