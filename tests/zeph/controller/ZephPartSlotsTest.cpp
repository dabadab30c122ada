// The part slots of the product controller on the bundle's description and engine: a second
// instance of the instrument preloaded into part 1 gets parameters and an engine of its own and
// plays layered with slot 0; emptying the part deletes that engine, returns its memory and leaves
// exactly slot 0's sound; the same instrument again only sets the part's switch. And the small
// services: a host parameter's description, the parameter names file.

#include "support/MessageThreadCall.h"
#include "support/vst3/ProcessingRate.h"
#include "basictools/log/Log.h"
#include "support/LogCapture.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "jucekestovalib/src/Preset/PresetMultiLoader.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/SlotPartsLoaderHost.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtimes count their heap (GCC ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <thread>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using ZephTest::BundleController;
using ZephTest::EchoingHandler;
using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::PresetDataId;
namespace fs = std::filesystem;

using ZephTest::kRate;
using ZephTest::kBlock;

constexpr std::int32_t kZeph = 51;
constexpr double kA4 = 440.0;
constexpr double kFifth = 659.2551138257398;

using ZephTest::OnMessageThread;

std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator stands in for malloc's, whose counters then stay at zero.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

class ZephParts : public ::testing::Test
{
protected:
    void SetUp() override { controller = Make(); }
    void TearDown() override
    {
        for (BundleController* made : made)
        {
            made->setProcessing(false);
            made->setActive(false);
            OnMessageThread([&] { made->setComponentHandler(nullptr); });
            made->terminate();
            made->release();
        }
    }
    BundleController* Make()
    {
        auto* instance = new BundleController();
        made.push_back(instance);
        EXPECT_EQ(instance->initialize(&host), kResultOk);
        OnMessageThread([&] { instance->setComponentHandler(&handler); });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        EXPECT_EQ(instance->setupProcessing(setup), kResultOk);
        EXPECT_EQ(instance->setActive(true), kResultOk);
        EXPECT_EQ(instance->setProcessing(true), kResultOk);
        return instance;
    }

    PlugInsManager& Engines() { return *controller->GetProcessing()->GetPlugInsManager(); }

    void Preload(std::int32_t slot, std::int32_t kind)
    {
        OnMessageThread([&] { controller->PreloadEngine(slot, kind); });
    }
    float Param(std::int32_t slot, const std::string& name)
    {
        float value = -1.0f;
        OnMessageThread([&] {
            std::uint32_t index = 0;
            if (controller->GetParamDescProxy().GetParamIndexFromName(slot, name, index))
                value = controller->GetParamFloat(MakeParamId(slot, index));
        });
        return value;
    }
    void SetParam(std::int32_t slot, const std::string& name, float value)
    {
        OnMessageThread([&] {
            std::uint32_t index = 0;
            ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(slot, name, index)) << name;
            controller->SetParamValue(2, MakeParamId(slot, index), Kestova::WrapperLib::ParamValue(value));
        });
    }

    // A held A4 of 0.8 s and its release; the left channel.
    std::vector<float> PlayA4() { return PlayA4(*controller); }
    static std::vector<float> PlayA4(BundleController& player)
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> out;
        const int held = static_cast<int>(0.8 * kRate / kBlock);
        for (int block = 0; block < held + static_cast<int>(2.5 * kRate / kBlock); ++block) {
            data.inputEvents.Clear();
            if (block == 0)
                data.inputEvents.AddNoteOn(0, 69, 0.8f);
            if (block == held)
                data.inputEvents.AddNoteOff(0, 69);
            EXPECT_EQ(player.process(data.Block(kBlock, true, kRate)), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }
    static std::pair<double, double> Partials(const std::vector<float>& take)
    {
        using namespace ZephTest::Sound;
        const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.5 * kRate));
        const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
        const auto offset = static_cast<std::size_t>(0.2 * kRate);
        return {DtftMagnitude(take, window, offset, kA4, kRate), DtftMagnitude(take, window, offset, kFifth, kRate)};
    }

    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    std::vector<BundleController*> made;
};

