// The controller's state stream in process, with the product's description (plus a data block
// and a state-only value): a saved state restores every saved value exactly, values not saved
// never come back, the modified mark and the "STATE" identity travel with it, empty streams and
// the bridge host's doubled calls are answered without a load, and damaged streams change
// nothing at all. Also the default-preset lookup in a preset folder.

#include "ControllerParamsSupport.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "basictools/resources/Resources.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"

#include <public.sdk/source/common/memorystream.h>

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace ControllerParamsTest;
using namespace Steinberg;
using Kestova::JuceKestovaLib::PresetData;

// The using-declaration makes the host name reachable from a test, which can then pose as a
// particular host without running in it.
class StateController : public TestController
{
public:
    using BaseController::mHostName;
};

// Values of every slot-0 parameter: floats, and data blocks as their bytes.
struct Snapshot
{
    // Keyed by full parameter id, so internal and host parameters with the same index stay apart.
    std::map<std::uint32_t, float> floats;
    std::map<std::uint32_t, std::string> data;
    // Floats within 1e-6: a versioned value goes through its plain form on the way back.
    bool operator==(const Snapshot& other) const
    {
        // Equal sizes, together with each id of this snapshot being found in the other, mean that
        // both hold the same ids.
        if (data != other.data || floats.size() != other.floats.size())
            return false;
        for (const auto& [id, value] : floats)
            if (other.floats.count(id) == 0 || std::fabs(other.floats.at(id) - value) > 1e-6f)
                return false;
        return true;
    }
};

// The ids whose values differ, for failure messages.
std::string Differences(const Snapshot& a, const Snapshot& b)
{
    std::ostringstream out;
    // An entry reads id:left/right, so 0.5 against 0.25 for id 12 prints "12:0.5/0.25". A value
    // missing on the right shows as -9, which no normalized value can be.
    for (const auto& [id, value] : a.floats)
        if (b.floats.count(id) == 0 || std::fabs(b.floats.at(id) - value) > 1e-6f)
            out << id << ":" << value << "/" << (b.floats.count(id) ? b.floats.at(id) : -9.0f) << " ";
    // Blocks are reported by size, not content: two 16-byte blocks with different bytes print
    // "data(16/16)".
    for (const auto& [id, bytes] : a.data)
        if (b.data.count(id) == 0 || b.data.at(id) != bytes)
            out << id << ":data(" << bytes.size() << "/" << (b.data.count(id) ? b.data.at(id).size() : 0) << ") ";
    return out.str();
}

// The length is passed explicitly because a state may contain zero bytes, at which a plain C
// string would end.
std::string StreamBytes(MemoryStream& stream)
{
    return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
}

