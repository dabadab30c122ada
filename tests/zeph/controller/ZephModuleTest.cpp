// The built module zeph_vst3.so, loaded the way a Linux host loads it.

#include "support/TestSupport.h"
#include "BundleTestSupport.h"
#include "basictools/BuildInfo.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/common/memorystream.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_MODULE
#error "ZEPH_VST3_MODULE must name the built zeph_vst3.so"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;
using ZephTest::Vst3::RunLoop;

using ZephTest::kClassId;

// Copies a fixed-width factory field. strnlen stops at the terminator or at width, whichever comes
// first, so a field filled to its last byte with no zero after it is still read within bounds.
std::string Text(const char* field, std::size_t width)
{
    return std::string(field, ::strnlen(field, width));
}

// Google Test builds a new fixture object for each test, so each one gets its own PluginModule,
// and reference counts changed by one test don't carry over to the next through this object.
class ZephModule : public ::testing::Test
{
protected:
    PluginModule module{ZEPH_VST3_MODULE};

    // The load is checked here and not in a constructor because a fatal ASSERT needs a function it
    // can return from. If it fails, the test body is skipped and never touches a missing factory.
    void SetUp() override { ASSERT_TRUE(module.IsLoaded()) << module.Error(); }

    // The returned IPtr owns its reference, so a test needs no release() of its own. Locals of a
    // test body are destroyed before the fixture's module member, so the instance goes before the
    // module object it came from.
    IPtr<IComponent> CreateComponent() { return module.Create<IComponent>(reinterpret_cast<const char*>(kClassId)); }
};

TEST_F(ZephModule, ClassInfoHoldsTheProductsBytesAndTexts)
{
    IPluginFactory* factory = module.Factory();
    // Fatal, because everything below reads the class at index 0.
    ASSERT_EQ(factory->countClasses(), 1);
    auto factory2 = Query<IPluginFactory2>(factory);
    auto factory3 = Query<IPluginFactory3>(factory);
    ASSERT_TRUE(factory2);
    ASSERT_TRUE(factory3);

    PClassInfo2 info;
    ASSERT_EQ(factory2->getClassInfo2(0, &info), kResultOk);
    // The class id is 16 raw bytes with no terminator, so the length is given explicitly instead
    // of letting std::string look for a zero.
    EXPECT_EQ(std::string(info.cid, 16), "vtsKVASIZephProc");
    struct Case { const char* field; std::string value; std::string expected; };
    const Case cases[] = {
        {"category", Text(info.category, PClassInfo::kCategorySize), "Audio Module Class"},
        {"name", Text(info.name, PClassInfo::kNameSize), "Zeph V"},
        {"subCategories", Text(info.subCategories, PClassInfo2::kSubCategoriesSize), "Instrument|Synth"},
        {"vendor", Text(info.vendor, PClassInfo2::kVendorSize), ""},
        {"version", Text(info.version, PClassInfo2::kVersionSize), "1.1.1.1264"},
        {"sdkVersion", Text(info.sdkVersion, PClassInfo2::kVersionSize), "VST 3.6.13"},
    };
    // EXPECT inside the loop lets one run report every field that differs, each labelled with its
    // name from the table.
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.field;
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(info.classFlags, 0u);

    // The same class is read again through the two other info calls. A host may use whichever one
    // it knows, so the id and name must agree in all of them.
    PClassInfo plain;
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, kClassId, 16), 0);
    EXPECT_EQ(Text(plain.name, PClassInfo::kNameSize), "Zeph V");

    PClassInfoW wide;
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::memcmp(wide.cid, kClassId, 16), 0);
    // These comparisons read up to the first zero unit, so the wide fields must be terminated. The
    // subcategories stay 8-bit text even in the wide struct, which is why they go through Text
    // below.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.name)), u"Zeph V");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.version)), u"1.1.1.1264");
    // The developer tools (the demo prints it) report the same version as the bundle.
    EXPECT_EQ(Kestova::BuildVersion(), Text(info.version, PClassInfo2::kVersionSize));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.vendor)), u"");
    EXPECT_EQ(Text(wide.subCategories, PClassInfo2::kSubCategoriesSize), "Instrument|Synth");
}