TEST_F(ZephParts, APreloadedPartPlaysLayeredAndEmptyingItDeletesItsEngine)
{
    const std::vector<float> alone = PlayA4();
    const auto [aloneA4, aloneFifth] = Partials(alone);
    ASSERT_GT(aloneA4, 0.0);
    EXPECT_LT(aloneFifth, 0.01 * aloneA4);
    ASSERT_EQ(Engines().GetHandler(1), nullptr);
    ASSERT_EQ(Engines().GetEngineCount(), 1);

    // A part made and emptied gives back what it took (engine, parameters, queues' streams);
    // a second round takes and gives back the same. The first round may keep what is made once
    // on first use, a fixed amount that does not grow with the part (its parameter objects live
    // in a mapped block and share their texts, so the part's own heap is small).
    // (about 129 KiB today: the description's shared tables, the macro model's families, the editor's
    // shortcut and screen tables.)
    constexpr std::size_t kFirstUseBytes = 192u << 10;
    for (int round = 0; round < 2; ++round)
    {
        const std::size_t heapBefore = HeapInUse();
        Preload(1, kZeph);
        const std::size_t heapWithPart = HeapInUse();
        Preload(1, 0);
        const std::size_t heapAfter = HeapInUse();
        ASSERT_GT(heapWithPart, heapBefore + 1000000) << "a part's engine and parameters take memory";
        const std::size_t allowed = round == 0 ? std::max((heapWithPart - heapBefore) / 20, kFirstUseBytes)
                                               : (heapWithPart - heapBefore) / 200;
        EXPECT_LT(heapAfter, heapBefore + allowed)
            << "round " << round << ": " << heapBefore << " before, " << heapWithPart << " with the part, " << heapAfter
            << " after";
    }

    Preload(1, kZeph);
    ASSERT_NE(Engines().GetHandler(1), nullptr) << "the part has an engine of its own";
    EXPECT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, kZeph);
    EXPECT_EQ(controller->GetSlot(1).mInstrumentName, "Zeph V");
    EXPECT_GT(controller->GetSlot(1).mVstParameters.size(), 100u) << "the part has the instrument's parameters";
    {
        // Its MIDI controller helpers are small objects of their own, found by id like the rest.
        const SlotData& part = controller->GetSlot(1);
        ASSERT_EQ(part.mHelperParameters.size(), 16u * 130u);
        EXPECT_EQ(part.mHostParameters.size(), part.mVstParameters.size() + part.mHelperParameters.size());
        const std::uint32_t helperId = part.mHelperParameters[7]->GetId();
        EXPECT_EQ(helperId, MakeParamId(1, controller->GetSlot(0).mHelperParameters[7]->GetId()));
        BaseParameter* found = nullptr;
        OnMessageThread([&] { found = controller->FindBaseParameter(helperId); });
        EXPECT_EQ(found, part.mHelperParameters[7].get());
        EXPECT_EQ(found->GetName(), "MIDI CC helper 7 [1]");
    }
    EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), 1.0f);
    EXPECT_FLOAT_EQ(Param(0, "SlotActive2"), 0.0f);

    // Part 1 a fifth up (slot 0's part transposition: -12 .. 12 st over 0 .. 1).
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    const std::vector<float> layered = PlayA4();
    const auto [bothA4, bothFifth] = Partials(layered);
    EXPECT_GT(bothA4, 0.5 * aloneA4) << "slot 0 plays on";
    EXPECT_GT(bothFifth, 0.5 * bothA4) << "part 1 plays its fifth with it";
    EXPECT_TRUE(ZephTest::Sound::Scan(layered).Clean());

    // The same instrument again keeps the engine.
    const PlugInHandler* engine = Engines().GetHandler(1);
    Preload(1, kZeph);
    EXPECT_EQ(Engines().GetHandler(1), engine) << "nothing is made again";

    Preload(1, 0);
    EXPECT_EQ(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the part's engine is deleted";
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 0);
    EXPECT_TRUE(controller->GetSlot(1).mVstParameters.empty());
    EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), 0.0f);

    // What is left is slot 0's sound, sample for sample as an instance that never had the part
    // plays after the same notes and settings.
    const std::vector<float> after = PlayA4();
    BundleController& reference = *Make();
    PlayA4(reference);
    OnMessageThread([&] {
        std::uint32_t index = 0;
        ASSERT_TRUE(reference.GetParamDescProxy().GetParamIndexFromName(0, "Slot1_Transpose", index));
        reference.SetParamValue(2, MakeParamId(0, index), Kestova::WrapperLib::ParamValue(19.0f / 24.0f));
    });
    PlayA4(reference);
    const std::vector<float> expected = PlayA4(reference);
    ASSERT_EQ(after.size(), expected.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < after.size(); ++i)
        worst = std::max(worst, static_cast<double>(std::fabs(after[i] - expected[i])));
    EXPECT_EQ(worst, 0.0) << "the layered part left nothing behind";
}

