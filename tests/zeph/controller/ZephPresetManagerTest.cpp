// The product controller's preset manager on the bundle's description and engine: Save As writes
// the preset where the library keeps it and the browser's filter finds it; a preset loaded from a
// file changes the sound, tells the host its values changed and is undone as one step; a damaged
// file changes nothing.

#include "support/MessageThreadCall.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/SoundDesignMode.h"
#include "support/vst3/BundleController.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;
using ZephTest::EchoingHandler;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::JuceKestovaLib::PresetLoader;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Runs one live controller per test against a scratch preset root: edits go in on the message
// thread, what the host would hear collects in the handler, and the rendered audio is judged by
// spectrum. SetUp brings the controller to the processing state and TearDown undoes this in
// reverse, so a test may load, save and play at once. Tests share no library or database, as both
// sit in the scratch folder.
class ZephPresets : public ::testing::Test
{
protected:
    // Rate and block size are used both for setupProcessing and for counting blocks in Brightness;
    // a change here shifts the block numbers but keeps the durations.
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    // The order follows the VST3 life cycle: initialize, processing setup, activation, then
    // processing. The preset root is set before the browser controller opens a database inside it.
    // After a failed assertion here googletest skips the test's body but still runs TearDown.
    void SetUp() override
    {
        // The pointer holds the reference that TearDown gives back with release(); MakeController
        // must therefore return a new object that nobody else deletes.
        controller = MakeController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            // A preset root of the test's own, with its database.
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
        });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        std::uint32_t index = 0;
        // The index is looked up by name, so the tests do not depend on the parameter's place in
        // the description.
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index));
        cutoff = MakeParamId(0, index);
    }
    // Called from SetUp and not from a constructor, because only there does the call reach a
    // derived fixture's override.
    virtual BundleController* MakeController() { return new BundleController(); }
    void TearDown() override
    {
        // Processing stops before deactivation, and both come before terminate(). The handler is a
        // member of the fixture and is detached first, so the controller does not keep a pointer
        // to it while it shuts down.
        controller->setProcessing(false);
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    // Reads the controller's own value on the message thread, where the edits are made too. It
    // tells what the controller holds, not what the host was told; for that the tests look into
    // the handler.
    float Cutoff()
    {
        float value = 0.0f;
        OnMessageThread([&] { value = controller->GetParamFloat(cutoff); });
        return value;
    }

    // Plays A3 for 0.5 s after the pending edits settled; answers the share in dB of the held part's energy above 1 kHz.
    double Brightness()
    {
        // Renders offline, block by block: with 512 frames at 48 kHz, 28 blocks settle, the note
        // starts at block 28 and is released at block 74, and 281 more blocks let it ring out so
        // that the next call starts from a quiet voice.
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> held;
        // Called for its side effect, the result is ignored: a host call makes the controller hand
        // its queued edits to the handler, from which block 0 takes them below.
        controller->getParamNormalized(0);
        // The host's edits land first and settle for 0.3 s before the note starts.
        const int settleBlocks = static_cast<int>(0.3 * kRate / kBlock);
        // Each duration is cut to whole blocks on its own: 0.3 s is 28.1 blocks and becomes 28,
        // 0.5 s is 46.9 and becomes 46, which gives 74.
        const int heldBlocks = settleBlocks + static_cast<int>(0.5 * kRate / kBlock);
        const int releaseBlocks = static_cast<int>(3.0 * kRate / kBlock);
        for (int block = 0; block < heldBlocks + releaseBlocks; ++block) {
            // The builder is reused for each block, so last block's events and changes must go, or
            // the note-on would be sent again with every block.
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            // The edits reach the processor as parameter changes of the first block, as a real
            // host would pass them back; without this the audio could still follow the old values.
            if (block == 0)
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
            if (block == settleBlocks)
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            if (block == heldBlocks)
                data.inputEvents.AddNoteOff(0, 57);
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            // Skips the first 0.2 s of the note, so the attack does not colour the measure. 9600
            // frames are 18.75 blocks, so collecting starts 19 blocks after the note-on: blocks 47
            // to 73, 27 blocks or 13824 frames of the first output channel. Before the note the
            // difference is negative and nothing is collected.
            if (block < heldBlocks && (block - settleBlocks) * kBlock >= static_cast<int>(0.2 * kRate))
                for (int32 frame = 0; frame < kBlock; ++frame)
                    held.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        const ZephTest::Sound::Spectrum density = ZephTest::Sound::WelchDensity(held, kRate, 4096);
        double high = 0.0, all = 0.0;
        // Sums the power from 50 Hz to 12 kHz, which leaves out any offset near 0 Hz; bins from 1
        // kHz up count in both sums, so the share cannot exceed the whole.
        for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
            all += density.power[k];
            if (k >= density.BinOf(1000.0))
                high += density.power[k];
        }
        // Needed because silence would otherwise pass for a bright sound: with both sums 0 the
        // ratio below is 1e-30 / 1e-30, which gives 0 dB, the highest possible answer.
        EXPECT_GT(all, 1e-9) << "the note sounds";
        // The result is 0 dB or less. With a tenth of the energy above 1 kHz it is -10 dB, with a
        // hundredth -20 dB. The tiny addends keep the logarithm and the division defined when a
        // sum is 0.
        return 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
    }

    // Saves the current sound with the cutoff at `value` as User/<pack>/<name>, then puts the
    // cutoff back.
    bool SaveWithCutoff(const std::string& pack, const std::string& name, float value)
    {
        // Setting, saving and restoring happen in one call on the message thread, so no other work
        // of that thread sees the temporary cutoff. Both edits may still wait for the host
        // afterwards; tests that count edits must drain them first.
        bool saved = false;
        OnMessageThread([&] {
            const float before = controller->GetParamFloat(cutoff);
            controller->SetParamValue(10, cutoff, value);
            PresetDataId id;
            id.mName = name;
            id.mPackName = pack;
            id.mInstrumentId = 51;
            // With false as the last argument the saved preset does not become the current one;
            // the scratch copy test passes true where it needs that.
            saved = controller->Presets().SaveCurrentPresetAs(id, 0, false);
            controller->SetParamValue(10, cutoff, before);
        });
        return saved;
    }

    // Declared before the objects that use it, so it is destroyed after them. Preset files,
    // database and markers of a test live below this folder.
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    // Records what the controller tells its host: the edits, which Take() hands out, and the
    // number of value restarts.
    EchoingHandler handler;
    // Owned through its reference count: created in SetUp, released in TearDown.
    BundleController* controller = nullptr;
    // Id of "Filter_Freq", the value by which the tests tell one preset from another, both in
    // files and by ear.
    std::uint32_t cutoff = 0;
};