// Runs a controller on an edited copy of the product's description and sorts its parameters into
// saved and unsaved ids. Tests then scramble values, save, scramble again and load, comparing
// snapshots taken on the message thread.
class ControllerState : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Debug dumps of the state go into the test's folder.
        resourcesBefore = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(dumps.Path().string());
        // The fixture's controller is swapped for the derived one. The new object knows nothing of
        // the recording handler, so that has to be set again, and State() relies on this swap for
        // its cast.
        controller->release();
        controller = new StateController();
        controller->setComponentHandler(&handler);
        // After the controller: the first one in the process reads the logger's configuration.
        stateLog.reset(new ZephTest::LogCapture{"state", "preset"});

        std::string description = ZephTest::ReadFile(std::string(ZEPH_PRODUCT_DATA_DIR) + "/zeph_vst3.xml");
        const auto internal = description.find("<internal>");
        ASSERT_NE(internal, std::string::npos);
        // The offset skips the tag itself, so the two parameters land as the first children of the
        // internal section. They add a 16-byte data block and a value that is kept out of presets
        // but still belongs to the state.
        description.insert(internal + std::strlen("<internal>"),
                           "\n    <param name=\"StateBlock\" transmittedtoprocessor=\"0\" datasize='16'/>"
                           "\n    <param name=\"StateOnly\" transmittedtoprocessor=\"0\" defaultvalnorm=\"0.25\" "
                           "savedinpreset='0'/>\n");
        const std::string path = folder / "zeph_vst3.xml";
        ZephTest::WriteFile(path, description);
        ContentLoader loader(0, {}, false);
        // Loading comes before the parameters are created, since their descriptors are taken from
        // this description.
        ASSERT_NE(loader.Load(path, nullptr), Kestova::MultiThreadLoader::kFailed);
        bool created = false;
        OnMessageThread([&] {
            controller->GetParamDescProxy().SetInstrumentIndexForSlot(0, 0);
            created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex);
        });
        ASSERT_TRUE(created);
        controller->Start(true);
        // Streamed parameters go into neither list, and unsaved ones that are flagged to be
        // ignored on load are left out as well, so `notSaved` holds just the values a load has to
        // leave alone or derive.
        ForEachParam([&](std::uint32_t id, const ParamDescriptor& d) {
            if (d.HasStorageFlag(kSavedInState) && !d.mStream)
                saved.push_back(id);
            else if (!d.mStream && !d.HasStorageFlag(kIgnoreOnLoad))
                notSaved.push_back(id);
        });
    }

    void TearDown() override
    {
        // The base goes first, while the log capture and the dump folder are still in place for
        // whatever the controller does as it shuts down; the shared folder setting is put back
        // last.
        Fixture::TearDown();
        stateLog.reset();
        Kestova::Resources::GetInstance()->SetResourcesFolder(resourcesBefore);
    }

    // Logs only the "preset" category: no debug dumps of the state.
    void WithoutStateDumps()
    {
        // The old capture is destroyed before the new one is built. A single reset with the new
        // object would construct it first and run the old destructor afterwards, with both alive
        // for a moment.
        stateLog.reset();
        stateLog.reset(new ZephTest::LogCapture{"preset"});
    }

    // Valid because SetUp put a StateController in place of the fixture's object.
    StateController& State() { return static_cast<StateController&>(*controller); }

    template <typename Visit>
    void ForEachParam(Visit&& visit)
    {
        InstrumentParamDescProxy& registry = controller->GetParamDescProxy();
        // Internal and host parameters are numbered separately from zero. The internal bit tells
        // them apart, so index 3 can yield two ids, one with the bit and one without.
        for (std::uint32_t i = 0; i < registry.GetInternalParamCount(0); ++i)
            visit(MakeParamId(0, i | kInternalParamBit), registry.GetDescriptor(0, i | kInternalParamBit));
        for (std::uint32_t i = 0; i < registry.GetVstParamCount(0); ++i)
            visit(MakeParamId(0, i), registry.GetDescriptor(0, i));
    }

    Snapshot Take()
    {
        Snapshot shot;
        OnMessageThread([&] {
            ForEachParam([&](std::uint32_t id, const ParamDescriptor& d) {
                // The keyboard display shows the name of each applied state.
                if (d.mName == "Hardware Display")
                    return;
                // The default value's type decides how a parameter is read, since a data block has
                // no float form.
                if (d.mDefaultValue.HoldsData()) {
                    std::uint64_t count = 0;
                    const std::uint8_t* bytes = nullptr;
                    controller->GetParamValueBytes(id, count, bytes);
                    // The bytes are copied at once, still on the message thread, because the
                    // pointer refers to memory the snapshot does not own.
                    shot.data[id].assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
                } else {
                    shot.floats[id] = controller->GetParamFloat(id);
                }
            });
        });
        return shot;
    }

    // Sets each of `ids` to a seeded random value (data blocks to random bytes of their size).
    void Scramble(const std::vector<std::uint32_t>& ids, unsigned seed)
    {
        // The generator is rebuilt from the seed on each call, so the same ids and seed give the
        // same values again. The damaged-stream test uses this to return to its baseline.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        OnMessageThread([&] {
            for (const std::uint32_t id : ids) {
                const ParamDescriptor& d = controller->GetParamDescProxy().GetDescriptor(id);
                if (d.mDefaultValue.HoldsData()) {
                    // The random block gets the default block's size, so the description's 16-byte
                    // block stays 16 bytes.
                    std::string bytes(static_cast<std::size_t>(d.mDefaultValue.GetByteCount()), '\0');
                    for (char& byte : bytes)
                        byte = static_cast<char>(random() & 0xff);
                    ParamValue value;
                    value.SetData(bytes.data(), bytes.size());
                    controller->SetParamValue(kOriginAction, id, value);
                } else {
                    controller->SetParamValue(kOriginAction, id, ParamValue(unit(random)));
                }
            }
            // A part's key zone runs upwards: one saved upside down is repaired as it is read.
            std::map<std::string, std::uint32_t> byName;
            // The zone ends are paired by name, so the ids are first indexed by their parameter
            // names.
            for (const std::uint32_t id : ids)
                byName[controller->GetParamDescProxy().GetDescriptor(id).mName] = id;
            for (const auto& [name, low] : byName) {
                const std::string end = "_LowNote";
                // The name must be longer than the suffix: a bare "_LowNote" has no prefix from
                // which the partner's name could be built.
                if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
                    continue;
                const auto high = byName.find(name.substr(0, name.size() - end.size()) + "_HighNote");
                if (high == byName.end())
                    continue;
                const float a = controller->GetParamFloat(low);
                const float b = controller->GetParamFloat(high->second);
                // A low end of 0.8 with a high end of 0.3 is swapped to 0.3 and 0.8. Without this
                // the loaded state would differ from the saved snapshot because of the repair, not
                // because of a lost value.
                if (a > b) {
                    controller->SetParamValue(kOriginAction, low, ParamValue(b));
                    controller->SetParamValue(kOriginAction, high->second, ParamValue(a));
                }
            }
        });
    }

    // Waits until the message thread served everything posted before.
    void Flush()
    {
        OnMessageThread([] {});
    }

    std::string SaveState()
    {
        MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), kResultOk);
        return StreamBytes(stream);
    }

    tresult LoadState(const std::string& bytes)
    {
        // The stream works on the caller's bytes without taking them over, so they must outlive
        // it; the cast is needed because the constructor takes a non-const pointer.
        MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<TSize>(bytes.size()));
        const tresult result = controller->setState(&stream);
        // Work that the load posted to the message thread is finished before the caller looks at
        // values.
        Flush();
        return result;
    }

    static PresetData Parse(const std::string& bytes)
    {
        std::istringstream in(bytes);
        PresetData record;
        std::string error;
        // A parse failure is recorded but does not end the test; the caller then gets a record
        // that may be empty.
        EXPECT_TRUE(PresetData::TryLoadFromStream(in, record, error)) << error;
        return record;
    }

    ZephTest::ScratchFolder folder;
    ZephTest::ScratchFolder dumps;
    std::string resourcesBefore;
    std::unique_ptr<ZephTest::LogCapture> stateLog;
    // Both lists are filled once in SetUp and keep the registry's order, which Scramble needs to
    // repeat its values.
    std::vector<std::uint32_t> saved;
    std::vector<std::uint32_t> notSaved;
};