// The host's audio thread plays on while the message thread fills and empties both parts again
// and again: every block is processed, nothing it plays is NaN, and slot 0's note never stops.
TEST_F(ZephParts, PartsComeAndGoWhileTheAudioThreadPlays)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> failures{0};
    std::atomic<int> silentBlocks{0};
    std::thread audio([&] {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        for (int block = 0; !stop.load(); ++block)
        {
            data.inputEvents.Clear();
            if (block == 0)
                data.inputEvents.AddNoteOn(0, 57, 0.8f);
            if (controller->process(data.Block(kBlock, true, kRate)) != kResultOk)
                ++failures;
            float peak = 0.0f;
            for (int32 frame = 0; frame < kBlock; ++frame)
            {
                const float sample = data.OutputSample(0, 0, static_cast<std::size_t>(frame));
                if (!std::isfinite(sample))
                    ++failures;
                peak = std::max(peak, std::fabs(sample));
            }
            if (block > 20 && peak < 1e-4f)
                ++silentBlocks;
            ++blocks;
        }
    });
    while (blocks.load() < 30)
        std::this_thread::yield();
    for (int round = 0; round < 10; ++round)
    {
        Preload(1 + round % 2, kZeph);
        Preload(2 - round % 2, round % 3 == 0 ? 0 : kZeph);
        Preload(1 + round % 2, 0);
    }
    Preload(1, 0);
    Preload(2, 0);
    const int done = blocks.load();
    while (blocks.load() < done + 10)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(silentBlocks.load(), 0) << "slot 0's held note sounds through every change of the parts";
    EXPECT_EQ(Engines().GetEngineCount(), 1);
}

// A part holding the plug-in's own instrument keeps its preferences in a file of its own: its
// window size never becomes slot 0's.
TEST_F(ZephParts, APartsPreferencesStayOutOfSlotZerosFile)
{
    Preload(1, kZeph);
    const std::string own = controller->GetSlot(0).mPreferences.GetFilePath();
    const std::string part = controller->GetSlot(1).mPreferences.GetFilePath();
    EXPECT_NE(part, own);
    EXPECT_NE(part.find("/Part1/"), std::string::npos) << part;
    const float slotZeroSize = Param(0, "GUI Size");
    const std::string ownBefore = fs::exists(own) ? ZephTest::ReadFile(own) : std::string();
    SetParam(1, "GUI Size", slotZeroSize > 0.25f ? 0.0f : 1.0f);
    EXPECT_TRUE(fs::exists(part)) << "the part's change is stored in its own file";
    EXPECT_EQ(fs::exists(own) ? ZephTest::ReadFile(own) : std::string(), ownBefore) << "slot 0's file is untouched";
    EXPECT_FLOAT_EQ(Param(0, "GUI Size"), slotZeroSize);
    Preload(1, 0);
    std::error_code ignored;
    fs::remove_all(fs::path(part).parent_path().parent_path(), ignored);
}