TEST_F(ZephModule, FactoryInfoCarriesTheMakerAndTheUnicodeFlag)
{
    PFactoryInfo info;
    ASSERT_EQ(module.Factory()->getFactoryInfo(&info), kResultOk);
    // Compared for equality and not as a bit test, so an additional flag fails here just as a
    // missing one does.
    EXPECT_EQ(info.flags, 16);
    EXPECT_FALSE(Text(info.vendor, PFactoryInfo::kNameSize).empty());
    // rfind with start position 0 can only match at the very beginning, so a result of 0 means
    // "starts with" and anything else gives npos.
    EXPECT_EQ(Text(info.email, PFactoryInfo::kEmailSize).rfind("mailto:", 0), 0u);
    // Starts at the terminator and runs to the end of the field: the unused tail must be zeroed,
    // not left holding stray bytes. A 10-character vendor, for example, has bytes 10 onwards
    // checked.
    for (std::size_t i = Text(info.vendor, PFactoryInfo::kNameSize).size(); i < PFactoryInfo::kNameSize; ++i)
        ASSERT_EQ(info.vendor[i], 0) << "vendor byte " << i;
}

TEST_F(ZephModule, OneLiveFactoryRebuiltAfterItsLastRelease)
{
    IPluginFactory* first = module.Factory();
    IPluginFactory* second = module.CallGetPluginFactory();
    // While a factory is alive, the entry point must hand out the same object with one more
    // reference, not build a second one.
    EXPECT_EQ(second, first);
    // Our reference, the module object's and one more: adding and dropping one shows the count.
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
    // The count goes from 2 to 1 here, and ReleaseFactory() then drops the module object's own
    // reference, the last one. From that point first and second dangle and must not be used.
    second->release();
    module.ReleaseFactory();

    IPluginFactory* fresh = module.CallGetPluginFactory();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 1);
    // The count goes 1, 2 and back to 1, so the release after createInstance below is the last
    // one.
    EXPECT_EQ(fresh->addRef(), 2u) << "a new factory starts with one reference";
    fresh->release();
    // Instances live independently of the factory that made them.
    void* object = nullptr;
    ASSERT_EQ(fresh->createInstance(kClassId, IComponent::iid, &object), kResultOk);
    // A result of 0 shows that the living instance holds no reference to its factory. The object
    // is then used and released with the factory already gone.
    EXPECT_EQ(fresh->release(), 0u);
    auto* component = static_cast<IComponent*>(object);
    // A null host context is accepted: an instance must start and stop without any host services.
    EXPECT_EQ(component->initialize(nullptr), kResultOk);
    EXPECT_EQ(component->terminate(), kResultOk);
    // createInstance gave a raw pointer carrying one reference, so it is released by hand.
    // Reaching 0 shows that initialize and terminate left no extra reference behind.
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(ZephModule, OtherClassIdsAreRefusedWithANullObject)
{
    // Near misses of the real id. The first differs only in its last letter. The second has the
    // first four bytes reversed and the next two pairs swapped, as in the COM GUID byte layout, so
    // an id in that order must not match. The last ends in the byte 1 instead of 'c'.
    const char* refused[] = {"vtsKVASIZephProd", "KstvAVISZephProc", "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", "vtsKVASIZephPro\x01"};
    for (const char* cid : refused)
    {
        // Starts as a non-null dummy so that a factory which refuses but leaves the output
        // untouched is caught. The pointer is never dereferenced.
        void* object = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(module.Factory()->createInstance(cid, IComponent::iid, &object), kNoInterface) << cid;
        EXPECT_EQ(object, nullptr) << cid;
    }
    // Here the class id is right and the interface is wrong: the refusal must look the same to the
    // caller, with the same result code and a nulled pointer.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(module.Factory()->createInstance(kClassId, IPluginFactory::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

// Reduces an interface query to yes or no for the table below. Interface can't be deduced from the
// argument, so each call names it.
template <typename Interface>
bool Answers(FUnknown* object)
{
    return static_cast<bool>(Query<Interface>(object));
}

TEST_F(ZephModule, InstanceAnswersTheInterfacesOfBothRolesAndMidiMapping)
{
    auto component = CreateComponent();
    ASSERT_TRUE(component);
    struct Case { const char* name; bool answered; bool expected; };
    // The queries run while the table is being built, before any comparison. The IPluginFactory
    // row is the counter-check: an object that said yes to every interface would fail there.
    const Case cases[] = {
        {"IComponent", Answers<IComponent>(component), true},
        {"IAudioProcessor", Answers<IAudioProcessor>(component), true},
        {"IEditController", Answers<IEditController>(component), true},
        {"IEditController2", Answers<IEditController2>(component), true},
        {"IUnitInfo", Answers<IUnitInfo>(component), true},
        {"IConnectionPoint", Answers<IConnectionPoint>(component), true},
        {"IPluginBase", Answers<IPluginBase>(component), true},
        {"IMidiMapping", Answers<IMidiMapping>(component), true},
        {"IPluginFactory", Answers<IPluginFactory>(component), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answered, c.expected) << c.name;
    // Every interface leads back to the same object.
    auto controller = Query<IEditController>(component);
    // Different interfaces of one object can sit at different addresses, so controller and
    // component are not compared directly. Only after going back to IComponent must the pointers
    // be equal.
    auto viaController = Query<IComponent>(controller);
    EXPECT_EQ(viaController.get(), component.get());
}

TEST_F(ZephModule, InstanceDeclaresStereoOutAndMidiIn)
{
    auto component = CreateComponent();
    ASSERT_EQ(component->initialize(nullptr), kResultOk);
    // The two counts that must be 1 are fatal because bus 0 of each kind is read below; the buses
    // that must be absent are only expected to be 0.
    ASSERT_EQ(component->getBusCount(kAudio, kOutput), 1);
    ASSERT_EQ(component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    BusInfo info{};
    ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), std::u16string(u"Stereo Out"));
    EXPECT_EQ(info.channelCount, 2);
    ASSERT_EQ(component->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.name)), std::u16string(u"Midi In"));
    auto mapping = Query<IMidiMapping>(component);
    ParamID id = 0;
    // Pitch bend goes to the description's own pitch-bend parameter, not to a MIDI-CC helper;
    // a controller number past pitch bend is not mapped.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    // The id must lie below the parameter count less 2080. With 2100 parameters, for example, an
    // id of 19 passes and 20 fails.
    EXPECT_LT(id, static_cast<ParamID>(Query<IEditController>(component)->getParameterCount() - 2080));
    // kCountCtrlNumber is one past the last valid controller number, so it is the smallest value
    // that has to be refused.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, kCountCtrlNumber, id), kResultFalse);
    EXPECT_EQ(component->terminate(), kResultOk);
}