// Checks a save three ways: the file's place, its content when read back, and the browser's answer
// when filtered by pack.
TEST_F(ZephPresets, SaveAsLandsInTheLibraryAndTheFilterFindsIt)
{
    ASSERT_TRUE(SaveWithCutoff("My Sounds", "Dark Lead", 0.05f));
    // The path is root, product folder, "User", pack, name; the file name is the preset's name
    // with no extension.
    const fs::path file = root.Path() / "Zeph V" / "User" / "My Sounds" / "Dark Lead";
    ASSERT_TRUE(fs::is_regular_file(file));
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, false, false));
    EXPECT_EQ(read.mId.mName, "Dark Lead");
    EXPECT_FALSE(read.mId.mIsFactory);
    EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.05f, 1e-6f);

    std::vector<std::string> names;
    OnMessageThread([&] {
        PluginBrowserController& browser = *controller->Presets().GetBrowserController();
        // Narrowing to the pack makes the comparison below exact: it fails when the preset is not
        // found, and also when it is listed twice or others slip through the filter.
        browser.SelectPacks({"My Sounds"});
        browser.RefreshResults(true, true);
        for (const auto& row : browser.GetModel().mResults)
            names.push_back(row.mIdentity.mName);
    });
    EXPECT_EQ(names, std::vector<std::string>{"Dark Lead"});

    // A name that is not a file name is refused and writes nothing.
    EXPECT_FALSE(SaveWithCutoff("My Sounds", "../Escape", 0.1f));
    // Taken literally, User/My Sounds/../Escape is User/Escape, so this is where a name used
    // unchecked would have landed.
    EXPECT_FALSE(fs::exists(root.Path() / "Zeph V" / "User" / "Escape"));
}

// A bank of another synthesizer as a reader gives it: its patches by index, a name for each.
class FakeBankReader : public Kestova::WrapperLib::IBankReader
{
public:
    // The names fix the patch count as well. With readable false the reader still has names and
    // values, so a test can tell whether the import heeds Read().
    explicit FakeBankReader(std::vector<std::string> names, bool readable)
        : mNames(std::move(names)), mReadable(readable)
    {
    }
    bool Read() override { return mReadable; }
    std::size_t GetPatchCount() const override { return mNames.size(); }
    // An index past the last patch throws std::out_of_range, so an import that counts too far
    // fails loudly.
    std::string GetPatchName(std::size_t patch) const override { return mNames.at(patch); }
    std::map<std::string, float> GetPatchValues(std::size_t patch) const override
    {
        // Gives each patch a cutoff of its own: 0.1 for patch 0, 0.2 for patch 1, 0.3 for patch 2.
        // The test can so see that names and values of different patches are not mixed up.
        return {{"Filter_Freq", 0.1f * static_cast<float>(patch + 1)}};
    }
    // No texts at all, so a type or designer found in an imported preset comes from the import
    // itself.
    std::map<std::string, std::string> GetPatchTexts(std::size_t) const override { return {}; }

private:
    std::vector<std::string> mNames;
    bool mReadable;
};

// A controller that reads "*.bank" files: "one.bank" holds one patch, "broken.bank" cannot be
// read, any other holds three.
class BankController : public BundleController
{
public:
    // Decides by the path alone and opens nothing, which is why the tests can name files under
    // /banks that need not exist. A null answer means that no reader handles the file; a reader
    // whose Read() fails means the kind is known but the bank is bad.
    std::unique_ptr<Kestova::WrapperLib::IBankReader> CreateBankReader(const std::string& file) const override
    {
        const fs::path path(file);
        if (path.extension() != ".bank")
            return nullptr;
        if (path.filename() == "one.bank")
            return std::make_unique<FakeBankReader>(std::vector<std::string>{"Solo"}, true);
        // Each name tries another rule of the import: a colon to drop, path separators to drop,
        // and a name with no usable character. They are shared by "broken.bank", which differs
        // only in being unreadable.
        return std::make_unique<FakeBankReader>(std::vector<std::string>{"Warm: Pad", "a/../b", "?*"},
                                                path.filename() != "broken.bank");
    }
};

// Runs on the same set-up as the other preset tests, only with a controller that has a bank
// reader.
class ZephBankImport : public ZephPresets
{
protected:
    BundleController* MakeController() override { return new BankController(); }
};