// A sound's list of parts is outside input: whatever it names, only the two part slots take an
// instrument, and only one that can play here; nothing else changes and nothing breaks.
TEST_F(ZephParts, ASoundsPartListTakesOnlyWhatThePartSlotsCanPlay)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> parts;
        std::int32_t part1;
        std::int32_t part2;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"negative", {-5, -1}, 0, 0},
        {"beyond the table", {9999, 64}, 0, 0},
        {"the multi host", {60, 1}, 0, 0},
        {"one part", {kZeph}, kZeph, 0},
        {"the second only", {0, kZeph}, 0, kZeph},
        {"too many", {kZeph, kZeph, kZeph, kZeph, kZeph}, kZeph, kZeph},
        {"back to none", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        Kestova::JuceKestovaLib::PresetData record;
        record.mId.mName = c.name;
        record.mId.mPackName = "Test";
        record.mId.mInstrumentId = kZeph;
        for (const std::int32_t kind : c.parts)
        {
            PresetDataId part;
            part.mName = "part";
            part.mPackName = "Test";
            part.mInstrumentId = kind;
            record.mParts.push_back(part);
        }
        bool loaded = false;
        OnMessageThread([&] { loaded = controller->Presets().Load(record, 0); });
        EXPECT_TRUE(loaded) << c.name;
        EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, c.part1) << c.name;
        EXPECT_EQ(controller->GetSlot(2).mInstrumentIndex, c.part2) << c.name;
        EXPECT_EQ(Engines().GetHandler(1) != nullptr, c.part1 != 0) << c.name;
        EXPECT_EQ(Engines().GetHandler(2) != nullptr, c.part2 != 0) << c.name;
        EXPECT_EQ(Engines().GetEngineCount(), 1 + (c.part1 != 0) + (c.part2 != 0)) << c.name;
        EXPECT_FLOAT_EQ(Param(0, "SlotActive1"), c.part1 != 0 ? 1.0f : 0.0f) << c.name;
        EXPECT_FLOAT_EQ(Param(0, "SlotActive2"), c.part2 != 0 ? 1.0f : 0.0f) << c.name;
    }
    EXPECT_TRUE(ZephTest::Sound::Scan(PlayA4()).Clean());
}

TEST_F(ZephParts, AnInstrumentNoProcessorPlaysGetsNoEngineAndIsLogged)
{
    ZephTest::LogCapture log({"description", "process"});
    Preload(2, 16); // a piano of the family: neither a processor nor a description here
    EXPECT_NE(log.All().find("The processor fullname has not been found in any libpath xml tags for Piano V"),
              std::string::npos)
        << log.All();
    EXPECT_NE(log.All().find("part 2 cannot play Piano V: it stays empty"), std::string::npos) << log.All();
    EXPECT_EQ(Engines().GetHandler(2), nullptr);
    EXPECT_EQ(controller->GetSlot(2).mInstrumentIndex, 0) << "not half made";
    EXPECT_FLOAT_EQ(Param(0, "SlotActive2"), 0.0f);
    Preload(2, kZeph);
    EXPECT_NE(Engines().GetHandler(2), nullptr) << "a later instrument still comes in";
    EXPECT_FLOAT_EQ(Param(0, "SlotActive2"), 1.0f);
    Preload(2, 0);
    EXPECT_FLOAT_EQ(Param(0, "SlotActive2"), 0.0f);
    // Slot 0 and anything beyond the parts are not parts.
    Preload(0, 0);
    Preload(3, kZeph);
    EXPECT_EQ(controller->GetSlot(0).mInstrumentIndex, kZeph);
    EXPECT_NE(Engines().GetHandler(0), nullptr);
}

