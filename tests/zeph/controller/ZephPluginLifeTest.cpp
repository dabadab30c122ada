// The built plug-in through the prober, from a private copy of the bundle: initialisation, the
// units and program list, JUCE shared by two instances, the user's files written at terminate
// when the session changed them and read back, a scan that writes nothing and reaches no MIDI
// system, and sound from the real engine.

#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"
#include "wrapperlib/src/VST3/IMidiLearnControl.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

const char kClassId[] = "vtsKVASIZephProc";

using ZephTest::BundleCopy;

const auto Text = ZephTest::HostText;

// One instance in one host session: the module loaded from a bundle copy, the host's context and
// the component (released first, the module last).
struct Session
{
    explicit Session(const BundleCopy& bundle) : module(bundle.Module().string()) {}

    PluginModule module;
    HostContext host;
    IPtr<IComponent> component;
};

class ZephPlugin : public ::testing::Test
{
protected:
    IPtr<IComponent> Create(PluginModule& module) { return module.Create<IComponent>(kClassId); }

    // Loads the module, creates the component and initialises it.
    void Start(Session& session)
    {
        ASSERT_TRUE(session.module.IsLoaded()) << session.module.Error();
        session.component = Create(session.module);
        ASSERT_TRUE(session.component);
        ASSERT_EQ(session.component->initialize(&session.host), kResultOk);
    }

    static ParamID FindByTitle(IEditController& controller, const std::string& title)
    {
        for (int32 index = 0; index < controller.getParameterCount(); ++index) {
            ParameterInfo info{};
            if (controller.getParameterInfo(index, info) == kResultOk && Text(info.title) == title)
                return info.id;
        }
        return kNoParamId;
    }

    // What a user changes that a user's file keeps: controller 74 learned for the filter cutoff.
    void ChangeUserFiles(Session& session)
    {
        auto controller = Query<IEditController>(session.component);
        auto learn = Query<Kestova::WrapperLib::IMidiLearnControl>(session.component);
        ASSERT_TRUE(controller && learn);
        const ParamID cutoff = FindByTitle(*controller, "Filter Cutoff");
        ASSERT_NE(cutoff, kNoParamId);
        const auto helper74 = static_cast<ParamID>(controller->getParameterCount() - 2080 + 74);
        ASSERT_EQ(learn->armMidiLearn(cutoff), kResultOk);
        ASSERT_EQ(controller->setParamNormalized(helper74, 64.0 / 127.0), kResultOk);
        ASSERT_EQ(learn->armMidiLearn(kNoParamId), kResultOk);
    }
};

TEST_F(ZephPlugin, InitializeDeclaresTheUnitsAndTheProgramList)
{
    BundleCopy bundle;
    Session session(bundle);
    ASSERT_NO_FATAL_FAILURE(Start(session));
    auto& component = session.component;
    auto units = Query<IUnitInfo>(component);
    ASSERT_TRUE(units);

    ASSERT_EQ(units->getUnitCount(), 2);
    struct UnitCase { int32 index; UnitID id; UnitID parent; ProgramListID list; const char* name; };
    const UnitCase unitCases[] = {{0, kRootUnitId, kNoParentUnitId, kNoProgramListId, "Root"}, {1, 1, kRootUnitId, 0, "Program"}};
    for (const auto& c : unitCases)
    {
        UnitInfo info{};
        ASSERT_EQ(units->getUnitInfo(c.index, info), kResultOk);
        EXPECT_EQ(info.id, c.id) << c.name;
        EXPECT_EQ(info.parentUnitId, c.parent) << c.name;
        EXPECT_EQ(info.programListId, c.list) << c.name;
        EXPECT_EQ(Text(info.name), c.name);
    }

    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(Text(list.name), "ProgramList");
    EXPECT_EQ(list.id, 0);
    ASSERT_EQ(list.programCount, 128);
    for (int32 program : {0, 1, 9, 99, 127})
    {
        String128 name{};
        ASSERT_EQ(units->getProgramName(list.id, program, name), kResultOk) << program;
        EXPECT_EQ(Text(name), "ProgramChange" + std::to_string(program + 1));
    }
    String128 beyond{};
    EXPECT_NE(units->getProgramName(list.id, 128, beyond), kResultOk);
    UnitID unit = -1;
    EXPECT_EQ(units->getUnitByBus(kAudio, kOutput, 0, 0, unit), kResultOk);
    EXPECT_EQ(unit, 1);

    EXPECT_EQ(component->initialize(&session.host), kResultFalse) << "a second initialize is refused";
    ASSERT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(units->getUnitCount(), 0) << "terminate empties the units";
    EXPECT_EQ(units->getProgramListCount(), 0);
    // A terminated controller initialises again.
    ASSERT_EQ(component->initialize(&session.host), kResultOk);
    EXPECT_EQ(units->getProgramListCount(), 1);
    ASSERT_EQ(component->terminate(), kResultOk);
}