// Every legal host call sequence, on one instance and then on a second one: the engine plays
// the notes and every written sample is a sound value; nothing past the block is written.
TEST_F(ZephModule, AnswersEveryLegalHostSequenceTwice)
{
    const double rates[] = {44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
    const int32 blocks[] = {1, 31, 64, 500, 512, 4096};
    // Declared outside the loops so that it outlives both instances and its reference count can be
    // read once they are gone.
    HostContext host;
    for (int instance = 0; instance < 2; ++instance)
    {
        SCOPED_TRACE(instance);
        auto component = CreateComponent();
        ASSERT_TRUE(component);
        auto processor = Query<IAudioProcessor>(component);
        ASSERT_TRUE(processor);
        // The second cycle initialises the same object again after terminate, so terminate has to
        // leave it fit for reuse.
        for (int cycle = 0; cycle < 2; ++cycle)
        {
            ASSERT_EQ(component->initialize(&host), kResultOk);
            // The repeated call must be refused without disturbing the running instance. A host
            // reference kept by it would also show up in the final count.
            EXPECT_EQ(component->initialize(&host), kResultFalse) << "initialised twice";
            SpeakerArrangement stereo = SpeakerArr::kStereo;
            EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultTrue);
            for (double rate : rates)
            {
                // 4096 is the largest entry in blocks, so no later process call exceeds the
                // announced maximum. Set-up comes before setActive(true), since VST 3 allows it
                // only while the component is inactive.
                ProcessSetup setup{kRealtime, kSample32, 4096, rate};
                ASSERT_EQ(processor->setupProcessing(setup), kResultOk) << rate;
                ASSERT_EQ(component->setActive(true), kResultOk);
                ASSERT_EQ(processor->setProcessing(true), kResultOk);
                ProcessDataBuilder data(4096);
                // A parameter flush: 0 frames, no buffers touched.
                data.FillOutputs(0.5f);
                ProcessData& flush = data.Block(0, false, rate);
                // The flush offers no output bus at all, so process must not reach for a buffer
                // before it has looked at the frame count.
                flush.outputs = nullptr;
                flush.numOutputs = 0;
                EXPECT_EQ(processor->process(flush), kResultOk);
                // Again 0 frames, but this time with a process context and the outputs in place.
                // The 0.5 written above is the marker that shows whether anything touched them.
                EXPECT_EQ(processor->process(data.Block(0, true, rate)), kResultOk);
                EXPECT_EQ(data.OutputSample(0, 0, 0), 0.5f) << "0 frames must not write";
                for (int32 block : blocks)
                {
                    for (bool withContext : {true, false})
                    {
                        // Refilled for each call, since the previous block overwrote the marker
                        // that the check past the end relies on.
                        data.FillOutputs(0.5f);
                        // Without this the notes of earlier blocks would be played again, at
                        // offsets that may lie beyond a shorter block.
                        data.inputEvents.Clear();
                        data.inputEvents.AddNoteOn(0, 60, 0.8f);
                        // The note ends on the last frame of the block. With a block of 1, on and
                        // off both fall on offset 0, the tightest case; with 512 they are 511
                        // frames apart.
                        data.inputEvents.AddNoteOff(block - 1, 60);
                        ProcessData& call = data.Block(block, withContext, rate);
                        ASSERT_EQ(processor->process(call), kResultOk) << rate << " Hz, " << block << " frames";
                        for (std::size_t channel = 0; channel < 2; ++channel)
                        {
                            for (std::size_t frame = 0; frame < static_cast<std::size_t>(block); ++frame)
                            {
                                const float sample = data.OutputSample(0, channel, frame);
                                // Finiteness is tested as well as size, so infinities and NaN fail
                                // whatever the limit. The limit of 4.0 leaves headroom above full
                                // scale and catches a runaway engine.
                                ASSERT_TRUE(std::isfinite(sample) && std::fabs(sample) < 4.0f)
                                    << rate << " Hz, " << block << " frames, frame " << frame;
                            }
                        }
                        // The frame just after the block exists only if the buffer is longer than
                        // the block. For 31 frames it is index 31; for 4096 there is none to look
                        // at.
                        if (block < data.MaxFrames())
                        {
                            EXPECT_EQ(data.OutputSample(0, 1, static_cast<std::size_t>(block)), 0.5f)
                                << "past the block stays untouched";
                        }
                    }
                }
                // Undone in the reverse order of starting. Both are fatal because the next rate
                // calls setupProcessing, which needs an inactive component.
                ASSERT_EQ(processor->setProcessing(false), kResultOk);
                ASSERT_EQ(component->setActive(false), kResultOk);
            }
            // Set-ups a host must not be able to slip in.
            ProcessSetup bad{kRealtime, kSample32, 0, 48000.0};
            EXPECT_EQ(processor->setupProcessing(bad), kResultFalse);
            bad = ProcessSetup{kRealtime, kSample32, 512, 0.0};
            EXPECT_EQ(processor->setupProcessing(bad), kResultFalse);
            bad = ProcessSetup{kRealtime, kSample64, 512, 48000.0};
            EXPECT_EQ(processor->setupProcessing(bad), kResultFalse);
            // State in both roles, and a null stream refused.
            MemoryStream stream;
            EXPECT_EQ(component->getState(&stream), kResultOk);
            EXPECT_EQ(component->setState(&stream), kResultOk);
            EXPECT_EQ(component->getState(nullptr), kInvalidArgument);
            ASSERT_EQ(component->terminate(), kResultOk);
        }
        // Destroying without terminate is also legal for a crashed host session.
        ASSERT_EQ(component->initialize(&host), kResultOk);
        component->setActive(true);
    }
    // Only the test's own reference may remain. This covers both instances, including their last,
    // unterminated sessions.
    EXPECT_EQ(host.RefCount(), 1u) << "the host context must be released by every instance";
}