// Follows one bank from reader to files to browser, then covers the single patch, the repeated
// import and the two ways to fail.
TEST_F(ZephBankImport, EachPatchBecomesAUserPresetOfTheBanksPackWithAFileNameOfItsOwn)
{
    std::vector<PresetData> imported;
    std::size_t stored = 0;
    OnMessageThread([&] { stored = controller->Presets().ImportPresets("/banks/Vintage.bank", imported, "Vintage"); });
    ASSERT_EQ(stored, 3u);
    ASSERT_EQ(imported.size(), 3u);
    // Characters no file name may hold are dropped; a name with nothing left takes the file's.
    const char* const names[] = {"01 Warm Pad", "02 a..b", "03 Vintage"};
    const fs::path pack = root.Path() / "Zeph V" / "User" / "Vintage_Sysex";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(imported[i].mId.mName, names[i]);
        PresetData read;
        // Reads the stored file and not just the returned list, so a preset that was reported but
        // not written fails here.
        ASSERT_TRUE(PresetData::ReadPresetFile(pack / names[i], read, false, false)) << names[i];
        EXPECT_EQ(read.mId.mType, "Keys");
        EXPECT_EQ(read.mId.mSoundDesigner, "SysEx");
        EXPECT_EQ(read.mId.mInstrumentId, 51);
        EXPECT_FALSE(read.mId.mIsFactory);
        // Patch i carries 0.1 * (i + 1), so "03 Vintage" must hold 0.3.
        EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.1f * static_cast<float>(i + 1), 1e-6f);
    }
    // The browser lists them.
    bool listed = false;
    OnMessageThread([&] {
        // Selects the new pack only, so the count of 3 includes nothing but this import.
        controller->Presets().GetPresetBrowserController().GetPacks().SetSelection({"Vintage_Sysex"}, false);
        controller->Presets().GetPresetBrowserController().RefreshResults(true, false);
        listed = controller->Presets().GetPresetBrowserController().GetModel().mResults.size() == 3;
    });
    EXPECT_TRUE(listed);

    // One patch: no number; its name "Solo". The same bank again goes into a pack of its own.
    OnMessageThread([&] { stored = controller->Presets().ImportPresets("/banks/one.bank", imported, "Vintage"); });
    ASSERT_EQ(stored, 1u);
    // The list still held the three patches of the first import; finding "Solo" at index 0 shows
    // that an import does not append to what the caller passes in.
    EXPECT_EQ(imported.at(0).mId.mName, "Solo");
    OnMessageThread([&] { stored = controller->Presets().ImportPresets("/banks/Vintage.bank", imported, "Vintage"); });
    EXPECT_EQ(stored, 3u);
    // The pack name is taken by now, so the import adds "_1" and leaves the first pack's files
    // alone.
    EXPECT_TRUE(fs::exists(root.Path() / "Zeph V" / "User" / "Vintage_Sysex_1" / "01 Warm Pad"));

    // No reader, or a bank the reader cannot read: nothing stored.
    bool can = true;
    OnMessageThread([&] {
        can = controller->Presets().CanImportBank("/banks/x.syx");
        stored = controller->Presets().ImportPresets("/banks/x.syx", imported, "X");
    });
    EXPECT_FALSE(can);
    EXPECT_EQ(stored, 0u);
    // Here a reader exists but its Read() returns false; the import must give up before it creates
    // the pack's folder, which the last line checks.
    OnMessageThread([&] { stored = controller->Presets().ImportPresets("/banks/broken.bank", imported, "Broken"); });
    EXPECT_EQ(stored, 0u);
    EXPECT_FALSE(fs::exists(root.Path() / "Zeph V" / "User" / "Broken_Sysex"));
}

// The counterpart of the bank import tests: the plain controller refuses the very path that
// BankController accepts. The start values true and 1 are the wrong answers, so that both must be
// written.
TEST_F(ZephPresets, TheProductReadsNoBanks)
{
    bool can = true;
    std::vector<PresetData> imported;
    std::size_t stored = 1;
    OnMessageThread([&] {
        can = controller->Presets().CanImportBank("/banks/Vintage.bank");
        stored = controller->Presets().ImportPresets("/banks/Vintage.bank", imported, "Vintage");
    });
    EXPECT_FALSE(can);
    EXPECT_EQ(stored, 0u);
    EXPECT_TRUE(imported.empty());
}

// The scratch copies: the current sound named after the edited preset, and one part of a
// multi-instrument preset file out of the host's naming, each in the root's "tmp" folder; a name
// taken from a file that is no file name writes nothing.
TEST_F(ZephPresets, ScratchCopiesGoToTheRootsTmpFolderUnderTheirPresetsName)
{
    std::string path;
    bool written = false;
    OnMessageThread([&] {
        // Saved and made current: the edited preset is now "Scratched".
        controller->SetParamValue(10, cutoff, 0.2f);
        PresetDataId id;
        id.mName = "Scratched";
        id.mPackName = "My Sounds";
        id.mInstrumentId = 51;
        written = controller->Presets().SaveCurrentPresetAs(id, 0, true);
    });
    ASSERT_TRUE(written);
    ASSERT_EQ(controller->Presets().GetCurrentPresetId().mName, "Scratched");
    OnMessageThread([&] {
        controller->SetParamValue(10, cutoff, 0.7f);
        // The path is an output: the manager chooses the file and reports it.
        written = controller->Presets().SaveCurrentPresetToFile(path);
    });
    ASSERT_TRUE(written);
    EXPECT_EQ(path, (root.Path() / "tmp" / "Scratched").string());
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, false, false));
    // 0.7 is the edited value; 0.2 here would mean that the library's file was copied and not the
    // current sound.
    EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.7f, 1e-6f);
    // A second copy replaces the first.
    OnMessageThread([&] {
        controller->SetParamValue(10, cutoff, 0.3f);
        written = controller->Presets().SaveCurrentPresetToFile(path);
    });
    ASSERT_TRUE(written);
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, false, false));
    EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.3f, 1e-6f);

    // Part 1 of a host preset that holds this sound.
    PresetData host;
    // Reads the library's preset, which still holds 0.2 because the scratch copies did not touch
    // it. From here on the local name hides the fixture's host context.
    ASSERT_TRUE(PresetData::ReadPresetFile(root.Path() / "Zeph V" / "User" / "My Sounds" / "Scratched", host, false, false));
    host.mId.mName = "Scratched";
    // Moves the sound into part 1 of a multi-instrument preset, which puts a prefix before its
    // value names; the export below has to take it off again.
    ASSERT_TRUE(host.ConvertPresetToOrvaneSlot(1, 0));
    // Parts are counted from 1 in the calls but from 0 in the list, so part 1 is mParts[0]. The
    // new name differs from the preset's, which shows which of the two names the file.
    host.mParts.at(0).mName = "Part Alone";
    const fs::path hostFile = root.Path() / "host preset";
    ASSERT_TRUE(PresetData::WritePresetFile(hostFile, host));
    OnMessageThread([&] { written = controller->Presets().SavePartOfPresetFileAsPreset(path, 1, hostFile.string()); });
    ASSERT_TRUE(written);
    EXPECT_EQ(path, (root.Path() / "tmp" / "Part Alone").string());
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, false, false));
    EXPECT_EQ(read.mId.mInstrumentId, 51);
    EXPECT_NEAR(read.mValues.at("Filter_Freq"), 0.2f, 1e-6f) << "the part's values without their prefix";

    // Refused: a part the file lacks, a missing file, a part named like a path.
    struct Refusal
    {
        const char* what;
        std::int32_t part;
        std::string file;
    };
    // In the tmp folder this name would resolve to tmp/../Escaped, that is a file right under the
    // root; the check after the loop looks there.
    host.mParts.at(0).mName = "../Escaped";
    const fs::path badName = root.Path() / "bad name";
    ASSERT_TRUE(PresetData::WritePresetFile(badName, host));
    const Refusal refusals[] = {{"no part 2", 2, hostFile.string()},
                                {"no file", 1, (root.Path() / "missing").string()},
                                {"a path for a name", 1, badName.string()}};
    for (const Refusal& refusal : refusals) {
        OnMessageThread([&] { written = controller->Presets().SavePartOfPresetFileAsPreset(path, refusal.part, refusal.file); });
        EXPECT_FALSE(written) << refusal.what;
    }
    EXPECT_FALSE(fs::exists(root.Path() / "Escaped"));
    // Exactly two entries, "Scratched" and "Part Alone": the second copy replaced the first, and
    // the refused calls left nothing behind, not even a partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root.Path() / "tmp"), fs::directory_iterator()), 2);
}

