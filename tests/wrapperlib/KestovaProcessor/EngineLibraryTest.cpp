/*
 * Loads engine modules through LoadEngineLibrary and checks the resulting factories, the logged
 * lines and the sound of the engines made from them. The usual path runs from a module path to an
 * open DynamicLibrary, then to EngineFactories, then to a handler that is initialised, given a
 * sample rate and fed blocks. Teardown goes the other way: handler first, then factories, then the
 * library, because the objects run code that lives in the module. The fake modules are steered
 * through a settings object inside the module itself, while the path tests work on scratch folders
 * and look for modules left resident in the process.
 */
#include "wrapperlib/KestovaProcessor/HostRig.h"
#include "platform/ModulePath.h"
#include "wrapperlib/src/KestovaProcessor/EngineLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace ZephTest;
using Kestova::DynamicLibrary;
using Kestova::WrapperLib::EngineFactories;
using Kestova::WrapperLib::EngineLibraryPath;
using Kestova::WrapperLib::LoadEngineLibrary;
using Kestova::WrapperLib::MultiPlugInHandler;
using Kestova::WrapperLib::PluginLibraryFolder;
namespace fs = std::filesystem;

// The fake engine module's settings, reached through a second handle on the same loaded module.
class FakeModuleSettings
{
public:
    // Opening a module that is already loaded gives another reference to the same image, so a flag
    // set here is seen by the engine code that a test loads through its own DynamicLibrary. The
    // settings start from their defaults, whatever an earlier user of the module left in them.
    explicit FakeModuleSettings(const char* path)
    {
        EXPECT_TRUE(mLibrary.Open(path)) << mLibrary.LastError();
        using Accessor = FakeEngineSettings* (*)();
        mSettings = mLibrary.SymbolAs<Accessor>("zeph_fake_engine_settings")();
        *mSettings = FakeEngineSettings{};
    }
    // The body runs before mLibrary is destroyed, so the module is still mapped when its settings
    // are written back to defaults.
    ~FakeModuleSettings() { *mSettings = FakeEngineSettings{}; }
    FakeEngineSettings& operator*() { return *mSettings; }
    FakeEngineSettings* operator->() { return mSettings; }

private:
    DynamicLibrary mLibrary;
    // Points into the module's own data, so it is valid only while mLibrary holds the module open.
    FakeEngineSettings* mSettings = nullptr;
};

std::vector<std::string> LoadingLines(const LogCapture& log)
{
    return log.Messages();
}

TEST(EngineLibrary, LoadSequenceLogsEveryStep)
{
    // Declared before the library, so it is destroyed last and its handle keeps the module mapped
    // even after library.Close() below.
    FakeModuleSettings settings(ZEPH_FAKE_ENGINE_MODULE);
    const std::string path = ZEPH_FAKE_ENGINE_MODULE;
    LogCapture log({"process"});
    DynamicLibrary library;
    EngineFactories factories = LoadEngineLibrary(library, path);
    ASSERT_NE(factories.processor, nullptr) << log.All();
    EXPECT_EQ(factories.preProcessor, nullptr);
    // The whole vector is compared, so an extra, missing or reordered line in the "process"
    // category fails the test, not just a changed text.
    const std::vector<std::string> expected{"Loading PlugIn " + path + "...",
                                            "Loaded.",
                                            "Factory Create Ptr found.",
                                            "Factory loaded",
                                            " -- Version : 1.2.3",
                                            " -- Vendor  : Fake Vendor",
                                            " -- Name    : FakeEngine"};
    EXPECT_EQ(LoadingLines(log), expected);

    // The whole life of an engine: processor, init, parameters, set-up, blocks, terminate.
    log.Clear();
    {
        // The handler gets a plain pointer from factories.processor, which keeps ownership. The
        // inner scope ends the handler while its factory still exists, and lets the destructor's
        // log line be counted afterwards.
        PlugInHandler handler(factories.processor->mProductName, factories.processor.get());
        ASSERT_TRUE(handler.Init(false));
        EXPECT_EQ(handler.GetParamInfos().size(), 4u);
        const float rate = 44100.0f;
        ASSERT_TRUE(handler.SetUpProcessing(&rate));
        // Input and output start with different non-zero values, so a 0.0 or 0.5 read from the
        // output later must have been written by Process and cannot be a leftover 1.0.
        std::vector<float> in(128, 0.5f), out(128, 1.0f);
        float* ins[] = {in.data(), in.data()};
        float* outs[] = {out.data(), out.data()};
        KestovaProcessData data;
        data.mInputs = ins;
        data.mInputsNb = 2;
        data.mOutputs = outs;
        data.mOutputsNb = 2;
        data.mFrames = 128;
        EXPECT_TRUE(handler.Process(&data));
        // At 44100 Hz the engine works in blocks of 44, and output lags input by one such block:
        // samples 0 to 43 are silence and sample 44 is the first input sample, 0.5.
        EXPECT_EQ(out[43], 0.0f);
        EXPECT_EQ(out[44], 0.5f);
    }
    EXPECT_EQ(log.Count("Changed rebufferized buffer size to 44 samples"), 1u) << log.All();
    EXPECT_EQ(log.Count("Dtor (call terminate) for plugins FakeEngine..."), 1u);
    // The factories go before the library is closed, since destroying them afterwards could run
    // code that is no longer mapped.
    factories = {};
    library.Close();
}