TEST_F(ZephModule, AHostRunLoopFromTheContextDrivesJuceUntilTerminate)
{
    // Declared before host, which is given its address, and therefore destroyed after it.
    RunLoop loop;
    HostContext host("Zeph Probe", &loop);
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        // A new instance in each cycle: the second must register its timer again after the first
        // has removed everything.
        auto component = CreateComponent();
        ASSERT_EQ(component->initialize(&host), kResultOk);
        // The loop's timer, not JUCE's fds: a host that deletes its last instance while one of
        // our fds is ready would otherwise call into its freed loop.
        EXPECT_EQ(loop.RegisteredTimerCount(), 1u);
        EXPECT_EQ(loop.RegisteredFdCount(), 0u);
        // Three pumps in a row must each return 1, so the timer has to stay in service and not
        // stop after its first call.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loop.Pump(0), 1);
        // Clean-up is checked while the instance still exists: it must happen in terminate, not
        // wait for the destructor.
        ASSERT_EQ(component->terminate(), kResultOk);
        EXPECT_EQ(loop.RegisteredFdCount(), 0u);
        EXPECT_EQ(loop.RegisteredTimerCount(), 0u);
    }
    EXPECT_EQ(loop.RefCount(), 1u);
    EXPECT_EQ(host.RefCount(), 1u);
}

