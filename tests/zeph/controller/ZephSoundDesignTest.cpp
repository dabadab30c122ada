// Presets the sound design manager fixed and bulk-set, given to the built bundle as a host gives
// a state: each loads with the value set and sounds sample for sample as the reference preset
// made in memory with the same values does.

#include "support/MessageThreadCall.h"
#include "support/vst3/ProcessingRate.h"
#include "BundleInstance.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::SoundDesignManager;
using Kestova::WrapperLib::JuceMessageThread;
namespace fs = std::filesystem;

using ZephTest::kRate;

// Serves as the instance's block size, the event and sample buffers' size and the length of each
// process call in Render, so the three stay equal.
constexpr int32 kBlock480 = 480;

// Lets the test give the inherited controller a preset manager and browser on a folder of its own.
// Prepare must run before Presets, which dereferences the manager pointer unchecked.
class LibraryController : public Kestova::Zeph::ZephController
{
public:
    void Prepare(const fs::path& root)
    {
        mPresetManager = std::make_unique<Kestova::WrapperLib::PresetManager>(*this);
        mPresetManager->SetPresetRootFolder(root.string());
        // The browser is built with a reference to the manager, so the manager has to exist first;
        // the database sits beside the presets in the root folder.
        mPresetManager->SetBrowserController(std::make_unique<Kestova::WrapperLib::PluginBrowserController>(
            (root / "db.db3").string(), *mPresetManager, std::vector<std::string>{}));
        mPresetManager->GetBrowserController()->SetPresetRoot(root.string());
    }
    Kestova::WrapperLib::PresetManager& Presets() { return *mPresetManager; }
};

// Linear search by exact title; the first match wins, and an index whose info cannot be read is
// passed over. Without a match the answer is kNoParamId, not an error.
ParamID FindByTitle(IEditController& controller, const std::string& title)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index) {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) == kResultOk && ZephTest::HostText(info.title) == title)
            return info.id;
    }
    return kNoParamId;
}

// A fresh instance given `state`, playing a chord: its first output channel.
std::vector<float> Render(ZephTest::Vst3::PluginModule& module, const std::string& state, double* cutoff = nullptr)
{
    // Declared before the instance, so it is destroyed after it.
    ZephTest::Vst3::HostContext host;
    ZephTest::BundleInstance instance(module, host, kBlock480, kRate);
    EXPECT_TRUE(instance.ready);
    // The function returns a value, so a fatal ASSERT cannot be used here; this return stops the
    // render instead, and the caller gets an empty vector.
    if (!instance.ready)
        return {};
    EXPECT_EQ(instance.LoadState(state), kResultOk);
    // Read before any block is processed, so the value comes from loading the state alone.
    if (cutoff != nullptr)
        *cutoff = instance.controller->getParamNormalized(FindByTitle(*instance.controller, "Filter Cutoff"));
    ZephTest::Vst3::ProcessDataBuilder data(kBlock480);
    std::vector<float> out;
    // 40 blocks of 480 frames give 19200 samples. The two keys struck in the first block are never
    // released, so the whole render is of a held chord.
    for (int block = 0; block < 40; ++block) {
        // Without this the note-ons of block 0 would be sent again with every later block.
        data.inputEvents.Clear();
        if (block == 0) {
            data.inputEvents.AddNoteOn(0, 48, 0.8f);
            data.inputEvents.AddNoteOn(0, 55, 0.8f);
        }
        EXPECT_EQ(instance.processor->process(data.Block(kBlock480, false, kRate)), kResultOk);
        for (int32 frame = 0; frame < kBlock480; ++frame)
            out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
    }
    return out;
}

// Root mean square, summed in double: {0.6, 0.8} gives sqrt(1.0 / 2), about 0.707. Empty input
// gives 0, so a render that failed cannot pass the loudness check in the test.
double Rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

using ZephTest::OnMessageThread;