// While a part of the sound is the current identity (a macro drove one of its values), the
// scratch copy is still the whole edited preset under the edited preset's name.
TEST_F(ZephPresets, TheScratchCopyKeepsTheEditedPresetsNameWhileAPartIsCurrent)
{
    struct Listener : IPresetManager::IListener
    {
    } listener;
    std::string path;
    bool written = false;
    std::string current;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        manager.AddListener(&listener);
        PresetData& edited = manager.GetEditedPreset();
        edited.mId = PresetDataId("My Sounds", "Whole", "", "");
        edited.mId.mInstrumentId = 51;
        // One part, so the list of children must have one entry too; the lists are matched by
        // index, and the part has no children here.
        edited.mParts = {PresetDataId("Parts", "Layer", "", "")};
        edited.mPartChildren.assign(1, {});
        // Part 1 with -1 for the child makes the part itself the current identity, while the
        // edited preset stays "Whole".
        manager.SetCurrentPart(1, -1);
        current = manager.GetCurrentPresetId().mName;
        written = manager.SaveCurrentPresetToFile(path);
        // The manager was given the address of a local object, so it must be removed before the
        // test returns.
        manager.RemoveListener(&listener);
    });
    ASSERT_EQ(current, "Layer") << "the part is the current identity";
    ASSERT_TRUE(written);
    // GetCurrentPresetId() answers "Layer" at this moment, so a copy named after the current
    // identity would land in tmp/Layer, which the last line rules out.
    EXPECT_EQ(path, (root.Path() / "tmp" / "Whole").string());
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(path, read, false, false));
    EXPECT_EQ(read.mId.mName, "Whole");
    EXPECT_EQ(read.mId.mPackName, "My Sounds");
    ASSERT_EQ(read.mParts.size(), 1u);
    EXPECT_EQ(read.mParts[0].mName, "Layer");
    EXPECT_FALSE(fs::exists(root.Path() / "tmp" / "Layer"));
}

// A bank export takes the edited preset's unsaved values also while one of its parts is the
// current identity.
TEST_F(ZephPresets, AnExportTakesTheEditedPresetsEditsWhileAPartIsCurrent)
{
    struct Listener : IPresetManager::IListener
    {
    } listener;
    const fs::path archive = root.Path() / "bank.zip";
    bool saved = false;
    bool exported = false;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        controller->SetParamValue(10, cutoff, 0.2f);
        PresetDataId id("My Sounds", "Whole", "", "");
        id.mInstrumentId = 51;
        // Saves at 0.2 and makes the preset current; only then does the export meet a listed
        // preset that is also the one being edited.
        saved = manager.SaveCurrentPresetAs(id, 0, true);
        manager.AddListener(&listener);
        PresetData& edited = manager.GetEditedPreset();
        edited.mParts = {PresetDataId("Parts", "Layer", "", "")};
        edited.mPartChildren.assign(1, {});
        manager.SetCurrentPart(1, -1);
        // Changes the sound after the save and while the part is current: the file keeps 0.2, the
        // edited preset now has 0.7.
        controller->SetParamValue(10, cutoff, 0.7f);
        PresetData listed;
        std::vector<PresetData> presets;
        // The list is read from disk, as a browser would give it. If the read fails the list stays
        // empty and the next statement reports the export as failed.
        if (PresetData::ReadPresetFile(root.Path() / "Zeph V" / "User" / "My Sounds" / "Whole", listed, false, false))
            presets.push_back(listed);
        exported = !presets.empty() && manager.ExportPresets(archive.string(), presets);
        manager.RemoveListener(&listener);
    });
    ASSERT_TRUE(saved);
    ASSERT_TRUE(exported);
    std::vector<PresetData> back;
    // Judges the archive by importing it again: one preset, under the whole preset's name, with
    // 0.7 and not the 0.2 of the listed file.
    ASSERT_TRUE(Kestova::JuceKestovaLib::Import(archive, back, {}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].mId.mName, "Whole");
    EXPECT_NEAR(back[0].mValues.at("Filter_Freq"), 0.7f, 1e-6f) << "the unsaved edit goes out";
}