TEST(ZephModuleLoading, LoadsFromAnyWorkingFolderAndNeedsNothingFromIt)
{
    ZephTest::ScratchFolder scratch;
    // The working folder belongs to the whole process, so it is saved here and put back at the end
    // for the tests that follow. A relative module path would be resolved against each new folder,
    // so ZEPH_VST3_MODULE has to be absolute.
    const auto previous = std::filesystem::current_path();
    for (const std::filesystem::path& folder : {scratch.Path(), std::filesystem::path("/")})
    {
        std::filesystem::current_path(folder);
        {
            // The inner scope ends the module object before the folder is inspected, so files
            // written during shutdown are caught too.
            PluginModule module(ZEPH_VST3_MODULE);
            ASSERT_TRUE(module.IsLoaded()) << folder << ": " << module.Error();
            auto component = module.Create<IComponent>(kClassId);
            ASSERT_TRUE(component) << folder;
            EXPECT_EQ(component->initialize(nullptr), kResultOk) << folder;
            EXPECT_EQ(component->terminate(), kResultOk) << folder;
        }
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << "nothing written into the working folder";
    }
    std::filesystem::current_path(previous);
}

// Runs nm on the module and returns the symbol names. Trouble comes back as an entry in the list,
// which the export test then reports as an unexpected name instead of passing over an empty
// result.
std::vector<std::string> DynamicSymbols(const std::string& path)
{
    // -D reads the dynamic table, which is what the loader sees, and --defined-only leaves out
    // imports. The quotes keep a path with spaces in one piece, and 2>&1 brings nm's own error
    // text into the list.
    const std::string command = std::string(ZEPH_NM) + " -D --defined-only '" + path + "' 2>&1";
    std::vector<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"<nm could not run>"};
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Keeps what follows the last space: "0000000000001130 T GetPluginFactory" becomes
        // "GetPluginFactory".
        const auto space = text.find_last_of(' ');
        names.push_back(space == std::string::npos ? text : text.substr(space + 1));
    }
    // pclose waits for the command and returns the raw wait status, so an exit code of 1 appears
    // as 256 in the message.
    const int status = pclose(pipe);
    if (status != 0)
        names.push_back("<nm failed with status " + std::to_string(status) + ">");
    return names;
}

TEST(ZephModuleExports, OnlyTheEntryPointsAreExported)
{
    // The VST 3 entry points, then the VST 2 ones.
    const std::set<std::string> expected = {"GetPluginFactory", "ModuleEntry", "ModuleExit", "InitDll", "ExitDll",
                                            "VSTPluginMain", "main", "MAIN"};
    std::set<std::string> exported;
    // Names beginning with ZEPH are dropped here, so they are neither required nor reported.
    for (const auto& name : DynamicSymbols(ZEPH_VST3_MODULE))
        if (!name.empty() && name.rfind("ZEPH", 0) != 0)
            exported.insert(name);
    // Sanitizer runtimes may add their own interceptors; everything else must be ours.
    std::set<std::string> unexpected;
    for (const auto& name : exported)
        if (expected.count(name) == 0 && name.rfind("__asan", 0) != 0 && name.rfind("__ubsan", 0) != 0 &&
            name.rfind("__tsan", 0) != 0 && name.rfind("__sanitizer", 0) != 0)
            unexpected.insert(name);
    // Missing and surplus names are reported separately, one failure for each, so a single run
    // shows the full difference.
    for (const auto& name : expected)
        EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
    for (const auto& name : unexpected)
        ADD_FAILURE() << "exported: " << name;
}