TEST_F(ZephParts, AHostParameterDescribesItselfAndTheNamesFileListsASlot)
{
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Master_Volume", index));
    std::uint32_t type = 99;
    std::size_t items = 99;
    std::string name;
    bool found = false;
    OnMessageThread([&] { found = controller->GetVstParamInfo(MakeParamId(0, index), type, items, name); });
    EXPECT_TRUE(found);
    EXPECT_EQ(name, "Master Volume");
    EXPECT_EQ(items, 0u);
    ZephTest::LogCapture log({"internal"});
    OnMessageThread([&] { found = controller->GetVstParamInfo(MakeParamId(0, 0 | kInternalParamBit), type, items, name); });
    EXPECT_FALSE(found) << "an internal id is no host parameter";
    EXPECT_NE(log.All().find("This id is Not a vst ParamId"), std::string::npos) << log.All();

    ZephTest::ScratchFolder desktop;
    const std::string desktopText = desktop.Path().string();
    ZephTest::ScopedEnv env("XDG_DESKTOP_DIR", desktopText.c_str());
    bool written = false;
    OnMessageThread([&] { written = controller->WriteParamNamesFile(3); });
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_empty(desktop.Path()));
    OnMessageThread([&] { written = controller->WriteParamNamesFile(0); });
    ASSERT_TRUE(written);
    const std::string text = ZephTest::ReadFile(desktop.Path() / "Zeph_ParamNames.txt");
    EXPECT_EQ(text.rfind("[VST] ", 0), 0u);
    EXPECT_NE(text.find("[VST] Master Volume\n"), std::string::npos);
    EXPECT_NE(text.find("[Internal] "), std::string::npos);
    EXPECT_LT(text.find("[VST] "), text.find("[Internal] "));
    // A part without instrument lists nothing under the bare suffix.
    OnMessageThread([&] { written = controller->WriteParamNamesFile(1); });
    ASSERT_TRUE(written);
    EXPECT_EQ(ZephTest::ReadFile(desktop.Path() / "_ParamNames.txt"), "");

    // The macro and preset questions: eight macros, none mapped yet; the current sound's copy.
    bool allMapped = true;
    bool reset = false;
    std::string currentName;
    std::string managerName;
    OnMessageThread([&] {
        allMapped = controller->AreAllMacrosMapped();
        reset = controller->ResetMacroNames(true);
        currentName = controller->GetCurrentPresetData().mId.mName;
        Kestova::JuceKestovaLib::PresetData direct;
        controller->Presets().GetCurrentPresetData(direct);
        managerName = direct.mId.mName;
        // A variation value that is no number changes nothing and crashes nothing.
        controller->ApplyVariation(std::nanf(""));
        controller->ApplyVariation(0.5f);
    });
    EXPECT_FALSE(allMapped);
    EXPECT_TRUE(reset);
    EXPECT_EQ(currentName, managerName);

    EXPECT_EQ(BaseController::VariationIndexFor(3, 0.5f), 1);
    EXPECT_EQ(BaseController::VariationIndexFor(3, 1.0f), 2);
    EXPECT_EQ(BaseController::VariationIndexFor(0, 0.5f), 0);
    EXPECT_EQ(BaseController::VariationIndexFor(3, std::nanf("")), 0);
}

// A voice's loader as the multi loader sees it: what it selected, what it shows.
class LoaderStub : public Kestova::JuceKestovaLib::IMultiLoaderVoice
{
public:
    explicit LoaderStub(std::string name) : mName(std::move(name)) {}
    std::string GetLoaderName() const override { return mName; }
    PresetDataId GetSelectedIdentity() const override { return selected; }
    void SetSelectedIdentity(const PresetDataId& identity) override { selected = identity; }
    std::int32_t GetSelectedPart() const override { return 0; }
    void SetSelectedPart(std::int32_t) override {}
    void SetPreset(const PresetDataId& identity, bool) override { selected = identity; }
    bool DisplaysNames() const override { return true; }
    std::string GetText() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    void UpdateDisplayedName() override {}
    bool IsLoaderEnabled() const override { return enabled; }
    void SetLoaderEnabled(bool value) override { enabled = value; }
    std::vector<Kestova::JuceKestovaLib::MultiLoaderEntry> GetEntries() override { return {}; }
    bool IsSingleMode() const override { return true; }
    std::int32_t GetInstrumentFilter() const override { return kZeph; }

    PresetDataId selected;
    std::string text;
    bool enabled = true;

private:
    std::string mName;
};