TEST_F(ZephPresets, APresetLoadChangesTheSoundTellsTheHostAndUndoesAsOneStep)
{
    const float original = Cutoff();
    // A precondition of the measurement: loading 0.05 must close the filter by a clear step, or
    // the comparison in dB at the end would prove little.
    ASSERT_GT(original, 0.3f) << "an open filter to close";
    ASSERT_TRUE(SaveWithCutoff("Pack", "Closed", 0.05f));
    const double before = Brightness();

    // Read after Brightness(), whose host call may deliver notices left over from the save; only
    // restarts caused by the load are counted.
    const int restarts = handler.valueRestarts.load();
    std::int32_t stepsBefore = 0;
    int result = -1;
    OnMessageThread([&] {
        stepsBefore = controller->GetUndoSystem().GetSize();
        // The path is relative to the preset root. The undo size is taken in the same call right
        // before, so no other edit can fall between the two.
        result = controller->Presets().LoadPresetFromFile("Zeph V/User/Pack/Closed");
    });
    ASSERT_EQ(result, PresetLoader::kPrepared);
    EXPECT_NEAR(Cutoff(), 0.05f, 1e-6f);
    controller->getParamNormalized(0); // the host's next call delivers what was queued for it
    EXPECT_GT(handler.valueRestarts.load(), restarts) << "the host is told the values changed";
    std::int32_t stepsAfter = 0;
    OnMessageThread([&] { stepsAfter = controller->GetUndoSystem().GetSize(); });
    EXPECT_EQ(stepsAfter, stepsBefore + 1) << "the load is one undo step";
    std::string current;
    OnMessageThread([&] { current = controller->Presets().GetEditedPresetId().mName; });
    EXPECT_EQ(current, "Closed");
    const double loaded = Brightness();

    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    // Compared within a few units of the last place, not within a tolerance: undo must bring back
    // the stored value.
    EXPECT_FLOAT_EQ(Cutoff(), original);
    const double undone = Brightness();

    // Margins in dB around the first measurement: had that been -10, the loaded sound would have
    // to lie below -18, and the undone one between -13 and -7. The second margin is wide because
    // two renderings of a note need not match exactly.
    EXPECT_LT(loaded, before - 8.0) << "the loaded preset closes the filter";
    EXPECT_NEAR(undone, before, 3.0) << "undo brings the sound before the load back";
}

// An edit made on the module's own thread waits for the host's next call. A preset loaded in the
// meantime replaces its value: the edit must not reach the host after the load, or a host that
// sets back a value differing from its edit would undo part of the preset.
TEST_F(ZephPresets, AnEditQueuedBeforeALoadNeverReachesTheHostAfterIt)
{
    ASSERT_TRUE(SaveWithCutoff("Pack", "Closed", 0.05f));
    // Acts as the host's next call, then takes what the handler collected and counts the cutoff
    // edits with this value. As the edits are taken out, each call answers only for the time since
    // the last one.
    const auto editsOfCutoff = [&](float value) {
        controller->getParamNormalized(0); // the host's next call delivers what was queued for it
        int count = 0;
        for (const auto& [id, sent] : handler.Take())
            count += id == cutoff && std::fabs(sent - value) < 1e-6 ? 1 : 0;
        return count;
    };
    // Throws away the edits that the save above left waiting; the count is not used.
    editsOfCutoff(0.0f);
    OnMessageThread([&] { controller->SetParamValue(10, cutoff, 0.9f); });
    // The control case: it proves that such an edit does travel this way. Without it, the count of
    // 0 after the load could simply mean that nothing is ever delivered.
    ASSERT_EQ(editsOfCutoff(0.9f), 1) << "an edit of the module's thread reaches the host";

    // No host call comes between this edit and the load, so 0.8 is still queued when the preset
    // replaces it.
    OnMessageThread([&] { controller->SetParamValue(10, cutoff, 0.8f); });
    int result = -1;
    OnMessageThread([&] { result = controller->Presets().LoadPresetFromFile("Zeph V/User/Pack/Closed"); });
    ASSERT_EQ(result, PresetLoader::kPrepared);
    EXPECT_EQ(editsOfCutoff(0.8f), 0) << "the host was told the value the preset replaced";
    EXPECT_NEAR(Cutoff(), 0.05f, 1e-6f);
}

TEST_F(ZephPresets, ADamagedPresetChangesNothing)
{
    const fs::path broken = root.Path() / "Zeph V" / "User" / "Pack" / "Broken";
    fs::create_directories(broken.parent_path());
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // load. It opens like an archive but holds no complete preset.
    std::ofstream(broken, std::ios::binary) << "22 serialization::archive 17 0 0 7 Broken";
    ASSERT_TRUE(SaveWithCutoff("Pack", "Fine", 0.05f));
    const float before = Cutoff();
    std::string name;
    std::int32_t steps = 0;
    OnMessageThread([&] {
        // The name is set directly, with no file of that name involved, so a failed load that
        // touched the identity would show at once.
        controller->Presets().GetEditedPreset().mId.mName = "Kept";
        steps = controller->GetUndoSystem().GetSize();
    });
    struct Case
    {
        const char* path;
        int expected;
    };
    // The two results are kept apart: a file that exists but cannot be read is unreadable, whereas
    // an absent file and a path that climbs out of the root both count as not found.
    for (const Case& c : {Case{"Zeph V/User/Pack/Broken", PresetLoader::kUnreadable},
                          Case{"Zeph V/User/Pack/Missing", PresetLoader::kNotFound},
                          Case{"../../outside", PresetLoader::kNotFound}}) {
        SCOPED_TRACE(c.path);
        int result = -1;
        std::int32_t after = 0;
        OnMessageThread([&] {
            result = controller->Presets().LoadPresetFromFile(c.path);
            name = controller->Presets().GetEditedPresetId().mName;
            after = controller->GetUndoSystem().GetSize();
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_FLOAT_EQ(Cutoff(), before);
        EXPECT_EQ(name, "Kept");
        EXPECT_EQ(after, steps) << "no undo step for a load that did not happen";
    }
}

} // namespace

namespace {

// An imported preset of this product with one closed cutoff.
PresetData Imported(const std::string& pack, const std::string& name)
{
    // Builds the preset in memory only; nothing is stored until it is passed to the manager. Names
    // are taken over unchecked, so a test can pass one the library must refuse.
    PresetData preset;
    preset.mId.mPackName = pack;
    preset.mId.mName = name;
    preset.mId.mInstrumentId = 51;
    preset.mId.mType = "Pad";
    preset.mValues["Filter_Freq"] = 0.2f;
    return preset;
}

} // namespace

TEST_F(ZephPresets, ImportsGoIntoAPackOfTheirOwnAndNamesOutsideTheLibraryAreRefused)
{
    ASSERT_TRUE(SaveWithCutoff("Pack", "Name", 0.05f));
    ASSERT_TRUE(SaveWithCutoff("Bank", "Kept", 0.05f));
    // "Name" clashes with the preset saved above, "Other" does not, and "../Escape" is no file
    // name. The clash moves the whole import to Pack_1, "Other" included, and the refused name
    // does not stop the rest.
    std::vector<PresetData> presets{Imported("Pack", "Name"), Imported("Pack", "Other"), Imported("Pack", "../Escape")};
    struct Unique
    {
        const char* given;
        bool pack;
        const char* expected;
    };
    std::vector<std::string> answers;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        // Must run before the names are asked for: the import creates Pack_1, and that is why
        // "Pack" becomes "Pack_2" below.
        manager.AddPresetsToDataBase(presets, false);
        // "Free_3" loses its number because "Free" is not taken, while "Bank" is, so "Bank_3" gets
        // a further number. "Name" is a known preset and becomes "Name_1"; "Newname_x" is unknown
        // and ends in no number, so it stays.
        for (const Unique& c : {Unique{"Bank_3", true, "Bank_3_1"}, Unique{"Free_3", true, "Free"},
                                Unique{"Pack", true, "Pack_2"}, Unique{"Name", false, "Name_1"},
                                Unique{"Newname_x", false, "Newname_x"}})
            answers.push_back(c.pack ? manager.MakeUniquePackName(c.given) : manager.MakeUniquePresetName(c.given));
    });
    const fs::path user = root.Path() / "Zeph V" / "User";
    EXPECT_TRUE(fs::is_regular_file(user / "Pack_1" / "Name")) << "a known preset sends the import to a new pack";
    EXPECT_TRUE(fs::is_regular_file(user / "Pack_1" / "Other"));
    EXPECT_TRUE(fs::is_regular_file(user / "Pack" / "Name")) << "the library's preset stays as it was";
    // Pack/../Escape and Pack_1/../Escape both come down to this path.
    EXPECT_FALSE(fs::exists(user / "Escape"));
    EXPECT_FALSE(fs::exists(user / "Pack_1" / ".." / "Escape"));
    EXPECT_EQ(answers, (std::vector<std::string>{"Bank_3_1", "Free", "Pack_2", "Name_1", "Newname_x"}));
}