TEST_F(ControllerState, EverySavedValueComesBackExactlyAndUnsavedValuesNever)
{
    // Guards against a description that loaded with few parameters, where the loops below would
    // pass without checking much.
    ASSERT_GT(saved.size(), 200u);
    ASSERT_FALSE(notSaved.empty());
    const std::uint32_t block = Id("StateBlock");
    const std::uint32_t stateOnly = Id("StateOnly");
    ASSERT_NE(std::find(saved.begin(), saved.end(), block), saved.end());

    Scramble(saved, 1);
    // The unsaved values are scrambled with seeds of their own, so a load that wrongly brought
    // them back would show.
    Scramble(notSaved, 2);
    const Snapshot before = Take();
    const std::string state = SaveState();
    ASSERT_FALSE(state.empty());

    Scramble(saved, 3);
    Scramble(notSaved, 4);
    const Snapshot changed = Take();
    // Proves that the second scramble changed the block; otherwise an unchanged value could pass
    // for a restored one.
    ASSERT_NE(changed.data.at(block), before.data.at(block));
    ASSERT_EQ(LoadState(state), kResultOk);
    const Snapshot after = Take();

    for (const std::uint32_t id : saved) {
        const std::string name = controller->GetParamDescProxy().GetDescriptor(id).mName;
        // Data blocks must match byte for byte, while floats get the small tolerance of the
        // snapshot comparison.
        if (before.data.count(id) != 0)
            EXPECT_EQ(after.data.at(id), before.data.at(id)) << name;
        else
            EXPECT_NEAR(after.floats.at(id), before.floats.at(id), 1e-6) << name;
    }
    EXPECT_NEAR(after.floats.at(stateOnly), before.floats.at(stateOnly), 1e-6) << "a state-only value is restored";
    std::size_t kept = 0;
    for (const std::uint32_t id : notSaved) {
        // "PresetMode" is not stored: it follows the restored preset's mode (single here).
        const std::string& name = controller->GetParamDescProxy().GetDescriptor(id).mName;
        if (name == "PresetMode") {
            EXPECT_EQ(after.floats.at(id), 0.0f) << "the restored preset is a single";
            continue;
        }
        // The parts' switches follow the parts the restored sound brings: none here.
        if (name == "SlotActive1" || name == "SlotActive2") {
            EXPECT_EQ(after.floats.at(id), 0.0f) << name << ": the restored sound has no parts";
            continue;
        }
        // A value that did not differ between the two scrambles proves nothing and is passed over.
        // With 0.2 at the save and 0.7 before the load, the result has to be 0.7.
        if (before.floats.count(id) != 0 && before.floats.at(id) != changed.floats.at(id)) {
            EXPECT_EQ(after.floats.at(id), changed.floats.at(id))
                << controller->GetParamDescProxy().GetDescriptor(id).mName << " is not saved in state";
            ++kept;
        }
    }
    // At least one unsaved value must have taken part in the comparison, or the loop above would
    // have shown nothing.
    EXPECT_GT(kept, 0u);
    EXPECT_TRUE(State().HasReadState());
}