// The preset browser exists from initialize on, even before the editor's file does: a program
// change from the host is taken (and selects nothing while the playlist is empty).
TEST_F(ZephPlugin, AProgramChangeIsTakenFromTheFirstSession)
{
    BundleCopy bundle;
    Session session(bundle);
    ASSERT_NO_FATAL_FAILURE(Start(session));
    auto& component = session.component;
    auto controller = Query<IEditController>(component);
    ParamID programChange = Steinberg::Vst::kNoParamId;
    for (int32 index = 0; index < controller->getParameterCount() && programChange == Steinberg::Vst::kNoParamId; ++index)
    {
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(index, info), kResultOk);
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0)
            programChange = info.id;
    }
    ASSERT_NE(programChange, Steinberg::Vst::kNoParamId);
    EXPECT_EQ(controller->setParamNormalized(programChange, 5.0 / 127.0), kResultOk);
    EXPECT_EQ(controller->getParamNormalized(programChange), 0.0) << "taken as a program change, not stored";
    ASSERT_EQ(component->terminate(), kResultOk);
}

// The GUI user list is joined by an editor only: two instances that open none never start JUCE's
// GUI layer (nor shut it down), however often they are initialised.
TEST_F(ZephPlugin, InstancesWithoutAnEditorNeverStartTheGuiLayer)
{
    BundleCopy bundle("LogInRelease 1\ngui notice\ndescription notice\n");
    testing::internal::CaptureStdout();
    {
        PluginModule module(bundle.Module().string());
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        HostContext host;
        auto first = Create(module);
        auto second = Create(module);
        ASSERT_EQ(first->initialize(&host), kResultOk);
        ASSERT_EQ(second->initialize(&host), kResultOk);
        EXPECT_EQ(second->initialize(&host), kResultFalse);
        ASSERT_EQ(first->terminate(), kResultOk);
        ASSERT_EQ(second->terminate(), kResultOk);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Set Resources Folder"), std::string::npos) << "the log was captured:\n" << out;
    for (const char* line : {"JUCE INITIALIZE GUI", "JUCE already initialized", "JUCE shutdowned asked", "JUCE SHUTDOWN GUI"})
        EXPECT_EQ(out.find(line), std::string::npos) << line << "\n" << out;
}

// The MIDI-learn file of the user: loaded after the factory one at initialize, written back
// (whole, through a rename) at terminate when the session changed it; the preferences file beside
// it, with the values the user set. A session that changes nothing writes neither.
TEST_F(ZephPlugin, UserFilesAreWrittenAtTerminateAndReadBack)
{
    BundleCopy bundle;
    const fs::path midi = bundle.UserFolder() / "plugin.prefmidi.xml";
    const fs::path prefs = bundle.UserFolder() / "plugin.pref.xml";
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        EXPECT_TRUE(fs::is_directory(bundle.UserFolder())) << "initialize creates the user folder";
        EXPECT_FALSE(fs::exists(midi));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_FALSE(fs::exists(midi)) << "nothing was learned";
    EXPECT_FALSE(fs::exists(prefs)) << "no preference was set";
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_NO_FATAL_FAILURE(ChangeUserFiles(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    ASSERT_TRUE(fs::exists(midi));
    EXPECT_FALSE(fs::exists(prefs)) << "every preference has its default";
    const std::string written = ZephTest::ReadFile(midi);
    EXPECT_NE(written.find("defaultmidiconfig"), std::string::npos) << written;
    EXPECT_NE(written.find("controller=\"74\""), std::string::npos) << written;
    for (const auto& entry : fs::directory_iterator(bundle.UserFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "no temporary file left";

    // The preferences the user set (in an earlier session) stay as they are.
    const std::string preferences = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                    "<param name=\"GUI Size\" value=\"0.500000\"/>\n"
                                    "<param name=\"Anti-aliasing\" value=\"0.000000\"/>\n</rootnode>\n";
    ZephTest::WriteFile(prefs, preferences);

    // A configuration the user saved is read back and kept.
    std::string edited = written;
    const std::string from = "<defaultmidiconfig";
    const auto at = edited.find(from);
    ASSERT_NE(at, std::string::npos);
    edited.insert(at, "<midiconfig name=\"Kept By The User\"/>\n");
    ZephTest::WriteFile(midi, edited);
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_NE(ZephTest::ReadFile(midi).find("Kept By The User"), std::string::npos) << ZephTest::ReadFile(midi);
    const std::string again = ZephTest::ReadFile(prefs);
    EXPECT_NE(again.find("<param name=\"GUI Size\" value=\"0.500000\""), std::string::npos) << again;
    EXPECT_NE(again.find("<param name=\"Anti-aliasing\" value=\"0.000000\""), std::string::npos) << again;
}

// A host that only scans the plug-in (the factory's class infos, then an instance initialised,
// asked for its buses and parameters and terminated, as JUCE's and Ardour's scanners do) in a
// fresh per-user folder reads and writes nothing of the user's, and nothing in the bundle. Two
// sessions in turn after one that learned a controller leave the MIDI learn file byte for byte
// as it was, untouched.
TEST_F(ZephPlugin, AScanWritesNoFileAndLaterSessionsLeaveTheLearnFileAsItWas)
{
    BundleCopy bundle;
    const auto files = [](const fs::path& root) {
        std::vector<std::string> found;
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::recursive_directory_iterator();
             entry.increment(error))
            if (entry->is_regular_file())
                found.push_back(entry->path().string() + " " + std::to_string(entry->file_size()) + " " +
                                std::to_string(entry->last_write_time().time_since_epoch().count()));
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto bundleBefore = files(bundle.Bundle());
    {
        Session session(bundle);
        ASSERT_TRUE(session.module.IsLoaded()) << session.module.Error();
        IPluginFactory* factory = session.module.Factory();
        PFactoryInfo info{};
        EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
        for (int32 index = 0; index < factory->countClasses(); ++index) {
            PClassInfo classInfo{};
            EXPECT_EQ(factory->getClassInfo(index, &classInfo), kResultOk);
        }
        ASSERT_NO_FATAL_FAILURE(Start(session));
        for (const MediaType type : {kAudio, kEvent})
            for (const BusDirection direction : {kInput, kOutput})
                for (int32 bus = 0; bus < session.component->getBusCount(type, direction); ++bus) {
                    BusInfo businfo{};
                    EXPECT_EQ(session.component->getBusInfo(type, direction, bus, businfo), kResultOk);
                }
        auto controller = Query<IEditController>(session.component);
        ASSERT_TRUE(controller);
        for (int32 index = 0; index < controller->getParameterCount(); ++index) {
            ParameterInfo parameter{};
            controller->getParameterInfo(index, parameter);
        }
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_EQ(files(bundle.DataHome()), std::vector<std::string>{}) << "the scan wrote into the user's folder";
    EXPECT_EQ(files(bundle.Bundle()), bundleBefore) << "the scan wrote into the bundle";

    const fs::path midi = bundle.UserFolder() / "plugin.prefmidi.xml";
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_NO_FATAL_FAILURE(ChangeUserFiles(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    ASSERT_TRUE(fs::exists(midi));
    const std::string learned = ZephTest::ReadFile(midi);
    const auto learnedFiles = files(bundle.UserFolder());
    for (int turn = 1; turn <= 2; ++turn) {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
        EXPECT_EQ(ZephTest::ReadFile(midi), learned) << "session " << turn;
        EXPECT_EQ(files(bundle.UserFolder()), learnedFiles) << "session " << turn << " wrote the user's files";
    }
}

// The user's files go to the per-user product folder, never into the bundle (a shared install
// holds what was shipped); the ones an earlier version kept in a writable bundle are taken over
// once and left there.
TEST_F(ZephPlugin, TheUsersFilesGoToThePerUserFolderAndThoseOfTheBundleAreTakenOver)
{
    BundleCopy bundle;
    const fs::path perUser = bundle.DataHome() / "Kestova" / "zeph_vst3";
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_NO_FATAL_FAILURE(ChangeUserFiles(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_EQ(bundle.UserFolder(), perUser / "tmp");
    ASSERT_TRUE(fs::exists(perUser / "tmp" / "plugin.prefmidi.xml"));
    EXPECT_FALSE(fs::exists(bundle.Contents() / "tmp")) << "nothing is written into the bundle";
    EXPECT_FALSE(fs::exists(bundle.Contents() / "User"));

    // The files an earlier version kept in the bundle, and no per-user folder yet.
    std::string learned = ZephTest::ReadFile(perUser / "tmp" / "plugin.prefmidi.xml");
    const auto at = learned.find("<defaultmidiconfig");
    ASSERT_NE(at, std::string::npos) << learned;
    learned.insert(at, "<midiconfig name=\"Kept By The User\"/>\n");
    const fs::path oldTmp = bundle.Contents() / "tmp";
    const fs::path oldSongs = bundle.Contents() / "User" / "Playlist";
    fs::create_directories(oldTmp);
    fs::create_directories(oldSongs);
    ZephTest::WriteFile(oldTmp / "plugin.prefmidi.xml", learned);
    ZephTest::WriteFile(oldSongs / "plugin.concert.xml", "<?xml version=\"1.0\"?>\n<rootnode/>\n");
    fs::remove_all(perUser);
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_NE(ZephTest::ReadFile(perUser / "tmp" / "plugin.prefmidi.xml").find("Kept By The User"), std::string::npos)
        << "the learned configuration came along";
    EXPECT_TRUE(fs::exists(perUser / "User" / "Playlist" / "plugin.concert.xml")) << "and the songs";
    EXPECT_EQ(ZephTest::ReadFile(oldTmp / "plugin.prefmidi.xml"), learned) << "the bundle's copy is left as it was";
    EXPECT_FALSE(fs::exists(oldTmp / "plugin.pref.xml")) << "nothing new is written into the bundle";
}

// A per-user folder that cannot be made leaves the bundle alone too: the files are logged as not
// written and the plug-in still starts.
TEST_F(ZephPlugin, AnUnwritablePerUserFolderLeavesTheBundleAlone)
{
    BundleCopy bundle;
    // A plain file where the product folder would be: nobody, not even root, can create it.
    fs::create_directories(bundle.DataHome() / "Kestova");
    ZephTest::WriteFile(bundle.DataHome() / "Kestova" / "zeph_vst3", "in the way");
    {
        Session session(bundle);
        ASSERT_NO_FATAL_FAILURE(Start(session));
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_FALSE(fs::exists(bundle.Contents() / "tmp"));
    EXPECT_TRUE(fs::is_regular_file(bundle.DataHome() / "Kestova" / "zeph_vst3"));
}

double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// A note-on reaches the real engine and comes back as sound; with the note released and the
// tail over it falls silent again.
TEST_F(ZephPlugin, ANoteOnPlaysTheEngine)
{
    BundleCopy bundle;
    Session session(bundle);
    ASSERT_NO_FATAL_FAILURE(Start(session));
    auto& component = session.component;
    auto processor = Query<IAudioProcessor>(component);
    constexpr double kRate = 48000.0;
    constexpr int32 kBlock = 512;
    ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    ProcessDataBuilder data(kBlock);
    std::vector<float> held;
    std::vector<float> released;
    bool finite = true;
    const int heldBlocks = static_cast<int>(kRate / kBlock);    // one second
    const int releaseBlocks = static_cast<int>(4 * kRate / kBlock); // four seconds of release
    for (int block = 0; block < heldBlocks + releaseBlocks; ++block)
    {
        data.inputEvents.Clear();
        if (block == 0)
            data.inputEvents.AddNoteOn(0, 69, 0.9f);
        if (block == heldBlocks)
            data.inputEvents.AddNoteOff(0, 69);
        ASSERT_EQ(processor->process(data.Block(kBlock, block % 2 == 0, kRate)), kResultOk);
        for (int32 frame = 0; frame < kBlock; ++frame)
        {
            for (std::size_t channel = 0; channel < 2; ++channel)
            {
                const float sample = data.OutputSample(0, channel, static_cast<std::size_t>(frame));
                finite = finite && std::isfinite(sample);
                if (block >= 2 && block < heldBlocks)
                    held.push_back(sample);
                else if (block >= heldBlocks + releaseBlocks - 10)
                    released.push_back(sample);
            }
        }
    }
    EXPECT_TRUE(finite) << "no NaN or infinity";
    EXPECT_GT(Rms(held), 0.01) << "a held A4 sounds";
    EXPECT_LT(Rms(held), 1.0) << "at a sensible level";
    EXPECT_LT(Rms(released), 1e-4) << "silent after the release";
    ASSERT_EQ(processor->setProcessing(false), kResultOk);
    ASSERT_EQ(component->setActive(false), kResultOk);
    ASSERT_EQ(component->terminate(), kResultOk);
}

// What the process has mapped and runs, as /proc shows it.
bool Mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(library) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto entry = fs::directory_iterator("/proc/self/task", error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        std::ifstream comm(entry->path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

bool HasThread(const std::string& name)
{
    const std::vector<std::string> names = ThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The threads a session started end with it (some a moment after terminate returns; up to 10 s
// on a loaded machine).
std::size_t ThreadCountSettlingTo(std::size_t wanted)
{
    std::size_t count = ThreadNames().size();
    for (int i = 0; i < 1000 && count != wanted; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        count = ThreadNames().size();
    }
    return count;
}

// The sequencer's client list, where the machine has one ("" otherwise).
std::string SequencerClients()
{
    std::ifstream clients("/proc/asound/seq/clients");
    return std::string(std::istreambuf_iterator<char>(clients), std::istreambuf_iterator<char>());
}

constexpr const char* kMidiWorker = "zeph midi out";

// A host's scan creates and initialises the plug-in, reads what it declares and drops it: the
// MIDI system stays untouched (no libasound, no sequencer client, no MIDI thread) and nothing the
// scan started outlives it. Activation is the plug-in's first real use: the devices are searched
// then, through the sequencer, and the MIDI-out worker runs until terminate.
TEST(ZephMidiDevices, AScanReachesNoMidiSystemAndActivationSearchesTheDevices)
{
    ASSERT_FALSE(Mapped("libasound.so")) << "this program loaded libasound before the plug-in did";
    BundleCopy bundle;
    ASSERT_TRUE(fs::exists(bundle.Contents() / "resources" / "controllers" / "controllers.prefmidi.xml"))
        << "the bundle describes the hardware controllers";
    const std::size_t threadsBefore = ThreadNames().size();
    {
        Session session(bundle);
        ASSERT_TRUE(session.module.IsLoaded()) << session.module.Error();
        session.component = session.module.Create<IComponent>(kClassId);
        ASSERT_TRUE(session.component);
        ASSERT_EQ(session.component->initialize(&session.host), kResultOk);
        auto controller = Query<IEditController>(session.component);
        ASSERT_TRUE(controller);
        for (int32 index = 0; index < controller->getParameterCount(); ++index) {
            ParameterInfo parameter{};
            controller->getParameterInfo(index, parameter);
        }
        EXPECT_FALSE(Mapped("libasound.so")) << "initialize opened the MIDI system";
        EXPECT_FALSE(HasThread(kMidiWorker)) << "initialize started the MIDI-out worker";
        EXPECT_EQ(SequencerClients().find("Zeph"), std::string::npos) << SequencerClients();
        ASSERT_EQ(session.component->terminate(), kResultOk);
    }
    EXPECT_FALSE(Mapped("libasound.so")) << "the scan opened the MIDI system";
    EXPECT_EQ(ThreadCountSettlingTo(threadsBefore), threadsBefore) << "the scan left threads behind";

    {
        Session session(bundle);
        ASSERT_TRUE(session.module.IsLoaded()) << session.module.Error();
        session.component = session.module.Create<IComponent>(kClassId);
        ASSERT_EQ(session.component->initialize(&session.host), kResultOk);
        auto processor = Query<IAudioProcessor>(session.component);
        ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        EXPECT_FALSE(HasThread(kMidiWorker)) << "setupProcessing is no use yet";
        ASSERT_EQ(session.component->setActive(true), kResultOk);
        // The search runs on the message thread once the activation returned.
        bool started = HasThread(kMidiWorker);
        for (int i = 0; i < 1000 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            started = HasThread(kMidiWorker);
        }
        EXPECT_TRUE(started) << "activation starts the MIDI-out worker";
        // The search went through the sequencer's library where the machine has it (the
        // sequencer device itself may be missing: the search then finds nothing).
        const bool alsaInstalled = std::system("ldconfig -p | grep -q 'libasound.so.2 '") == 0;
        if (alsaInstalled && std::getenv("ZEPH_UNAVAILABLE_LIBRARIES") == nullptr) {
            EXPECT_TRUE(Mapped("libasound.so")) << "activation searched the devices";
        }
        ASSERT_EQ(session.component->setActive(false), kResultOk);
        ASSERT_EQ(session.component->terminate(), kResultOk);
        EXPECT_FALSE(HasThread(kMidiWorker)) << "terminate stops the MIDI-out worker";
    }
}

} // namespace