TEST_F(ZephPresets, PartsAndChildrenBecomeCurrentAndMarkTheSoundModified)
{
    struct Listener : IPresetManager::IListener
    {
        void OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part, std::int32_t variation) override
        {
            // Packs a notice into one text, name/part/variation, so the whole sequence can be
            // compared in order at the end.
            heard.push_back(identity.mName + "/" + std::to_string(part) + "/" + std::to_string(variation));
        }
        std::vector<std::string> heard;
    } listener;
    std::vector<std::string> marks;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        PresetData& edited = manager.GetEditedPreset();
        edited.mId.mName = "Whole";
        edited.mId.mMode = 1;
        edited.mParts = {PresetDataId("P", "First", "", ""), PresetDataId("P", "Second", "", "")};
        edited.mPartChildren.assign(2, {});
        // The second entry belongs to mParts[1], which the calls name part 2.
        edited.mPartChildren[1] = {PresetDataId("P", "Child", "", "")};
        // Clears the mark first, so the "*" read below can only come from choosing the part.
        manager.SetModified(false);
        manager.SetCurrentPart(1, 0);
        marks.push_back(manager.GetModifiedMark());
        // Registered after the first SetCurrentPart, which is therefore not in the expected list.
        manager.AddListener(&listener);
        manager.SetCurrentPart(3, 0); // no such part: only the mark
        // Part 0 is the whole preset; as its mode is 1, variation 1 is looked up among its parts,
        // which gives mParts[1] and the notice "Second/0/1".
        manager.SetCurrentPart(0, 1);
        manager.SetCurrentPart(2, 0); // the part is a single: the part itself
        // Now the part has children of its own, so the same call that gave "Second/2/-1" gives
        // "Child/2/0".
        edited.mParts[1].mMode = 1;
        manager.SetCurrentPart(2, 0);
        manager.SetChildName("Renamed", 2, 0);
        // Part 2 has one child, so index 5 names none: nothing is renamed and no notice is sent.
        manager.SetChildName("Nobody", 2, 5);
        manager.RemoveListener(&listener);
    });
    EXPECT_EQ(marks, std::vector<std::string>{"*"});
    // Four notices for six calls: the part that does not exist and the child that does not exist
    // are silent.
    EXPECT_EQ(listener.heard,
              (std::vector<std::string>{"Second/0/1", "Second/2/-1", "Child/2/0", "Renamed/2/0"}));
}

TEST_F(ZephPresets, MultiAndSingleConversionsSetThePresetModeAndWaitForALoad)
{
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "PresetMode", index));
    const std::uint32_t mode = MakeParamId(0, index);
    // Values the parameter does not take in this test, so a read that never happened cannot pass
    // for 0 or 1.
    float multi = -1.0f, single = -1.0f;
    bool refused = true, converted = false, marked = false, sameIdentity = false;
    std::string named;
    ASSERT_TRUE(SaveWithCutoff("Pack", "Pending", 0.05f));
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        manager.GetEditedPreset().mId.mName = "Sound";
        manager.ConvertCurrentEditedPresetFromSingleToMulti(false);
        multi = controller->GetParamFloat(mode);
        manager.ConvertCurrentEditedPresetFromMultiToSingle();
        single = controller->GetParamFloat(mode);

        // A load in preparation: the conversion would change the preset under it.
        const std::string pending = (root.Path() / "Zeph V" / "User" / "Pack" / "Pending").string();
        // The load is prepared but not carried out, which is the state in which a conversion must
        // be refused. A failed assertion leaves only the lambda; the test then still fails through
        // converted, which stays false.
        ASSERT_EQ(manager.GetPresetLoader().InitPresetToLoad(0, pending, 51, true, false), PresetLoader::kPrepared);
        refused = !manager.ConvertSingleOnSlot1ToMulti();
        manager.GetPresetLoader().ClearPendingPreset();
        manager.CancelPresetUndoStep(); // the prepared load's step, which no load closes now
        // The same call as the refused one, now with no load pending, so the pending load was the
        // reason for the refusal.
        converted = manager.ConvertSingleOnSlot1ToMulti();
        PresetData& edited = manager.GetEditedPreset();
        marked = edited.mId.mConvertedFromSingle;
        // A copy that differs from the edited identity in the mark alone; comparing the two shows
        // that the mark is ignored.
        PresetDataId plain = edited.mId;
        plain.mConvertedFromSingle = false;
        sameIdentity = plain == edited.mId;
        edited.mParts = {PresetDataId("P", "Upper", "", ""), PresetDataId("P", "Lower", "", "")};
        // Takes the number of the part to drop, counted from 1: without "Lower" the remaining part
        // "Upper" gives the single its name.
        manager.TurnMultiToSingle(2);
        named = edited.mId.mName;
    });
    EXPECT_EQ(multi, 1.0f);
    EXPECT_EQ(single, 0.0f);
    EXPECT_TRUE(refused) << "no conversion during a preset load";
    EXPECT_TRUE(converted);
    EXPECT_TRUE(marked) << "the multi remembers it was a single";
    EXPECT_TRUE(sameIdentity) << "the mark is no part of the identity's comparison";
    EXPECT_EQ(named, "Upper") << "dropping part 2 names the single after part 1";
}