TEST_F(ControllerState, TheModifiedMarkAndTheStateIdentityTravelWithTheState)
{
    struct Case
    {
        bool modified;
        const char* mark;
    };
    for (const Case c : {Case{true, "1"}, Case{false, "0"}}) {
        OnMessageThread([&] { controller->GetPresetManager()->SetModified(c.modified); });
        const std::string state = SaveState();
        const PresetData record = Parse(state);
        EXPECT_EQ(record.mStringValues.at("__STATE__RESERVED__MODIFIED"), c.mark);
        EXPECT_EQ(record.mId.mName, "STATE") << "an empty identity is saved as STATE";
        EXPECT_EQ(record.mId.mPackName, "STATE");

        // The mark is turned to its opposite before the load, so a correct result can come from
        // the state alone.
        OnMessageThread([&] { controller->GetPresetManager()->SetModified(!c.modified); });
        ASSERT_EQ(LoadState(state), kResultOk);
        bool modified = false;
        OnMessageThread([&] { modified = controller->GetPresetManager()->IsModified(); });
        EXPECT_EQ(modified, c.modified);
    }
}

TEST_F(ControllerState, ARestoredIdentityIsSavedAgainAndShownOnTheKeyboardDisplay)
{
    PresetData record = Parse(SaveState());
    record.mId.mName = "Bright Lead";
    record.mId.mPackName = "Factory";
    std::ostringstream archive;
    // The record is edited and written out again, giving a well-formed state whose identity
    // differs from what the controller saved.
    record.SaveToStream(archive);
    ASSERT_EQ(LoadState(archive.str()), kResultOk);

    // A second save shows that the controller took over the identity instead of falling back to
    // the placeholder name.
    const PresetData again = Parse(SaveState());
    EXPECT_EQ(again.mId.mName, "Bright Lead");
    EXPECT_EQ(again.mId.mPackName, "Factory");
    std::string display;
    OnMessageThread([&] {
        std::uint64_t count = 0;
        const std::uint8_t* bytes = nullptr;
        controller->GetParamValueBytes(Id("Hardware Display") | kInternalParamBit, count, bytes);
        display.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
    });
    // The block is cut at its first zero byte, since any bytes behind the text are not part of it.
    EXPECT_EQ(display.substr(0, display.find('\0')), "Preset:\nBright Lead");
}