TEST(EngineLibrary, FailuresGiveNoFactoriesAndTheirLine)
{
    ScratchFolder folder;
    const std::string missing = folder / "libmissing.so";
    const std::string notALibrary = folder / "libgarbage.so";
    WriteFile(notALibrary, "this is not an ELF file");
    // Holds the fake module open across the cases, so that a flag set by arrange is still in place
    // when LoadEngineLibrary opens the same module.
    FakeModuleSettings settings(ZEPH_FAKE_ENGINE_MODULE);

    struct Case
    {
        const char* name;
        std::string path;
        std::function<void()> arrange;
        std::string line;
    };
    // The cases follow the load sequence, each failing one step later: no file, a file the loader
    // rejects, a loadable library without the export, an export that returns null, and one that
    // throws. Expected lines ending in "Error : " stop before the text that follows, so the test
    // does not depend on its wording.
    const std::vector<Case> cases{
        {"missing", missing, [] {}, "Library not found - Path = " + missing},
        {"not a library", notALibrary, [] {}, "Library not loaded - Path = " + notALibrary + " Error : "},
        {"no factory export", ZEPH_FIXTURE_LIBRARY, [] {}, "Factory Create Error : "},
        {"null factory", ZEPH_FAKE_ENGINE_MODULE, [&] { settings->nullFactory = true; },
         "ERROR : Factory could not be created"},
        {"factory throws", ZEPH_FAKE_ENGINE_MODULE, [&] { settings->throwInFactory = true; },
         "ERROR : exception caught"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *settings = FakeEngineSettings{};
        // Runs after the reset above; otherwise nullFactory from one case would still be set when
        // the throwing case runs.
        c.arrange();
        LogCapture log({"process"});
        // Declared before the factories, so it is destroyed after them when the iteration ends.
        DynamicLibrary library;
        const EngineFactories factories = LoadEngineLibrary(library, c.path);
        EXPECT_EQ(factories.processor, nullptr);
        EXPECT_EQ(factories.preProcessor, nullptr);
        EXPECT_EQ(log.Count(c.line), 1u) << log.All();
        EXPECT_EQ(log.Count("Factory loaded"), 0u);
    }
    {
        LogCapture log({"process"});
        DynamicLibrary library;
        LoadEngineLibrary(library, missing);
        EXPECT_EQ(log.Count("Loaded."), 0u); // no load attempt for a missing file
        EXPECT_FALSE(library.IsOpen());
    }
}

TEST(EngineLibrary, PreProcessorExportGivesATwoProcessorHandler)
{
    LogCapture log({"process"});
    DynamicLibrary library;
    EngineFactories factories = LoadEngineLibrary(library, ZEPH_FAKE_PRE_ENGINE_MODULE);
    ASSERT_NE(factories.processor, nullptr);
    ASSERT_NE(factories.preProcessor, nullptr);
    EXPECT_STREQ(factories.preProcessor->mProductName, "FakePreEngine");
    {
        MultiPlugInHandler handler("FakeEngine", factories.processor.get(), factories.preProcessor.get());
        ASSERT_TRUE(handler.Init(false));
        // Both engines share one id range: the offset of 4 separates the two sets, and 4 + 4
        // parameters give the 8 counted below.
        EXPECT_EQ(handler.GetIdOffset(), 4);
        EXPECT_EQ(handler.GetParamInfos().size(), 8u);
    }
    factories = {};
}

TEST(EngineLibrary, LoadingAgainFreesThePreviousModule)
{
    DynamicLibrary library;
    EngineFactories first = LoadEngineLibrary(library, ZEPH_FAKE_ENGINE_MODULE);
    ASSERT_NE(first.processor, nullptr);
    // The factory must be gone before the next load, because reusing the same DynamicLibrary drops
    // the module it came from.
    first = {};
    EngineFactories second = LoadEngineLibrary(library, ZEPH_FAKE_PRE_ENGINE_MODULE);
    ASSERT_NE(second.processor, nullptr);
    // RTLD_NOLOAD loads nothing and returns a handle only if the module is already resident, so
    // null shows it was unloaded. This holds only while nothing else in the process keeps that
    // module open, which is why no FakeModuleSettings is used here.
    EXPECT_EQ(dlopen(ZEPH_FAKE_ENGINE_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
    second = {};
}

TEST(EngineLibrary, PathIsTranslatedInsideTheGivenFolderOnly)
{
    ScratchFolder bundle;
    const std::string folder = bundle.Path().string() + "/";
    struct Case
    {
        const char* name;
        std::string libraryName;
        std::string expected;
    };
    // The only library file in the folder. The "lib" form is chosen because it exists;
    // zephProcessor.so does not exist, yet its path is still returned, so a missing file is left
    // for the load step to report.
    WriteFile(bundle.Path() / "libWithPrefix.so", "x");
    for (const Case& c : {Case{"windows name", "zephProcessor.dll", folder + "zephProcessor.so"},
                          Case{"lib prefix preferred", "WithPrefix.dll", folder + "libWithPrefix.so"},
                          Case{"folders dropped", "..\\..\\other\\zephProcessor.dll", folder + "zephProcessor.so"},
                          Case{"slashes dropped", "../x/zephProcessor", folder + "zephProcessor.so"},
                          Case{"no name", "..", ""}}) {
        EXPECT_EQ(EngineLibraryPath(folder, c.libraryName), c.expected) << c.name;
    }
    // A folder that is relative or empty gives an empty path, not one that would depend on the
    // current folder.
    EXPECT_EQ(EngineLibraryPath("relative/folder", "zephProcessor.dll"), "");
    EXPECT_EQ(EngineLibraryPath("", "zephProcessor.dll"), "");

    const std::string own = PluginLibraryFolder();
    // Stops the test here on an empty string, for which front() and back() below would be
    // undefined.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.front(), '/');
    EXPECT_EQ(own.back(), '/');
    EXPECT_TRUE(fs::exists(own + fs::path(Kestova::Platform::ExecutablePath()).filename().string()));
}

// A library planted in the host's current folder is never loaded: the bundle folder is searched
// by absolute path only, and a relative path is refused before the loader sees it.
TEST(EngineLibrary, APlantedLibraryInTheCurrentFolderIsNotLoaded)
{
    ScratchFolder current;
    ScratchFolder bundle; // holds no engine
    // Both spellings are planted, so a search of the current folder would find a match with or
    // without the "lib" prefix.
    for (const char* name : {"libPlanted.so", "Planted.so"})
        fs::copy_file(ZEPH_FAKE_ENGINE_MODULE, current.Path() / name);
    ScopedCurrentFolder inCurrent(current.Path());
    ScopedEnv libraryPath("LD_LIBRARY_PATH", ".");

    LogCapture log({"process"});
    // The first path is absolute but names no file in the bundle; the other three name files that
    // do exist relative to the current folder, and must still be reported as not found.
    for (const std::string& path :
         {EngineLibraryPath(bundle.Path().string(), "Planted.dll"), std::string("Planted.so"), std::string("./Planted.so"),
          std::string("libPlanted.so")}) {
        SCOPED_TRACE(path);
        DynamicLibrary library;
        const EngineFactories factories = LoadEngineLibrary(library, path);
        EXPECT_EQ(factories.processor, nullptr);
        EXPECT_FALSE(library.IsOpen());
        // The log is shared by the iterations, but each path differs right after "Path = ", so
        // each line is still counted once.
        EXPECT_EQ(log.Count("Library not found - Path = " + path), 1u) << log.All();
    }
    EXPECT_EQ(log.Count("Loaded."), 0u);
    for (const char* name : {"libPlanted.so", "Planted.so"}) {
        const std::string planted = (current.Path() / name).string();
        EXPECT_EQ(dlopen(planted.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << name;
    }
}

// The real engine module through the same sequence: 3211 parameters, 44-frame blocks at 44.1 kHz,
// one engine block of silence, then sound.
TEST(EngineLibrary, RealEngineModuleLoadsAndPlays)
{
    LogCapture log({"process"});
    DynamicLibrary library;
    EngineFactories factories = LoadEngineLibrary(library, ZEPH_ENGINE_MODULE);
    ASSERT_NE(factories.processor, nullptr) << log.All();
    EXPECT_EQ(factories.preProcessor, nullptr);
    {
        PlugInHandler handler(factories.processor->mProductName, factories.processor.get());
        ASSERT_TRUE(handler.Init(false)) << log.All();
        EXPECT_EQ(handler.GetParamInfos().size(), 3211u);
        // Every name maps once; a repeated name is logged and keeps its first index.
        EXPECT_EQ(handler.GetParamIndexByName().size() + log.Count("Duplicate param name: "), 3211u);
        EXPECT_EQ(log.Count("Duplicate param id: "), 0u) << log.All();
        EXPECT_EQ(handler.GetInfo()->mVersion, 5);
        const float rate = 44100.0f;
        ASSERT_TRUE(handler.SetUpProcessing(&rate));
        EXPECT_EQ(handler.GetInfo()->mBlockSize, 44);
        handler.ResetBuffers();

        const std::int32_t outputs = handler.GetInfo()->mOutputsNb;
        ASSERT_GE(outputs, 2);
        std::vector<std::vector<float>> channels(static_cast<std::size_t>(outputs), std::vector<float>(64));
        std::vector<float*> pointers;
        for (auto& channel : channels)
            pointers.push_back(channel.data());
        std::vector<float*> feedbacks(static_cast<std::size_t>(handler.GetInfo()->mFeedbacksNb));
        // Copies the handler's own buffer pointers; the handler keeps the storage, so they are
        // used only inside its scope.
        for (std::size_t s = 0; s < feedbacks.size(); ++s)
            feedbacks[s] = handler.GetFeedbackBuffers()[s];
        // A plain saw patch, sent as the first host block's parameter changes.
        std::vector<ParameterPacket> patch;
        for (const auto& [name, value] : std::vector<std::pair<std::string, float>>{
                 {"PresetLoading", 0.0f}, {"Master_Volume", 0.8f}, {"Osc_Saw1", 1.0f}, {"Osc_Level1", 0.7f},
                 {"Filter_Freq", 0.8f}, {"Env1_Attack", 0.02f}, {"Env1_Sustain", 1.0f}}) {
            const auto found = handler.GetParamIndexByName().find(name);
            ASSERT_NE(found, handler.GetParamIndexByName().end()) << name;
            patch.push_back({static_cast<std::uint32_t>(found->second), 0, value});
        }
        std::vector<float> left;
        for (int block = 0; block < 200; ++block) {
            std::vector<KestovaMIDIPacket> midi;
            // A single note-on, key 60 at velocity 110, goes in with the first block and is never
            // released, so the note is held for the whole run.
            if (block == 0)
                midi.push_back({0x90, 60, 110, 0, 0, 3});
            KestovaProcessData data;
            data.mOutputs = pointers.data();
            data.mOutputsNb = static_cast<std::uint32_t>(outputs);
            data.mFeedbacks = feedbacks.empty() ? nullptr : feedbacks.data();
            data.mFeedbacksNb = static_cast<std::uint32_t>(feedbacks.size());
            data.mFrames = 64;
            data.mSampleRate = rate;
            data.mTempo = 120.0f;
            data.mMidiEvents = midi.empty() ? nullptr : midi.data();
            data.mMidiEventsNb = static_cast<std::uint32_t>(midi.size());
            if (block == 0) {
                data.mParameterChanges = patch.data();
                data.mParameterChangesNb = static_cast<std::uint32_t>(patch.size());
            }
            ASSERT_TRUE(handler.Process(&data));
            // Gathers 200 blocks of 64 frames, 12800 samples or about 0.29 seconds, so the checks
            // below can look across block borders.
            left.insert(left.end(), channels[0].begin(), channels[0].end());
        }
        for (std::size_t i = 0; i < 44; ++i)
            EXPECT_EQ(left[i], 0.0f) << i;
        float peak = 0.0f;
        for (float sample : left) {
            // Checked per sample because std::max(peak, NaN) keeps peak, so a NaN would not show
            // in the final value.
            ASSERT_TRUE(std::isfinite(sample));
            peak = std::max(peak, std::fabs(sample));
        }
        EXPECT_GT(peak, 1e-3f);
        EXPECT_FALSE(handler.ReportDroppedEvents());
    }
    factories = {};
    library.Close();
}

} // namespace