// Choosing which slot is edited tells the macros; going back to the whole preset ends an
// assignment begun on a part's macros, and only that.
TEST_F(ZephPresets, TheEditedSlotIsTheMacrosCurrentSlotAndTheWholePresetEndsAPartsAssignment)
{
    std::uint32_t index = 0;
    ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "MapAssignModeOn", index));
    const std::uint32_t assign = MakeParamId(0, index);
    struct Case { std::uint32_t selected; std::int32_t edited; float after; };
    // Each row gives the macros' slot before, the slot then edited, and the assign mode after.
    // From part 1 or 2 to the whole preset ends it; staying on the whole preset, or going from
    // part 1 to part 2, leaves it on.
    const Case cases[] = {{1, 0, 0.0f}, {2, 0, 0.0f}, {0, 0, 1.0f}, {1, 2, 1.0f}};
    for (const Case& c : cases) {
        // A slot number that occurs in no case, so an unanswered query is noticed.
        std::uint32_t current = 99;
        float after = -1.0f;
        OnMessageThread([&] {
            ParamMappingMgr* macros = controller->GetMacroManager();
            ASSERT_NE(macros, nullptr);
            controller->SetParamValue(2, assign, 1.0f);
            // Has to come before SetEditedSlot, which compares the slot left with the slot entered
            // to decide about the assignment.
            macros->SetSelectedSlot(c.selected);
            controller->Presets().SetEditedSlot(c.edited);
            current = macros->GetCurrentSlot();
            after = controller->GetParamFloat(assign);
            // The cases share one controller, so slot and assign mode are put back for the next
            // round.
            macros->SetSelectedSlot(0);
            controller->SetParamValue(2, assign, 0.0f);
        });
        EXPECT_EQ(current, static_cast<std::uint32_t>(c.edited)) << "selected " << c.selected << " edited " << c.edited;
        EXPECT_EQ(after, c.after) << "selected " << c.selected << " edited " << c.edited;
    }
}

TEST_F(ZephPresets, UsageCountsAndTheControllerSettingsTheEditorReads)
{
    std::vector<std::string> usage;
    std::string byDisplay, unknown;
    std::int32_t level = -1;
    bool minimal = false;
    float tab = -2.0f;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        // Counted twice, read back as the text "2": usage values are kept as text whatever they
        // hold.
        manager.IncrementUsageCounter("Preset", "Clicked");
        manager.IncrementUsageCounter("Preset", "Clicked");
        manager.SetUsageValue("Session", "Host", "Test Host");
        manager.IncrementUsageCounter("Session", "Host"); // a text counts from 0
        usage = {manager.GetUsageValue("Preset", "Clicked"), manager.GetUsageValue("Session", "Host")};
        // Goes there and back: the display name of the cutoff must lead to its internal name. An
        // unknown display name gives an empty text, not an error.
        byDisplay = manager.FindParamNameByDisplayName(manager.GetParamDisplayName(cutoff));
        unknown = manager.FindParamNameByDisplayName("No Such Knob");
        // A framework parameter kept in the preference file: put back to 0 afterwards.
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Minimalistic View", index));
        const std::uint32_t view = MakeParamId(0, index);
        controller->SetParamValue(10, view, 1.0f);
        level = manager.GetMinimalisticViewLevel();
        minimal = manager.IsMinimalisticView();
        controller->SetParamValue(10, view, 0.0f);
        // Joins both readings into one flag, which is true only if the view was on at 1 and is off
        // again at 0.
        minimal = minimal && !manager.IsMinimalisticView();
        manager.SetMapControllerTab(1.0f);
        tab = manager.GetMapControllerTab();
        // Sets the tab back, as with the view above, so the test leaves no changed setting behind.
        manager.SetMapControllerTab(0.0f);
    });
    EXPECT_EQ(usage, (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(byDisplay, "Filter_Freq");
    EXPECT_EQ(unknown, "");
    EXPECT_EQ(level, 3) << "the whole range is level 3";
    EXPECT_TRUE(minimal) << "on at 1, off at 0";
    EXPECT_EQ(tab, 1.0f) << "the macro tab parameter follows";
}

TEST_F(ZephPresets, APresetLoadedOnAPartChangesThatPartAndUndoesAsOneStep)
{
    const float original = Cutoff();
    ASSERT_TRUE(SaveWithCutoff("Parts", "Closed Part", 0.05f));
    PresetDataId identity;
    identity.mName = "Closed Part";
    identity.mPackName = "Parts";
    identity.mInstrumentId = 51;
    bool loaded = false, missing = true;
    std::int32_t stepsBefore = 0, stepsAfter = 0;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        stepsBefore = controller->GetUndoSystem().GetSize();
        // Differs from the stored identity in the name only, so it is the library lookup that
        // fails.
        PresetDataId nowhere = identity;
        nowhere.mName = "Not Stored";
        missing = manager.LoadPresetOnPart(nowhere, -1, 0);
        loaded = manager.LoadPresetOnPart(identity, -1, 0);
        stepsAfter = controller->GetUndoSystem().GetSize();
    });
    EXPECT_FALSE(missing) << "a preset the library does not hold changes nothing";
    ASSERT_TRUE(loaded);
    EXPECT_NEAR(Cutoff(), 0.05f, 1e-6f);
    // The count before was taken ahead of both calls, so one step more also means that the failed
    // load added none.
    EXPECT_EQ(stepsAfter, stepsBefore + 1) << "one undo step";
    OnMessageThread([&] { controller->GetUndoSystem().Undo(); });
    EXPECT_FLOAT_EQ(Cutoff(), original);
}