TEST_F(ControllerState, AComponentStateOutsideTheAuWrapperIsNotRead)
{
    Scramble(saved, 60);
    const std::string state = SaveState();
    Scramble(saved, 61);
    const Snapshot before = Take();
    MemoryStream stream(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    EXPECT_EQ(controller->setComponentState(&stream), kResultOk);
    // Starts at -1, so the 0 expected below must have been written by tell.
    int64 position = -1;
    stream.tell(&position);
    EXPECT_EQ(position, 0) << "nothing read";
    Flush();
    EXPECT_TRUE(Take() == before);
}

TEST_F(ControllerState, TheBusLayoutDefaultPresetComesFromItsPackUntilAStateWasRead)
{
    ZephTest::ScratchFolder root;
    const auto write = [&](const std::string& pack, float volume) {
        PresetData record;
        record.mId.mName = pack + " Init";
        record.mId.mPackName = pack;
        record.mValues["Master_Volume"] = volume;
        std::ostringstream archive;
        record.SaveToStream(archive);
        // For the pack "Mono" this gives Zeph V/Factory/Mono/Mono Init.kpreset under the root,
        // with a distinct volume per pack to show which file was loaded.
        const std::filesystem::path path = root.Path() / "Zeph V" / "Factory" / pack / (pack + " Init.kpreset");
        std::filesystem::create_directories(path.parent_path());
        ZephTest::WriteFile(path.string(), archive.str());
    };
    write("Mono", 0.125f);
    write("Factory", 0.25f);
    OnMessageThread([&] { controller->GetPresetManager()->SetPresetRootFolder(root.Path().string()); });
    const std::uint32_t volume = Id("Master_Volume");

    struct Case
    {
        float variation;
        float volume; // the pack's: "Mono" for 1.0; "MonoToStereo", "Stereo", then "Factory" for 0.5
    };
    // The third step repeats the first, showing that a default may be loaded again as long as no
    // state was read. It also leaves the volume at 0.125 for the check after the load.
    for (const Case c : {Case{1.0f, 0.125f}, Case{0.5f, 0.25f}, Case{1.0f, 0.125f}}) {
        controller->PostControllerMessage(BaseController::eLoadMonoStereoDefaultPreset, 0, c.variation);
        Flush();
        EXPECT_FLOAT_EQ(Float(volume), c.volume) << c.variation;
    }
    ASSERT_EQ(LoadState(SaveState()), kResultOk);
    // Before the state was read this message loaded 0.25; now the volume has to stay at the 0.125
    // that the state carried.
    controller->PostControllerMessage(BaseController::eLoadMonoStereoDefaultPreset, 0, 0.5f);
    Flush();
    EXPECT_FLOAT_EQ(Float(volume), 0.125f) << "a restored state stays";
}

TEST_F(ControllerState, EmptyStreamsAnswerOkWithoutALoad)
{
    Scramble(saved, 5);
    const Snapshot before = Take();

    // A null stream has its own log line and is not counted as a setState call, unlike the two
    // streams that follow.
    EXPECT_EQ(controller->setState(nullptr), kResultOk);
    EXPECT_EQ(stateLog->Count("Empty state"), 1u);

    MemoryStream empty;
    EXPECT_EQ(controller->setState(&empty), kResultOk);
    const std::string state = SaveState();
    MemoryStream atEnd(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    // The stream has content but its read position is at the end, so nothing remains to be read
    // and it is treated like the empty one.
    atEnd.seek(0, IBStream::kIBSeekEnd, nullptr);
    EXPECT_EQ(controller->setState(&atEnd), kResultOk);
    Flush();
    EXPECT_EQ(stateLog->Count("Size null"), 2u);
    EXPECT_TRUE(Take() == before);
    EXPECT_FALSE(State().HasReadState());
    // Three calls were made, but the one with a null stream does not count.
    EXPECT_EQ(State().GetSetStateCount(), 2u) << "calls with a stream are counted";

    PresetData record;
    // The lower-level reader reports an error for the same inputs that setState answers with
    // success.
    EXPECT_EQ(controller->readState(nullptr, record), kInvalidArgument);
    EXPECT_EQ(controller->readState(&empty, record), kInvalidArgument);
}

TEST_F(ControllerState, TheBridgeHostsFirstOfEachPairIsSkipped)
{
    State().mHostName = "Kestova Host Bridge";
    std::vector<std::string> states;
    // Four different states make two pairs, so the skipping is seen to repeat and not just to
    // happen once.
    for (unsigned seed = 10; seed < 14; ++seed) {
        Scramble(saved, seed);
        states.push_back(SaveState());
    }
    Scramble(saved, 20);
    Snapshot current = Take();
    // Counting from zero, calls 0 and 2 must leave the values alone and calls 1 and 3 must change
    // them.
    for (std::size_t call = 0; call < states.size(); ++call) {
        ASSERT_EQ(LoadState(states[call]), kResultOk);
        const Snapshot now = Take();
        if (call % 2 == 0) {
            EXPECT_TRUE(now == current) << "call " << call + 1 << " is skipped";
        } else {
            EXPECT_FALSE(now == current) << "call " << call + 1 << " is read";
            // The reference moves on only after a call that is read, so call 2 is compared with
            // the values that call 1 brought.
            current = now;
        }
    }
    EXPECT_EQ(stateLog->Count("[PROTOOLS] Do not process this state (aax send states in double)"), 2u);
}

// Each state is applied before its setState returns: two in a row leave the second, with no
// message dispatched in between.
TEST_F(ControllerState, EachStateIsAppliedBeforeSetStateReturns)
{
    Scramble(saved, 30);
    const Snapshot first = Take();
    const std::string firstState = SaveState();
    Scramble(saved, 31);
    const Snapshot second = Take();
    const std::string secondState = SaveState();
    Scramble(saved, 32);

    // The controller holds the values of seed 32 at this point, so even the first step has to
    // change something to match.
    const std::pair<const std::string*, const Snapshot*> steps[] = {{&firstState, &first}, {&secondState, &second}};
    for (const auto& [bytes, expected] : steps) {
        MemoryStream stream(const_cast<char*>(bytes->data()), static_cast<TSize>(bytes->size()));
        // Calls setState directly instead of LoadState, so no Flush stands between the return and
        // the snapshot.
        EXPECT_EQ(controller->setState(&stream), kResultOk);
        const Snapshot now = Take();
        EXPECT_TRUE(now == *expected) << Differences(*expected, now);
    }
}

// An edit made on the module's own thread waits for the host's next call. A state given in
// the meantime replaces its value: the edit must not reach the host after the state, or the host
// (which sets a value back when the plug-in's differs from the edit) would undo part of the state.
TEST_F(ControllerState, AnEditQueuedBeforeAStateNeverReachesTheHostAfterIt)
{
    Scramble(saved, 40);
    const Snapshot expected = Take();
    const std::string state = SaveState();
    const auto host = std::find_if(saved.begin(), saved.end(), [&](std::uint32_t candidate) {
        // An id without the internal bit is one the host sees, and the float check rules out data
        // blocks, which have no edit value to compare.
        return (candidate & kInternalParamBit) == 0 && expected.floats.count(candidate) != 0;
    });
    ASSERT_NE(host, saved.end()) << "no host parameter is saved in the state";
    const std::uint32_t id = *host;
    // The edit lies at least 0.4 away from the saved value: 0.7 gives 0.1, and 0.3 gives 0.9. The
    // narrow comparison below therefore cannot mistake the restored value for the edit.
    const float stale = expected.floats.at(id) > 0.5f ? 0.1f : 0.9f;
    // Drops what the recorder collected during Scramble, so the entries checked below come from
    // the edit and the load.
    handler.edits.clear();
    // Without the fixture's flush: the perform stays queued, as after a host's last call.
    ControllerParamsTest::OnMessageThread([&] { controller->SetParamValue(kOriginAction, id, ParamValue(stale)); });

    ASSERT_EQ(LoadState(state), kResultOk);
    // Whatever is still queued for the host goes out now; an edit that survived the load would
    // show up in the recorded list.
    controller->FlushHostCalls();
    // Other notifications are allowed, including one for the same parameter with its restored
    // value; a perform carrying the replaced value is what must not appear.
    for (const RecordingHandler::Edit& edit : handler.edits)
        EXPECT_FALSE(edit.what == 'p' && edit.id == id && std::fabs(edit.value - stale) < 1e-6)
            << "the host was told the value the state replaced";
    const Snapshot now = Take();
    EXPECT_TRUE(now == expected) << Differences(expected, now);
}

TEST_F(ControllerState, DebugDumpsCopyTheStreamsAndRecords)
{
    Scramble(saved, 50);
    const std::string state = SaveState();
    ASSERT_EQ(LoadState(state), kResultOk);
    // The raw stream dump must equal the input byte for byte, while the record dumps are parsed
    // and compared by their values.
    EXPECT_EQ(ZephTest::ReadFile((dumps.Path() / "debug_setStateControllerIBStream1.bin").string()), state);
    EXPECT_EQ(Parse(ZephTest::ReadFile((dumps.Path() / "debug_setStateController1.bin").string())).mValues,
              Parse(state).mValues);
    EXPECT_EQ(Parse(ZephTest::ReadFile((dumps.Path() / "debug_getStateController.bin").string())).mValues,
              Parse(state).mValues);
}

// Damaged streams: bit flips, cuts, inserted bytes and huge lengths. Each answers 1 and leaves
// every value as it was, or is read whole and applied whole.
TEST_F(ControllerState, DamagedStreamsChangeNothingOrApplyWhole)
{
    // Thousands of loads follow, and with the "state" category on they would also write dump
    // files.
    WithoutStateDumps();
    Scramble(saved, 40);
    const std::string good = SaveState();
    const PresetData goodRecord = Parse(good);
    Scramble(saved, 41);
    // The baseline comes from another seed than the good state, so an accepted stream visibly
    // changes values and a refused one visibly does not.
    const Snapshot baseline = Take();

    // A fixed seed makes each run produce the same damage, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(4242);
    std::size_t rejected = 0;
    std::size_t accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        // The five kinds of damage take turns, which gives 600 rounds to each.
        switch (round % 5) {
        case 0: // a few flipped bits
            // One to four flips, each in a randomly picked byte and bit.
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
                bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8));
            break;
        case 1: // cut short
            // The new length is always below the old one, so at least one byte is lost.
            bytes.resize(random() % bytes.size());
            break;
        case 2: // bytes inserted
            bytes.insert(random() % bytes.size(), std::string(1 + random() % 8, static_cast<char>(random() & 0xff)));
            break;
        case 3: { // a number replaced by a huge one
            std::size_t at = random() % bytes.size();
            // Walks from a random place to the next digit. If there is none up to the end, the
            // bytes stay as they are and the round loads the good state.
            while (at < bytes.size() && (bytes[at] < '0' || bytes[at] > '9'))
                ++at;
            if (at < bytes.size())
                bytes.replace(at, 1, "99999999999");
            break;
        }
        default: // a digit changed: often still a well-formed archive
            for (std::size_t at = random() % bytes.size(); at < bytes.size(); ++at) {
                if (bytes[at] >= '0' && bytes[at] <= '9') {
                    // The new digit may equal the old one, in which case the stream is undamaged
                    // and has to be accepted.
                    bytes[at] = static_cast<char>('0' + random() % 10);
                    break;
                }
            }
            break;
        }
        const tresult result = LoadState(bytes);
        const Snapshot after = Take();
        if (result != kResultOk) {
            ++rejected;
            // A refusal has exactly one permitted code, so a different error fails the test too.
            ASSERT_EQ(result, kResultFalse) << "round " << round;
            ASSERT_TRUE(after == baseline) << "a refused stream changed values, round " << round;
            continue;
        }
        ++accepted;
        // Read whole: every float the record holds for a saved parameter is the parameter's value
        // (within the parameter's range), not a mix with the earlier values.
        std::istringstream in(bytes);
        // The damaged bytes are parsed a second time on their own, giving the values that the
        // controller should now hold.
        PresetData record;
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, record, error)) << error;
        for (const std::uint32_t id : saved) {
            const ParamDescriptor& d = controller->GetParamDescProxy().GetDescriptor(id);
            const auto found = record.mValues.find(d.mName);
            // Skips parameters the record lacks and values outside 0 to 1. The negated form also
            // skips a NaN, for which both comparisons are false.
            if (found == record.mValues.end() || !(found->second >= 0.0f && found->second <= 1.0f))
                continue;
            if (d.mDiscrete != 0)
                continue; // snapped to an item
            ASSERT_NEAR(after.floats.at(id), found->second, 1e-6) << d.mName << " round " << round;
        }
        // Back to the baseline for the next round.
        ASSERT_EQ(LoadState(good), kResultOk);
        // Scramble sets just the saved parameters. Loading the good state first also resets values
        // that follow a state, such as "PresetMode", which a damaged stream may have moved.
        Scramble(saved, 41);
        const Snapshot back = Take();
        // Each accepted round must end exactly where it began, or a later refusal would be
        // measured against the wrong values.
        ASSERT_TRUE(back == baseline) << Differences(baseline, back);
    }
    // Both outcomes have to occur in number, so that neither branch of the loop passes for lack of
    // cases.
    EXPECT_GT(rejected, 1000u);
    EXPECT_GT(accepted, 10u);
    (void)goodRecord;
}