TEST(ZephSoundDesign, FixedAndBulkSetPresetsLoadAndSoundAsTheReference)
{
    ZephTest::BundleCopy bundle;
    ZephTest::Vst3::PluginModule module(bundle.Module().string());
    ASSERT_TRUE(module.IsLoaded()) << module.Error();

    // The plug-in's own sound, as a preset record.
    PresetData sound;
    {
        ZephTest::Vst3::HostContext host;
        ZephTest::BundleInstance instance(module, host, kBlock480, kRate);
        ASSERT_TRUE(instance.ready);
        // The saved state parses as a preset record, which is why a preset file's bytes can later
        // be handed to LoadState unchanged.
        std::istringstream in(instance.SaveState());
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, sound, error)) << error;
    }
    // The reference is made below with operator[], which would quietly add an entry if this key
    // were absent.
    ASSERT_EQ(sound.mValues.count("Filter_Freq"), 1u);

    // A pack of that sound with a name and a favourite mark the validation finds.
    ZephTest::ScratchFolder scratch;
    const fs::path root = scratch.Path() / "Presets";
    PresetData planted = sound;
    // The space after the parenthesis is what kCodeOpenParenSpace reports; the favourite mark
    // below is what kCodeFavorite reports.
    planted.mId.mName = "Pad ( Warm)";
    planted.mId.mPackName = "Sound Check";
    planted.mId.mInstrumentId = kInstrumentZeph;
    planted.mId.mIsFactory = true;
    planted.mId.mIsFavorite = true;
    planted.mId.mSoundDesigner = "Kestova";
    planted.mId.mType = "Pad";
    planted.mId.mSubtype = "Evolving Pad";
    planted.mId.mComment = "A warm pad for the sound check.";
    // Written before the database is populated, so the preset is on disk when the browser looks
    // for it.
    ASSERT_TRUE(PresetData::WritePresetFile(PresetFileBatch::PresetPath(root, planted.mId), planted));

    auto* controller = new LibraryController();
    controller->Prepare(root);
    std::unique_ptr<ControllerSoundDesigner> designer;
    OnMessageThread([&] {
        controller->Presets().GetBrowserController()->populateDatabase(true);
        SoundDesignSettings settings;
        settings.mUserFolder = scratch.Path() / "User";
        designer = std::make_unique<ControllerSoundDesigner>(&controller->Presets(), kInstrumentZeph, std::move(settings));
        ASSERT_TRUE(designer->LoadPack("Sound Check"));
        designer->RunTask([&] { designer->ValidatePack(); }, false);
        for (const std::int32_t code : {kCodeOpenParenSpace, kCodeFavorite}) {
            // Checks that the code has an entry before at() looks it up, since at() throws on a
            // missing key.
            ASSERT_EQ(designer->GetErrors().Issues().count(code), 1u) << code;
            // A copy, so the issue stays valid even if fixing it changes the list it came from.
            ValidationIssue issue = designer->GetErrors().Issues().at(code).front();
            EXPECT_TRUE(designer->FixIssue(issue, true)) << code;
        }
        designer->RunTask([&] { designer->SetParameterOnAllPresets("Filter_Freq", "0.25", false); }, false);
        // The pack holds just the planted preset, hence the count of 1.
        EXPECT_EQ(designer->GetStatus().mMessage, "Filter_Freq  changed to 0.25 for 1 presets");
        // The designer holds a pointer to the controller's preset manager, so it goes before the
        // controller is released, and on the message thread where it was made.
        designer.reset();
    });
    controller->release();

    // The path follows from the id, so the corrected name means another file: the new one must
    // exist and the one under the old name must be gone, which tells a rename from a copy.
    PresetDataId fixedId = planted.mId;
    fixedId.mName = "Pad (Warm)";
    const fs::path fixed = PresetFileBatch::PresetPath(root, fixedId);
    ASSERT_TRUE(fs::is_regular_file(fixed));
    EXPECT_FALSE(fs::exists(PresetFileBatch::PresetPath(root, planted.mId)));

    // Copied from the sound itself, not from the planted preset, so name, pack and the other
    // details differ and only the cutoff is set alike. 0.25 is exact in binary, so the text "0.25"
    // and this literal can agree to the last bit.
    PresetData reference = sound;
    reference.mValues["Filter_Freq"] = 0.25f;
    std::ostringstream referenceBytes;
    reference.SaveToStream(referenceBytes);

    // Outside the normalized range of 0 to 1, so a cutoff that was never read fails the check
    // below.
    double cutoff = -1.0;
    const std::vector<float> expected = Render(module, referenceBytes.str());
    const std::vector<float> rendered = Render(module, ZephTest::ReadFile(fixed), &cutoff);
    EXPECT_NEAR(cutoff, 0.25, 1e-6);
    // Fatal, because the loop below indexes both renders by the length of one.
    ASSERT_EQ(rendered.size(), expected.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(rendered[i]) - expected[i]));
    std::printf("sound check: rms %.4f, largest difference %.3g\n", Rms(rendered), worst);
    EXPECT_GT(Rms(expected), 1e-3) << "the reference plays";
    // Exact equality is meant: both renders start from fresh instances with the same events and
    // block size, so one differing sample fails. The loudness check before it keeps two silent
    // renders from passing.
    EXPECT_EQ(worst, 0.0);
    // The edit is heard: the untouched sound differs.
    std::ostringstream soundBytes;
    sound.SaveToStream(soundBytes);
    const std::vector<float> untouched = Render(module, soundBytes.str());
    double moved = 0.0;
    // Bounded by both lengths, as these two sizes are not asserted equal.
    for (std::size_t i = 0; i < expected.size() && i < untouched.size(); ++i)
        moved = std::max(moved, std::fabs(static_cast<double>(untouched[i]) - expected[i]));
    // If the cutoff had no audible effect, the zero difference above would prove nothing about the
    // edit.
    EXPECT_GT(moved, 1e-3);
}

} // namespace