TEST_F(ZephPresets, TheSoundDesignSwitchLivesInItsMarkerAndSavesFactoryPresets)
{
    const fs::path marker = root.Path() / "sounddesignmode.txt";
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        bool present, on;
    };
    // The content decides, not just the presence: only "0" switches off, while an empty file
    // counts as on.
    for (const Case& c : {Case{"no marker", nullptr, false, false}, Case{"0", "0", true, false},
                          Case{"empty", "", true, true}, Case{"1", "1", true, true}}) {
        // Clears the file of the previous case; when there is none, fs::remove simply returns
        // false.
        fs::remove(marker);
        if (c.content != nullptr)
            std::ofstream(marker, std::ios::binary) << c.content;
        const std::uint32_t flags = IsSoundDesignMode(marker.string());
        EXPECT_EQ(IsSoundDesignMarkerPresent(flags), c.present) << c.name;
        EXPECT_EQ(IsSoundDesignMarkerOn(flags), c.on) << c.name;
    }
    OnMessageThread([&] {
        // The path is set first, so the switch writes the marker in the scratch folder and not in
        // its usual place.
        controller->Presets().SetSoundDesignMarkerPath(marker.string());
        controller->Presets().SetSoundDesignMode(true);
    });
    EXPECT_TRUE(IsSoundDesignMarkerOn(IsSoundDesignMode(marker.string())));
    ASSERT_TRUE(SaveWithCutoff("Designs", "Factory Lead", 0.3f));
    // The same helper wrote under "User" in the other tests; with the mode on, the preset goes to
    // "Factory" in the same pack and name scheme.
    EXPECT_TRUE(fs::is_regular_file(root.Path() / "Zeph V" / "Factory" / "Designs" / "Factory Lead"));
    OnMessageThread([&] { controller->Presets().SetSoundDesignMode(false); });
    // Switching off is judged by reading the marker again, whichever way it is turned off, and no
    // temporary file may stay beside it.
    EXPECT_FALSE(IsSoundDesignMarkerOn(IsSoundDesignMode(marker.string())));
    EXPECT_FALSE(fs::exists(marker.string() + ".tmp"));
}

TEST_F(ZephPresets, NextAndPreviousStepThroughTheCurrentPlaylistUntilARowIsChosen)
{
    ASSERT_TRUE(SaveWithCutoff("Steps", "Alpha", 0.10f));
    ASSERT_TRUE(SaveWithCutoff("Steps", "Beta", 0.20f));
    ASSERT_TRUE(SaveWithCutoff("Steps", "Gamma", 0.30f));
    std::vector<std::string> names;
    std::vector<std::int32_t> answers;
    OnMessageThread([&] {
        PresetManager& manager = controller->Presets();
        PluginBrowserController& browser = *manager.GetBrowserController();
        // Songs of the test's own: the bundle's playlist folder is shared by other tests. (The
        // concerts go two levels above the songs' folder: inside the test's folder as well.)
        browser.CreatePlaylistController((root.Path() / "User" / "Playlist").string());
        PlaylistController& playlist = *browser.GetPlaylistController();
        // The song plays Gamma, then Alpha: not the list's order.
        std::vector<PresetData> entries(2);
        const fs::path steps = root.Path() / "Zeph V" / "User" / "Steps";
        // The assertions in this block leave only the lambda. The names and answers collected so
        // far are then too few, so the comparisons at the end fail as well.
        ASSERT_TRUE(PresetData::ReadPresetFile(steps / "Gamma", entries[0], false, false));
        ASSERT_TRUE(PresetData::ReadPresetFile(steps / "Alpha", entries[1], false, false));
        ASSERT_TRUE(playlist.CreatePlaylist("Set", -1, true));
        playlist.AddPresetsToPlaylist(entries, 0, -1);
        // Choosing an item of the song also loads it, so the edited preset is "Gamma" before the
        // first step.
        ASSERT_TRUE(playlist.SelectItemInSong(0, 0));
        names.push_back(manager.GetEditedPresetId().mName);
        answers.push_back(browser.SelectNextPreset(true));
        names.push_back(manager.GetEditedPresetId().mName);
        answers.push_back(browser.SelectPreviousPreset(true));
        names.push_back(manager.GetEditedPresetId().mName);

        // A row chosen in the browser ends the playlist's turn: stepping follows the list again.
        browser.SelectPacks({"Steps"});
        browser.RefreshResults(true, true);
        ASSERT_EQ(browser.GetModel().mResults.size(), 3u);
        // Row 0 is "Alpha"; the next step must therefore reach row 1, "Beta", and not the song's
        // following item.
        ASSERT_TRUE(browser.LoadResultRow(0));
        EXPECT_EQ(playlist.GetCurrentItemIndex(), -1);
        answers.push_back(browser.SelectNextPreset(true));
        names.push_back(manager.GetEditedPresetId().mName);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Gamma", "Alpha", "Gamma", "Beta"}));
    // A step within the song answers -1, a step in the list answers the new row. This tells the
    // two apart even where both would lead to the same preset.
    EXPECT_EQ(answers, (std::vector<std::int32_t>{-1, -1, 1}));
}

// The product's sound has no numbered children: a group copy is refused and moves nothing.
TEST_F(ZephPresets, AChildCopyIsRefusedForTheProductsSoundAndChangesNothing)
{
    const float before = Cutoff();
    // Both start as true, the answer the test rejects. Copying child 1 onto itself must be refused
    // too, and not be reported as done because there was nothing to move.
    bool copied = true, same = true;
    OnMessageThread([&] {
        copied = controller->Presets().CopyChildToChild(0, 1);
        same = controller->Presets().CopyChildToChild(1, 1);
    });
    EXPECT_FALSE(copied);
    EXPECT_FALSE(same);
    EXPECT_FLOAT_EQ(Cutoff(), before);
}