TEST_F(ControllerState, AnOversizedStreamIsRefusedBeforeReading)
{
    WithoutStateDumps();
    const Snapshot before = Take();
    std::string huge = SaveState();
    // The stream begins with a complete valid state and is padded with spaces to 16 bytes over the
    // limit, so its size is the reason for the refusal.
    huge.resize(static_cast<std::size_t>(BaseController::kMaxStateStreamBytes) + 16, ' ');
    EXPECT_EQ(LoadState(huge), kResultFalse);
    EXPECT_TRUE(Take() == before);
    EXPECT_EQ(stateLog->Count("refused"), 1u);
}

// ---- The default preset ---------------------------------------------------------------------

class DefaultPreset : public ::testing::Test
{
protected:
    // The product folder sits directly under the preset root, and the paths found are relative to
    // that root, beginning with the product name.
    std::filesystem::path Product() const { return root.Path() / "Zeph V"; }
    void Touch(const std::filesystem::path& path, const std::string& text = "x")
    {
        // Creates the missing parent folders first, so a test can name a file at any depth.
        std::filesystem::create_directories(path.parent_path());
        ZephTest::WriteFile(path.string(), text);
    }
    std::string Find(const std::string& pack) const
    {
        // The lookup is static and works on folders alone, so these tests need no controller.
        return BaseController::FindDefaultPresetPath("Zeph V", root.Path().string(), "presets.featured.xml", pack);
    }
    ZephTest::ScratchFolder root;
};