class ZephPartLoader : public ZephParts
{
protected:
    void SetUp() override
    {
        ZephParts::SetUp();
        OnMessageThread([&] {
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
    }
    // Saves the current sound with the cutoff at `cutoff` as User/Parts/<name>.
    PresetDataId Save(const std::string& name, float cutoff)
    {
        PresetDataId id;
        id.mName = name;
        id.mPackName = "Parts";
        id.mInstrumentId = kZeph;
        SetParam(0, "Filter_Freq", cutoff);
        bool saved = false;
        OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(id, 0, false); });
        EXPECT_TRUE(saved) << name;
        return id;
    }
    ZephTest::ScratchFolder root;
};

TEST_F(ZephPartLoader, TheMultiLoaderLoadsItsVoicesIntoSlotZeroAndThePart)
{
    const PresetDataId dark = Save("Dark", 0.1f);
    const PresetDataId bright = Save("Bright", 0.9f);
    LoaderStub first("PresetMultiLoader_Preset_Single1");
    LoaderStub second("PresetMultiLoader_Preset_Single2");
    std::unique_ptr<SlotPartsLoaderHost> host;
    std::unique_ptr<Kestova::JuceKestovaLib::PresetMultiLoader> multi;
    OnMessageThread([&] {
        host = std::make_unique<SlotPartsLoaderHost>(controller->Presets(), 2);
        multi = std::make_unique<Kestova::JuceKestovaLib::PresetMultiLoader>(*host, std::vector<Kestova::JuceKestovaLib::IMultiLoaderVoice*>{&first, &second});
        multi->OnCurrentPresetChanged();
    });
    ASSERT_EQ(multi->GetVoices()[0].group, 0);
    ASSERT_EQ(multi->GetVoices()[1].group, 1) << "each slot is a group of its own";

    // The part voice: part slot 1 takes the instrument and the preset's values.
    second.selected = bright;
    ZephTest::LogCapture log({"preset", "description", "process"});
    OnMessageThread([&] { multi->LoadOntoGroup("PresetMultiLoader_Preset_Single2"); });
    ASSERT_NE(Engines().GetHandler(1), nullptr) << log.All();
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, kZeph);
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.9f, 1e-6f);
    first.selected = dark;
    OnMessageThread([&] { multi->LoadOntoGroup("PresetMultiLoader_Preset_Single1"); });
    EXPECT_NEAR(Param(0, "Filter_Freq"), 0.1f, 1e-6f) << "slot 0 plays the first voice's preset";
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.9f, 1e-6f) << "and the part keeps its own";
    ASSERT_NE(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(controller->Presets().GetEditedPresetId().mName, "Dark");
    ASSERT_FALSE(controller->Presets().GetEditedParts().empty());
    EXPECT_EQ(controller->Presets().GetEditedParts()[0].mName, "Bright");

    // The layered sound saved as one preset of two parts loads back into both slots, and the
    // loader shows both voices.
    PresetDataId both;
    both.mName = "Both";
    both.mPackName = "Parts";
    both.mInstrumentId = kZeph;
    bool saved = false;
    OnMessageThread([&] { saved = controller->Presets().SaveCurrentPresetAs(both, 0, false); });
    ASSERT_TRUE(saved);
    Preload(1, 0);
    SetParam(0, "Filter_Freq", 0.5f);
    ASSERT_EQ(Engines().GetHandler(1), nullptr);
    int result = -1;
    OnMessageThread([&] {
        result = controller->Presets().LoadPresetFromFile("Zeph V/User/Parts/Both");
        multi->OnCurrentPresetChanged();
    });
    ASSERT_EQ(result, Kestova::JuceKestovaLib::PresetLoader::kPrepared);
    ASSERT_NE(Engines().GetHandler(1), nullptr) << "the two-part preset fills part 1 again";
    EXPECT_NEAR(Param(0, "Filter_Freq"), 0.1f, 1e-6f);
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.9f, 1e-6f);
    EXPECT_EQ(first.text, "Both");
    EXPECT_EQ(second.text, "Bright");

    // Both play: part 1 a fifth up.
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    const auto [a4, fifth] = Partials(PlayA4());
    EXPECT_GT(a4, 0.0);
    EXPECT_GT(fifth, 0.2 * a4);
}