// The libraries an ELF module names (DT_NEEDED), read from its dynamic section; one entry
// starting with "<" says why the file could not be read.
std::vector<std::string> NeededLibraries(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // Reads a block at an absolute file offset. A short read counts as failure, so callers never
    // go on with a half-filled struct.
    const auto read = [&file](std::uint64_t offset, void* into, std::size_t bytes) {
        file.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(file.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes)));
    };
    Elf64_Ehdr header{};
    // The order matters: the magic and class bytes are looked at only once the header has really
    // been read. The structs used below fit 64-bit files alone.
    if (!read(0, &header, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64)
        return {"<not a 64-bit ELF file>"};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!read(header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr)))
        return {"<no program headers>"};
    // Turns a virtual address into a file offset. For a segment at address 0x2000 stored at offset
    // 0x1000, address 0x2340 gives 0x1340. p_filesz is the limit because memory beyond it has no
    // bytes in the file. 0 can mean "not found" since the ELF header sits there.
    const auto fileOffset = [&segments](std::uint64_t address) -> std::uint64_t {
        for (const auto& segment : segments)
            if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address < segment.p_vaddr + segment.p_filesz)
                return segment.p_offset + (address - segment.p_vaddr);
        return 0;
    };
    std::vector<Elf64_Dyn> entries;
    for (const auto& segment : segments)
        if (segment.p_type == PT_DYNAMIC) {
            // Each entry takes 16 bytes, so a segment of 0x200 bytes gives 32. Terminating entries
            // at the end do no harm: they match neither of the tags searched for below.
            entries.resize(segment.p_filesz / sizeof(Elf64_Dyn));
            if (!read(segment.p_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn)))
                return {"<unreadable dynamic section>"};
        }
    // A pass of its own, because the string table's entry may come after the DT_NEEDED ones, whose
    // names can't be found without it.
    std::uint64_t strings = 0;
    for (const auto& entry : entries)
        if (entry.d_tag == DT_STRTAB)
            strings = fileOffset(entry.d_un.d_ptr);
    // A file without a dynamic segment ends here too, as its entry list is empty.
    if (strings == 0)
        return {"<no dynamic string table>"};
    std::vector<std::string> names;
    for (const auto& entry : entries)
        if (entry.d_tag == DT_NEEDED) {
            // A read that ran into the end of the file leaves the stream failed, and every later
            // read would then fail as well.
            file.clear();
            // d_val is an offset into the string table, not an address, so it is simply added. The
            // name runs to its zero byte, hence the '\0' delimiter in getline.
            file.seekg(static_cast<std::streamoff>(strings + entry.d_un.d_val));
            std::string name;
            std::getline(file, name, '\0');
            names.push_back(name);
        }
    return names;
}

// Hosts load and scan the module many times without opening its editor or browser: the libraries
// only those use are opened on first use, not named by the module.
TEST(ZephModuleLoading, NamesNoLibraryThatOnlyTheEditorOrTheBrowserOpens)
{
    const auto needed = NeededLibraries(ZEPH_VST3_MODULE);
    // Checked first because front() on an empty list is undefined. The next line then tells an
    // error entry from a real library name.
    ASSERT_FALSE(needed.empty());
    ASSERT_NE(needed.front().front(), '<') << needed.front();
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libstdc++.so.6"), needed.end()) << "the read found the list";
    // Compared as prefixes, so "libz.so" also covers "libz.so.1", and "libbrotli" covers each
    // library whose name starts that way.
    for (const char* opened : {"libfreetype.so", "libsqlite3.so", "libbrotli", "libpng16.so", "libgif.so", "libGL.so",
                               "libGLX", "libGLdispatch", "libjpeg.so", "libz.so", "libasound.so", "libusb-1.0.so"})
        for (const auto& name : needed)
            EXPECT_NE(name.rfind(opened, 0), 0u) << name << " is named by the module";
}