TEST_F(DefaultPreset, WithoutAFeaturedListTheFirstVisibleFactoryFileIsTaken)
{
    EXPECT_EQ(Find(""), "") << "no factory folder";
    Touch(Product() / "Factory" / "Factory" / ".hidden");
    Touch(Product() / "Factory" / "Factory" / "A");
    std::filesystem::create_directories(Product() / "Factory" / "Factory" / "Folder");
    // The folder now has a dot file, a one-letter file and a subfolder, and still yields no
    // preset.
    EXPECT_EQ(Find(""), "") << "hidden files, one-letter names and folders do not count";
    Touch(Product() / "Factory" / "Factory" / "Warm Pad.kpreset");
    Touch(Product() / "Factory" / "Factory" / "Bright Lead.kpreset");
    Touch(Product() / "Factory" / "Mono" / "Mono Bass.kpreset");
    // "Warm Pad" was created first, yet "Bright Lead" is found: the order of names decides, not
    // the order of creation.
    EXPECT_EQ(Find(""), "Zeph V/Factory/Factory/Bright Lead.kpreset");
    EXPECT_EQ(Find("Mono"), "Zeph V/Factory/Mono/Mono Bass.kpreset");
    // A pack without a folder gives an empty path and does not fall back to another pack.
    EXPECT_EQ(Find("Stereo"), "");
    EXPECT_EQ(BaseController::FindDefaultPresetPath("", root.Path().string(), "presets.featured.xml", ""), "");
}