// A layered part's current values go to the scratch folder as a single preset of the part's own
// instrument, named after the part; a part that holds nothing, or no part at all, writes nothing.
TEST_F(ZephPartLoader, APartIsSavedAsAScratchPresetOfItsOwn)
{
    Save("Bright", 0.9f);
    Kestova::JuceKestovaLib::PresetData bright;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(root.Path() / "Zeph V" / "User" / "Parts" / "Bright",
                                                                    bright, false, false));
    bool loaded = false;
    OnMessageThread([&] { loaded = controller->Presets().LoadPresetOnPartSlot(bright, 1); });
    ASSERT_TRUE(loaded);
    SetParam(0, "Filter_Freq", 0.2f);
    SetParam(1, "Filter_Freq", 0.6f);
    std::string path;
    bool written = false;
    OnMessageThread([&] { written = controller->Presets().SavePartAsPreset(path, 1); });
    ASSERT_TRUE(written);
    EXPECT_EQ(path, (root.Path() / "tmp" / "Bright").string());
    Kestova::JuceKestovaLib::PresetData read;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(path, read, false, false));
    EXPECT_EQ(read.mId.mInstrumentId, kZeph);
    EXPECT_EQ(read.mId.mMode, 0);
    EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.6f, 1e-6f) << "the part's value, not slot 0's";
    for (const auto& [name, value] : read.mValues)
        EXPECT_NE(name.rfind("_Slot", 0), 0u) << name << " keeps a part's prefix";

    for (const std::int32_t part : {0, 2, 3, -1}) {
        OnMessageThread([&] { written = controller->Presets().SavePartAsPreset(path, part); });
        EXPECT_FALSE(written) << "part " << part;
        EXPECT_TRUE(path.empty());
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path() / "tmp"), fs::directory_iterator()), 1);
}