// The module's stand-ins for those libraries' functions stay its own: exported, they would take the
// place of the host's libGL (or SQLite ...) for the host itself and for every other plug-in.
TEST(ZephModuleLoading, ExportsNoneOfTheStandInsForTheLibrariesItOpensOnFirstUse)
{
    // RTLD_LOCAL keeps the module's symbols out of the process-wide scope. The lookups below go
    // through the handle, which searches the module and then the libraries it depends on.
    void* module = dlopen(ZEPH_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_NE(dlsym(module, "GetPluginFactory"), nullptr) << "the lookup reaches the module's exports";
    for (const char* name : {"glXGetProcAddress", "glXChooseFBConfig", "glClear", "glGetString", "sqlite3_open_v2",
                             "FT_Init_FreeType", "png_create_read_struct", "DGifOpen", "jpeg_std_error", "inflate",
                             "crc32", "snd_seq_open", "libusb_init"})
        EXPECT_EQ(dlsym(module, name), nullptr) << name << " is exported by the module or a library it names";
    dlclose(module);
}

TEST(ZephModuleInfo, ModuleInfoJsonParsesAndMatchesTheFactory)
{
    const std::filesystem::path module = ZEPH_VST3_MODULE;
    // Goes up two levels, from the architecture folder to the bundle's contents:
    // "Contents/x86_64-linux/zeph_vst3.so" leads to "Contents/Resources/moduleinfo.json".
    const std::filesystem::path json = module.parent_path().parent_path() / "Resources" / "moduleinfo.json";
    ASSERT_TRUE(std::filesystem::exists(json)) << json;
    juce::var root;
    const juce::Result parsed = juce::JSON::parse(juce::String(ZephTest::ReadFile(json)), root);
    ASSERT_TRUE(parsed.wasOk()) << parsed.getErrorMessage();

    PluginModule loaded(module.string());
    ASSERT_TRUE(loaded.IsLoaded());
    PFactoryInfo factoryInfo;
    loaded.Factory()->getFactoryInfo(&factoryInfo);
    PClassInfo2 info;
    ASSERT_EQ(Query<IPluginFactory2>(loaded.Factory())->getClassInfo2(0, &info), kResultOk);

    EXPECT_EQ(root["Name"].toString(), "zeph_vst3");
    EXPECT_EQ(root["Version"].toString(), "1.1.1.1264");
    // A key missing from the file gives a void value, which reads as empty text or false, so a
    // dropped entry fails the comparison wherever the factory's field has text.
    const juce::var& factory = root["Factory Info"];
    EXPECT_EQ(factory["Vendor"].toString().toStdString(), Text(factoryInfo.vendor, PFactoryInfo::kNameSize));
    EXPECT_EQ(factory["URL"].toString().toStdString(), Text(factoryInfo.url, PFactoryInfo::kURLSize));
    EXPECT_EQ(factory["E-Mail"].toString().toStdString(), Text(factoryInfo.email, PFactoryInfo::kEmailSize));
    EXPECT_TRUE(static_cast<bool>(factory["Flags"]["Unicode"]));
    EXPECT_FALSE(static_cast<bool>(factory["Flags"]["Classes Discardable"]));

    const juce::var& classes = root["Classes"];
    ASSERT_TRUE(classes.isArray());
    ASSERT_EQ(classes.size(), 1);
    const juce::var& entry = classes[0];
    // The id's 16 bytes as hex in memory order: 'v' is 76, 't' is 74, and so on to 'c', 63. No
    // GUID-style swapping is applied.
    EXPECT_EQ(entry["CID"].toString(), "7674734B564153495A65706850726F63");
    EXPECT_EQ(entry["Category"].toString().toStdString(), Text(info.category, PClassInfo::kCategorySize));
    EXPECT_EQ(entry["Name"].toString(), "Zeph V");
    // The class has no vendor of its own: the file names the factory's, as hosts fall back to.
    EXPECT_EQ(Text(info.vendor, PClassInfo2::kVendorSize), "");
    EXPECT_FALSE(entry["Vendor"].toString().isEmpty());
    EXPECT_EQ(entry["Vendor"].toString().toStdString(), Text(factoryInfo.vendor, PFactoryInfo::kNameSize));
    EXPECT_EQ(entry["Version"].toString(), "1.1.1.1264");
    EXPECT_EQ(entry["SDKVersion"].toString(), "VST 3.6.13");
    ASSERT_TRUE(entry["Sub Categories"].isArray());
    // The factory packs both into one string, "Instrument|Synth"; the file holds them as separate
    // array entries in the same order.
    ASSERT_EQ(entry["Sub Categories"].size(), 2);
    EXPECT_EQ(entry["Sub Categories"][0].toString(), "Instrument");
    EXPECT_EQ(entry["Sub Categories"][1].toString(), "Synth");
    EXPECT_EQ(static_cast<int>(entry["Class Flags"]), 0);
    EXPECT_EQ(static_cast<int>(entry["Cardinality"]), info.cardinality);
}

} // namespace