TEST_F(DefaultPreset, TheFeaturedListChoosesByProductAndPack)
{
    Touch(Product() / "Factory" / "Factory" / "Bright Lead.kpreset");
    // The list mixes an entry of another product and one without a path among the two usable ones;
    // both must be passed over. The files it names are not on disk, so the lookup does not check
    // that they exist.
    Touch(Product() / "presets.featured.xml",
          "<rootnode>\n"
          "  <item path=\"Other/Factory/Factory/X.kpreset\"/>\n"
          "  <item/>\n"
          "  <item path=\"Zeph V/Factory/Mono/Sub.kpreset\"/>\n"
          "  <item path=\"Zeph V/Factory/Factory/Keys.kpreset\"/>\n"
          "</rootnode>\n");
    struct Case
    {
        const char* pack;
        const char* expected;
    };
    // An empty pack takes the product's first entry, here the one from Mono, ahead of the "Bright
    // Lead" file in the folder. A named pack takes its own entry, and one that is not listed gives
    // an empty path.
    for (const Case c : {Case{"", "Zeph V/Factory/Mono/Sub.kpreset"}, Case{"Factory", "Zeph V/Factory/Factory/Keys.kpreset"},
                         Case{"Mono", "Zeph V/Factory/Mono/Sub.kpreset"}, Case{"Stereo", ""}})
        EXPECT_EQ(Find(c.pack), c.expected) << "pack '" << c.pack << "'";
}

TEST_F(DefaultPreset, LoadPresetFileReadsUpgradesOrRefuses)
{
    ZephTest::LogCapture log{"init"};
    PresetData written;
    written.mId.mName = "Bright Lead";
    written.mId.mPackName = "Factory";
    written.mValues["Cutoff"] = 0.75f;
    std::ostringstream archive;
    written.SaveToStream(archive);
    Touch(Product() / "Factory" / "Factory" / "Bright Lead.kpreset", archive.str());
    // Half of a valid archive: the file exists and opens, but reading it must fail.
    Touch(Product() / "Factory" / "Factory" / "Broken.kpreset", archive.str().substr(0, archive.str().size() / 2));

    // The same record goes through each failing call, so anything a failure wrote into it would
    // show in the name check below.
    PresetData target;
    EXPECT_FALSE(BaseController::LoadPresetFile("", root.Path().string(), target));
    EXPECT_FALSE(BaseController::LoadPresetFile("Zeph V/Factory/Factory/Missing.kpreset", root.Path().string(), target));
    // Two calls have failed by now but one line is logged: the empty path is turned down without a
    // "File not found" message.
    EXPECT_EQ(log.Count("Load preset failed [File not found] "), 1u);
    EXPECT_FALSE(BaseController::LoadPresetFile("Zeph V/Factory/Factory/Broken.kpreset", root.Path().string(), target));
    EXPECT_EQ(log.Count("Read preset failed : "), 1u);
    EXPECT_TRUE(target.mId.mName.empty()) << "a failed read leaves the record alone";
    // Lookup and loading work together here: "Bright Lead" sorts before "Broken", and the relative
    // path found is passed on unchanged.
    ASSERT_TRUE(BaseController::LoadPresetFile(Find(""), root.Path().string(), target));
    EXPECT_EQ(target.mId.mName, "Bright Lead");
    // Exact comparison is fine because 0.75 has an exact binary form and a short decimal one.
    EXPECT_EQ(target.mValues.at("Cutoff"), 0.75f);
}

} // namespace