// A part voice's preset is one step of the history inside the loader's group step: its undo
// empties the part again and frees its engine (or gives back the preset it replaced, with its
// engine), its redo loads it again; what is heard follows.
TEST_F(ZephPartLoader, APartVoicesLoadIsUndoneToThePartAsItWasAndRedoneAgain)
{
    const PresetDataId dark = Save("Dark", 0.1f);
    const PresetDataId bright = Save("Bright", 0.9f);
    LoaderStub first("PresetMultiLoader_Preset_Single1");
    LoaderStub second("PresetMultiLoader_Preset_Single2");
    std::unique_ptr<SlotPartsLoaderHost> host;
    std::unique_ptr<Kestova::JuceKestovaLib::PresetMultiLoader> multi;
    OnMessageThread([&] {
        host = std::make_unique<SlotPartsLoaderHost>(controller->Presets(), 2);
        multi = std::make_unique<Kestova::JuceKestovaLib::PresetMultiLoader>(*host, std::vector<Kestova::JuceKestovaLib::IMultiLoaderVoice*>{&first, &second});
        multi->OnCurrentPresetChanged();
    });
    // Part 1 a fifth up: heard beside slot 0's A4 while it plays.
    SetParam(0, "Slot1_Transpose", 19.0f / 24.0f);
    const auto fifthHeard = [&] {
        const auto [a4, fifth] = Partials(PlayA4());
        return fifth / std::max(a4, 1e-9);
    };
    // Each step a second after the one before on the history's clock: no two merge.
    const auto later = std::make_shared<std::int64_t>(UndoSystem::SteadyNanoseconds() + 10'000'000'000);
    OnMessageThread([&] { controller->GetUndoSystem().SetClock([later] { return *later; }); });
    const auto history = [&](const std::function<void(UndoSystem&)>& call) {
        *later += 1'000'000'000;
        OnMessageThread([&] { call(controller->GetUndoSystem()); });
        for (int i = 0; i < 3; ++i)
            OnMessageThread([] {});
    };
    const auto partName = [&] {
        std::string name;
        OnMessageThread([&] {
            const std::vector<PresetDataId>& parts = controller->Presets().GetEditedParts();
            name = parts.empty() ? std::string() : parts[0].mName;
        });
        return name;
    };
    ASSERT_EQ(Engines().GetEngineCount(), 1);
    std::int32_t steps = 0;
    OnMessageThread([&] { steps = controller->GetUndoSystem().GetSize(); });

    second.selected = bright;
    history([&](UndoSystem&) { multi->LoadOntoGroup("PresetMultiLoader_Preset_Single2"); });
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    OnMessageThread([&] {
        ASSERT_EQ(controller->GetUndoSystem().GetSize(), steps + 1) << "one step of the history";
        EXPECT_EQ(controller->GetUndoSystem().GetTransactionText(steps + 1), "Group 2 Load : Bright");
    });
    EXPECT_GT(fifthHeard(), 0.2);

    // Undone: the part is empty again, its engine freed, slot 0 alone heard.
    history([](UndoSystem& undo) { undo.Undo(); });
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the part's engine is freed again";
    EXPECT_EQ(Engines().GetHandler(1), nullptr);
    EXPECT_EQ(controller->GetSlot(1).mInstrumentIndex, 0);
    EXPECT_EQ(partName(), "");
    EXPECT_LT(fifthHeard(), 0.01) << "no part after the undo";

    // Redone: the part plays the preset again.
    history([](UndoSystem& undo) { undo.Redo(); });
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_EQ(partName(), "Bright");
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.9f, 1e-6f);
    EXPECT_GT(fifthHeard(), 0.2) << "the part sounds again";

    // Another preset over the part, undone: the part it replaced, with its engine and values.
    second.selected = dark;
    history([&](UndoSystem&) { multi->LoadOntoGroup("PresetMultiLoader_Preset_Single2"); });
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.1f, 1e-6f);
    history([](UndoSystem& undo) { undo.Undo(); });
    EXPECT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_EQ(partName(), "Bright");
    EXPECT_NEAR(Param(1, "Filter_Freq"), 0.9f, 1e-6f);

    // Back to the start: the part empty, as before the first load.
    history([](UndoSystem& undo) { undo.Undo(); });
    EXPECT_EQ(Engines().GetEngineCount(), 1);
    EXPECT_EQ(partName(), "");

    // Both voices in one group: one load puts the preset into slot 0 and the part; its undo
    // empties the part again.
    history([&](UndoSystem&) { multi->AssignVoiceToGroup(1, 0); });
    ASSERT_EQ(multi->GetVoices()[1].group, 0);
    history([&](UndoSystem&) { controller->Presets().EmptyPartSlot(1); });
    ASSERT_EQ(Engines().GetEngineCount(), 1);
    first.selected = bright;
    history([&](UndoSystem&) { multi->LoadOntoGroup("PresetMultiLoader_Preset_Single1"); });
    ASSERT_EQ(Engines().GetEngineCount(), 2);
    EXPECT_EQ(partName(), "Bright");
    history([](UndoSystem& undo) { undo.Undo(); });
    EXPECT_EQ(Engines().GetEngineCount(), 1) << "the group's undo empties the part too";
    EXPECT_EQ(partName(), "");
}

} // namespace

namespace {

// A part's preset load ends in the queue's reaction, which needs the browser: without one the
// queue logs the complaint, and the load still ends (its flag down, the host told).
TEST_F(ZephParts, APartsLoadEndsEvenWhenItsReactionFindsNoBrowser)
{
    Preload(1, kZeph);
    OnMessageThread([&] { controller->Presets().SetBrowserController(nullptr); });
    ZephTest::LogCapture log({"message"});
    OnMessageThread([&] {
        controller->Presets().SetPresetLoading(1, true);
        controller->PostSlotRefresh(BaseController::kRefreshReasonPresetLoaded, 1);
    });
    for (int i = 0; i < 3; ++i)
        OnMessageThread([] {});
    EXPECT_NE(log.All().find("The preset Browser Controller hasn't been created yet"), std::string::npos) << log.All();
    bool loading = true;
    OnMessageThread([&] { loading = controller->Presets().IsSlotPresetLoading(1); });
    EXPECT_FALSE(loading) << "the load is over";
}

} // namespace
