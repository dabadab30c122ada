// The preset parameter wrapper on a small description of three slots: which parameters each
// selection takes, how values go from the parameters into a record and back (defaults for
// missing values, the optimised and reset-on-load flags, data sizes), the conversion of values
// saved by older descriptions, and the preset manager's load through the wrapper.

#include "ControllerParamsSupport.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/PresetParamWrapper.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <limits>
#include <optional>

namespace {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;
using Kestova::MappingTools::MappedRange;

constexpr std::int32_t kSlot1Instrument = 7;
constexpr std::int32_t kSlot2Instrument = 8;
// Flags that name a storage option, such as kOptimizeLoad, are added to this set. Assigning such a
// flag alone would take the parameter out of the selections.
constexpr std::uint32_t kAllFlags = kSavedInState | kSavedInPreset | kMidiAssignable;

// Builds the text byte by byte so that zero bytes count; a std::string made from a plain literal
// would end at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string text;
    for (const int value : values)
        text.push_back(static_cast<char>(value));
    return text;
}

class PresetParamWrapperTest : public Fixture
{
protected:
    // The descriptors have to be complete before the parameters are made from them. The order of
    // the Add calls matters as well: it fixes the indices the tests build their ids from, such as
    // internal index 1 for "Blob".
    void SetUp() override
    {
        Fixture::SetUp();
        // Slot 0: internal parameters first in index order, then the VST ones.
        Add(0, "Level", true);
        Add(0, "Blob", true).mDefaultValue.SetData("\x01\x02\x03\x04", 4);
        ParamDescriptor& variable = Add(0, "Text", true);
        variable.mDefaultValue.SetData("abcd", 4);
        variable.mStorageFlags |= kVariableSize;
        // Carries the state flag and no preset flag, so it tells a state selection from a preset
        // selection.
        Add(0, "Session", true).mStorageFlags = kSavedInState;
        Add(0, "Cutoff", false);
        Add(0, "Reso", false).mStorageFlags = kAllFlags | kOptimizeLoad;
        ParamDescriptor& envelope = Add(0, "Env", false);
        envelope.mStorageFlags = kAllFlags | kResetOnLoad;
        // Differs from the float default of 0.5, so a test can tell a reset from a fall back to
        // the default.
        envelope.mResetValue = 0.3f;
        Add(0, "Meter", false).mStorageFlags = 0;
        Add(0, "Sparse", false).mStorageFlags = kAllFlags | kOptimizeSave;
        Add(0, "MacroOnly", false).mStorageFlags = kAllFlags | kSavedInPresetIfUserChangeMacro;
        // The one parameter of slot 0 placed in part 1; the others stay in part 0.
        Add(0, "Upper", false).mPart = 1;
        Add(0, "Range", false);
        ParamDescriptor& wave = Add(0, "Wave", false);
        wave.mDiscrete = 1;
        wave.mDefaultValue.SetFloat(0.0f);
        // Slots 1 and 2 reuse the names of slot 0 on purpose. In a record they are kept apart by a
        // prefix, as in "_Slot1_Cutoff".
        Add(kSlot1Instrument, "Cutoff", false);
        Add(kSlot1Instrument, "Level", true);
        Add(kSlot2Instrument, "Cutoff", false);
        Add(kSlot2Instrument, "Level", true);

        bool created = true;
        OnMessageThread([&] {
            // The call stands before "&& created", so the later slots are still created after a
            // failure and the flag keeps that failure. The check waits until after the lambda,
            // because an ASSERT inside it would leave the lambda alone and let SetUp go on.
            created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex) && created;
            created = controller->CreateAndAddAllParameters(1, kSlot1Instrument) && created;
            created = controller->CreateAndAddAllParameters(2, kSlot2Instrument) && created;
            controller->Start(false, false);
        });
        ASSERT_TRUE(created);
    }

    // Adds a descriptor that has just a name, leaving flags, default and part as the type sets
    // them, and returns a reference into the set so the caller can change them in place.
    ParamDescriptor& Add(std::size_t instrument, const std::string& name, bool internal)
    {
        InstrumentParamDesc& set = Descriptors(instrument);
        ParamDescriptor d;
        d.mName = name;
        return set.GetDescriptor(set.AddDescriptor(d, internal));
    }
    ParamDescriptor& Descriptor(const std::string& name)
    {
        return Descriptors(0).GetDescriptor(Descriptors(0).FindParamIndex(name).value());
    }
    // Sets the versioned entries of "Range" (continuous, linear) or "Wave" (item names).
    void SetRanges(const std::vector<std::pair<Version, float>>& entries)
    {
        ParamDescriptor& d = Descriptor("Range");
        // Entries of an earlier case would otherwise stay and take part in the version lookup.
        d.mVersionedEntries.clear();
        for (const auto& [version, maximum] : entries)
        {
            MappedRange range;
            // The minimum stays 0, so a normalised value v stands for v times maximum: 0.5 with a
            // maximum of 100 is a plain 50.
            range.maximum = maximum;
            d.mVersionedEntries.push_back({version, nullptr, range});
        }
    }
    void SetWaveNames(const std::vector<std::pair<Version, std::vector<std::string>>>& entries)
    {
        ParamDescriptor& d = Descriptor("Wave");
        d.mVersionedEntries.clear();
        for (const auto& [version, names] : entries)
        {
            // The list lives in the descriptor set; the versioned entry and the descriptor merely
            // point at it.
            ItemList& list = Descriptors(0).AddItemList();
            list.texts = names;
            d.mVersionedEntries.push_back({version, &list, MappedRange()});
            // Overwritten on each pass, so the last entry given becomes the current list. Callers
            // therefore pass the versions from oldest to newest.
            d.mItemList = &list;
        }
    }

    PresetManager& Manager() { return *controller->GetPresetManager(); }
    // This is the same wrapper the manager works with, so the selection is shared: one made here
    // stays until the next Select call, and a load or a query through the manager replaces it.
    PresetParamWrapper& Wrapper() { return Manager().GetParamWrapper(); }

    void Set(std::uint32_t id, const ParamValue& value)
    {
        OnMessageThread([&] { ASSERT_TRUE(controller->SetParamValue(kOriginAction, id, value)); });
    }
    // Returns the raw bytes of a value, for a data block as well as a float. They are copied while
    // still on the message thread, so no pointer into the controller leaves the lambda.
    std::string Data(std::uint32_t id)
    {
        std::string bytes;
        OnMessageThread([&] {
            std::uint64_t count = 0;
            const std::uint8_t* data = nullptr;
            controller->GetParamValueBytes(id, count, data);
            bytes.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
        });
        return bytes;
    }
    // Applies the record to whatever the last Select call chose, so a test must select first. The
    // record is changed too: values are converted and versions stamped in place, which is why
    // tests that reuse one work on a copy or build a new one.
    void Apply(PresetData& preset, std::int32_t slot = 0)
    {
        OnMessageThread([&] {
            std::vector<std::uint32_t> ids;
            Wrapper().GetParamIds(ids, slot);
            EXPECT_TRUE(Wrapper().ApplyValues(ids, preset, slot));
        });
    }
    // Name and pack are both filled because the manager's load refuses a record that lacks either.
    // The default version equals the product's own, which leaves the values in no need of
    // conversion.
    static PresetData Named(const std::string& version = "1.1.1.1264")
    {
        PresetData preset;
        preset.mId.mName = "Bright Pad";
        preset.mId.mPackName = "Factory Pack";
        preset.mId.mInstrumentId = 51;
        preset.mId.mInstrumentVersion = version;
        return preset;
    }

    // Lives as long as the fixture, so its counts add up over the cases of a test. Loops therefore
    // compare with the count taken just before each case.
    ZephTest::LogCapture presetLog{"preset", "parameters", "internal"};
};

TEST_F(PresetParamWrapperTest, SelectionsTakeTheParametersCarryingEveryBitOfTheMask)
{
    const std::uint32_t internal = kInternalParamBit;
    // The number is the place among slot 0's internal parameters in the order they were added:
    // Level 0, Blob 1, Text 2, Session 3.
    const std::uint32_t level = MakeParamId(0, 0 | internal), blob = MakeParamId(0, 1 | internal);
    const std::uint32_t text = MakeParamId(0, 2 | internal), session = MakeParamId(0, 3 | internal);
    // "Session" is missing because it is kept in the state alone, and "Meter" because it has no
    // flags. "MacroOnly" is selected all the same: its macro condition is applied when values are
    // stored, not here.
    const std::vector<std::uint32_t> slot0Preset = {level,        blob,         text,        Id("Cutoff"), Id("Reso"),
                                                    Id("Env"),    Id("Sparse"), Id("MacroOnly"), Id("Upper"),
                                                    Id("Range"),  Id("Wave")};
    std::vector<std::uint32_t> slot0State = {level, blob, text, session};
    // Skips the three internal ids already listed, so the copy starts at "Cutoff" and "Session"
    // keeps its place between the internal and the other ids.
    slot0State.insert(slot0State.end(), slot0Preset.begin() + 3, slot0Preset.end());
    const std::vector<std::uint32_t> slot1 = {MakeParamId(1, internal), MakeParamId(1, 0)};
    const std::vector<std::uint32_t> slot2 = {MakeParamId(2, internal), MakeParamId(2, 0)};
    auto join = [](std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b,
                   const std::vector<std::uint32_t>& c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };

    struct Case
    {
        const char* what;
        // A member pointer lets one loop run the selections that share a signature. SelectNoParams
        // returns the mask, so it is checked on its own below.
        void (PresetParamWrapper::*select)();
        std::int32_t slot;
        std::vector<std::uint32_t> expected;
        std::uint32_t mask;
        std::int32_t origin;
    };
    const std::vector<Case> cases = {
        {"load, slot 0: every loaded slot, internal ids first", &PresetParamWrapper::SelectParamsForLoad, 0,
         join(slot0Preset, slot1, slot2), kSavedInPreset, 4},
        {"save", &PresetParamWrapper::SelectParamsForSave, 0, join(slot0Preset, slot1, slot2), kSavedInPreset, 4},
        {"state", &PresetParamWrapper::SelectStateParams, 0, join(slot0State, slot1, slot2), kSavedInState, 1},
        {"part, slot 2 alone", &PresetParamWrapper::SelectParamsForPart, 2, slot2, kSavedInPreset, 2},
        {"MIDI assignable, slot 1 alone", &PresetParamWrapper::SelectMidiAssignableParams, 1, slot1, kMidiAssignable,
         2},
    };
    for (const Case& c : cases)
    {
        (Wrapper().*c.select)();
        std::vector<std::uint32_t> ids;
        // Slot 0 stands for the whole sound and gathers the ids of the loaded slots as well; slot
        // 1 or 2 gives its own ids alone.
        Wrapper().GetParamIds(ids, c.slot);
        EXPECT_EQ(ids, c.expected) << c.what;
        EXPECT_EQ(Wrapper().GetSelectionMask(), c.mask) << c.what;
        EXPECT_EQ(Wrapper().GetOrigin(), c.origin) << c.what;
    }

    EXPECT_EQ(Wrapper().SelectNoParams(), 0u);
    std::vector<std::uint32_t> none;
    Wrapper().GetParamIds(none, 0);
    EXPECT_TRUE(none.empty()) << "mask 0 selects nothing";

    // An empty slot drops out of the slot-0 scan.
    OnMessageThread([&] { controller->CreateAndAddAllParameters(1, 0); });
    Wrapper().SelectParamsForLoad();
    std::vector<std::uint32_t> withoutSlot1;
    Wrapper().GetParamIds(withoutSlot1, 0);
    EXPECT_EQ(withoutSlot1, join(slot0Preset, {}, slot2));

    Wrapper().SelectParamsForPart();
    // The arguments are the part, then the slot: part 1 of slot 0 holds just "Upper".
    EXPECT_EQ(Wrapper().GetPartParamIds(1, 0), std::vector<std::uint32_t>{Id("Upper")});

    // The manager's id lists and names go through its wrapper.
    std::vector<std::uint32_t> assignable;
    Manager().GetMidiAssignableParamIds(assignable, 2);
    EXPECT_EQ(assignable, slot2);
    // Asking the manager for the list has a side effect: it leaves the wrapper with the MIDI
    // selection, so code that relied on an earlier one has to select again.
    EXPECT_EQ(Wrapper().GetSelectionMask(), kMidiAssignable);
    Descriptor("Cutoff").mDisplayName = "Filter Cutoff";
    EXPECT_EQ(Manager().GetParamName(Id("Cutoff")), "Cutoff");
    EXPECT_EQ(Manager().GetParamDisplayName(Id("Cutoff")), "Filter Cutoff");
}

TEST_F(PresetParamWrapperTest, MissingValuesTakeTheirDefaultsUnlessOptimisedLoadFindsThemThere)
{
    const std::uint32_t cutoff = Id("Cutoff"), reso = Id("Reso");
    Recorder recorder;
    OnMessageThread([&] {
        controller->AddParamListener(cutoff, &recorder);
        controller->AddParamListener(reso, &recorder);
    });
    Set(cutoff, ParamValue(0.9f));
    // Drops the call caused by the Set above, so that what follows counts the writes of the load
    // alone.
    recorder.calls.clear();

    // Part loads notify (origin 2), which shows every write.
    PresetData empty = Named();
    Wrapper().SelectParamsForPart();
    Apply(empty);
    EXPECT_FLOAT_EQ(Float(cutoff), 0.5f) << "a float the record lacks goes back to its default";
    ASSERT_EQ(recorder.calls.size(), 1u) << "Reso, optimised and already at its default, is not written";
    // The list holds the default of 0.5 for "Cutoff" because that parameter stood at 0.9. "Reso"
    // already stood at 0.5 and has kOptimizeLoad, so no call came for it.
    EXPECT_EQ(recorder.calls[0].id, cutoff);
    EXPECT_EQ(recorder.calls[0].origin, 2);

    recorder.calls.clear();
    PresetData same = Named();
    same.mValues["Reso"] = 0.5f;
    same.mValues["Cutoff"] = 0.5f;
    Apply(same);
    ASSERT_EQ(recorder.calls.size(), 1u) << "an optimised parameter already holding the stored value is skipped";
    EXPECT_EQ(recorder.calls[0].id, cutoff) << "without the flag the same value is written again";

    recorder.calls.clear();
    same.mValues["Reso"] = 0.75f;
    Apply(same);
    EXPECT_FLOAT_EQ(Float(reso), 0.75f);

    // A stored value that is no number counts as missing, with a log line.
    Set(cutoff, ParamValue(0.9f));
    // NaN is the stored value that is no number. The parameter was moved to 0.9 first, so ending
    // at 0.5 proves that the default was really written.
    same.mValues["Cutoff"] = std::numeric_limits<float>::quiet_NaN();
    Apply(same);
    EXPECT_FLOAT_EQ(Float(cutoff), 0.5f);
    EXPECT_EQ(presetLog.Count("Preset [Bright Pad] holds no number for parameter Cutoff: its default is used"), 1u);
    // The recorder is a local object, so it has to be taken off the controller before it goes out
    // of scope; otherwise the controller would keep a pointer to a dead listener.
    OnMessageThread([&] {
        controller->RemoveParamListener(cutoff, &recorder);
        controller->RemoveParamListener(reso, &recorder);
    });
}

TEST_F(PresetParamWrapperTest, ResetOnLoadIsAlwaysResetAndNeverSaved)
{
    const std::uint32_t env = Id("Env");
    PresetData preset = Named();
    preset.mValues["Env"] = 0.9f;
    Wrapper().SelectParamsForLoad();
    Apply(preset);
    EXPECT_FLOAT_EQ(Float(env), 0.3f) << "the reset value, not the stored one";

    // Moved off both its default and its reset value, so a missing entry in the saved record
    // cannot be explained by an optimised default.
    Set(env, ParamValue(0.8f));
    PresetData saved;
    saved.mValues["Env"] = 0.1f; // a stale entry of the edited preset
    OnMessageThread([&] {
        // Collecting starts from a copy of the edited preset, so the old entry has to be placed
        // there. Skipping the parameter would not be enough: the entry that came along must be
        // removed too.
        Manager().GetEditedPreset() = saved;
        Wrapper().SelectParamsForSave();
        Wrapper().CollectPresetData(saved, 0);
    });
    EXPECT_EQ(saved.mValues.count("Env"), 0u);
    EXPECT_EQ(saved.mValues.count("Cutoff"), 1u);
}

TEST_F(PresetParamWrapperTest, StoringLeavesOutOptimisedDefaultsAndMacroGatedValues)
{
    Wrapper().SelectParamsForSave();
    PresetData saved;
    // Slot 0 collects the values of the loaded slots as well, which is how the prefixed name of
    // slot 1 gets into the record.
    OnMessageThread([&] { Wrapper().CollectPresetData(saved, 0); });
    EXPECT_EQ(saved.mValues.count("Sparse"), 0u) << "optimised save at its default";
    EXPECT_EQ(saved.mValues.count("MacroOnly"), 0u) << "no macro changed by the user";
    EXPECT_EQ(saved.mValues.count("Meter"), 0u) << "not selected";
    EXPECT_EQ(saved.mValues.count("_Slot1_Cutoff"), 1u) << "slot 1 under its prefix";
    EXPECT_EQ(saved.mStringValues.at("Blob"), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(saved.mId.mInstrumentId, 51) << "starts from the edited preset";

    Set(Id("Sparse"), ParamValue(0.25f));
    // The query is asked when values are stored. With the answer true, "MacroOnly" is written even
    // at its default of 0.5, while "Sparse" needs a value off its default to appear.
    Wrapper().SetMacroUserChangeQuery([] { return true; });
    OnMessageThread([&] { Wrapper().CollectPresetData(saved, 0); });
    EXPECT_FLOAT_EQ(saved.mValues.at("Sparse"), 0.25f);
    EXPECT_FLOAT_EQ(saved.mValues.at("MacroOnly"), 0.5f);
}

TEST_F(PresetParamWrapperTest, DataValuesArePaddedOrCutToTheirSizeUnlessVariable)
{
    const std::uint32_t blob = MakeParamId(0, 1 | kInternalParamBit);
    const std::uint32_t text = MakeParamId(0, 2 | kInternalParamBit);
    struct Case
    {
        const char* what;
        // The optional keeps two cases apart: no value means the record lacks the key, while an
        // empty string means the key is there with no bytes.
        std::optional<std::string> blobIn, textIn;
        std::string blobOut, textOut;
        const char* log;
    };
    // The expected size is that of the default, 4 bytes for both. "Blob" gets 9 8 7 padded with
    // one zero, or the first four of five bytes. "Text" is variable and keeps 3 or 11 bytes, but
    // an empty value turns into 4 zero bytes.
    const std::vector<Case> cases = {
        {"3 bytes padded; variable size kept", Bytes({9, 8, 7}), std::string("xyz"), Bytes({9, 8, 7, 0}), "xyz",
         "Unexpected data size for parameter Blob in preset: Bright Pad, in bank: Factory Pack, expected:4, "
         "received: 3"},
        {"5 bytes cut", Bytes({9, 8, 7, 6, 5}), std::string("longer text"), Bytes({9, 8, 7, 6}), "longer text",
         "Data size too big for parameter Blob in preset: Bright Pad, in bank: Factory Pack, expected:4, received: 5"},
        {"empty text: zero bytes of the size", std::string(), std::string(), Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0}),
         nullptr},
        {"missing: the default bytes", std::nullopt, std::nullopt, Bytes({1, 2, 3, 4}), "abcd", nullptr},
    };
    Wrapper().SelectParamsForLoad();
    for (const Case& c : cases)
    {
        PresetData preset = Named();
        if (c.blobIn)
            preset.mStringValues["Blob"] = *c.blobIn;
        if (c.textIn)
            preset.mStringValues["Text"] = *c.textIn;
        // Cases without an expected line carry a null pointer, which must not be passed to the log
        // search.
        const std::size_t before = c.log != nullptr ? presetLog.Count(c.log) : 0;
        Apply(preset);
        EXPECT_EQ(Data(blob), c.blobOut) << c.what;
        EXPECT_EQ(Data(text), c.textOut) << c.what;
        if (c.log != nullptr) {
            EXPECT_EQ(presetLog.Count(c.log), before + 1) << c.what;
        }
    }
    EXPECT_EQ(presetLog.Count("for parameter Text"), 0u) << "a variable-size parameter takes any length";
}

TEST_F(PresetParamWrapperTest, ContinuousValuesConvertThroughTheEntryOfTheSavedVersion)
{
    const std::uint32_t range = Id("Range");
    const Version v1{1, 0, 0}, v12{1, 2, 0}, v13{1, 3, 0}, v2{2, 0, 0}, v0{0, 0, 0};
    struct Case
    {
        const char* what;
        std::vector<std::pair<Version, float>> entries; // version, maximum of a linear range from 0
        std::string saved;
        float stored, expected;
        bool logged;
    };
    // A value goes through the newest entry that is not newer than the saved version, then into
    // the last one. For 1.2.0, 0.5 of 100 is 50, and 50 of 200 is 0.25. For 1.0.0, 0.5 of 10 is 5,
    // giving 0.025. In the last case 0.75 of 400 is 300, beyond 200, so it is clamped to 1.
    const std::vector<Case> cases = {
        {"1.2.0 against 1.0, 1.2, 2.0: the 1.2 entry", {{v1, 10.0f}, {v12, 100.0f}, {v2, 200.0f}}, "1.2.0", 0.5f,
         0.25f, false},
        {"1.2.5 still takes the 1.2 entry", {{v1, 10.0f}, {v12, 100.0f}, {v2, 200.0f}}, "1.2.5", 0.5f, 0.25f, false},
        {"1.0.0 takes the first", {{v1, 10.0f}, {v12, 100.0f}, {v2, 200.0f}}, "1.0.0", 0.5f, 0.025f, false},
        {"the current version changes nothing", {{v1, 10.0f}, {v2, 200.0f}}, "2.0.0", 0.5f, 0.5f, false},
        {"1.2.0 against 1.3 and 2.0 only: logged, kept", {{v13, 100.0f}, {v2, 200.0f}}, "1.2.0", 0.5f, 0.5f, true},
        {"an empty version reads 0.0.0", {{v0, 100.0f}, {v2, 200.0f}}, "", 0.5f, 0.25f, false},
        {"an empty version without a 0.0.0 entry", {{v1, 100.0f}, {v2, 200.0f}}, "", 0.5f, 0.5f, true},
        {"a plain value beyond the current range is clamped", {{v1, 400.0f}, {v2, 200.0f}}, "1.0.0", 0.75f, 1.0f,
         false},
    };
    Wrapper().SelectParamsForLoad();
    for (const Case& c : cases)
    {
        SetRanges(c.entries);
        PresetData preset = Named(c.saved);
        preset.mValues["Range"] = c.stored;
        // An empty saved version is read as 0.0.0 and appears so in the message, hence the
        // replacement in the expected text.
        const std::string line = "Preset [Bright Pad] was saved with version '" + (c.saved.empty() ? "0.0.0" : c.saved)
                                 + "', which is not found in versionned descriptor for param Range";
        const std::size_t before = presetLog.Count(line);
        // Converts one value inside the record; the parameter of the controller is not what is
        // checked here.
        OnMessageThread([&] { Wrapper().ConvertFromSavedVersion(preset, range); });
        EXPECT_NEAR(preset.mValues.at("Range"), c.expected, 1e-6f) << c.what;
        EXPECT_EQ(presetLog.Count(line), before + (c.logged ? 1 : 0)) << c.what;
    }

    // Reset-on-load parameters convert from their reset value.
    SetRanges({{v1, 100.0f}, {v2, 200.0f}});
    ParamDescriptor& d = Descriptor("Range");
    d.mStorageFlags |= kResetOnLoad;
    // The stored 0.1 plays no part: 0.8 of 100 is 80, which is 0.4 of 200. Converting the stored
    // value would have given 0.05.
    d.mResetValue = 0.8f;
    PresetData preset = Named("1.0.0");
    preset.mValues["Range"] = 0.1f;
    OnMessageThread([&] { Wrapper().ConvertFromSavedVersion(preset, range); });
    EXPECT_NEAR(preset.mValues.at("Range"), 0.4f, 1e-6f);
}

TEST_F(PresetParamWrapperTest, DiscreteValuesFollowTheirNamesIntoTheCurrentList)
{
    const std::uint32_t wave = Id("Wave");
    // Each value names an item by its place between 0 and 1: the three old items lie at 0, 0.5 and
    // 1, the four current ones at 0, 1/3, 2/3 and 1.
    SetWaveNames({{{1, 0, 0}, {"Sine", "Saw", "Square"}}, {{2, 0, 0}, {"Sine", "Square", "Noise", "Pulse"}}});
    struct Case
    {
        const char* what;
        std::string saved;
        float stored, expected;
        const char* vanished; // the logged value name, null when nothing is logged
    };
    // The place is rounded to the nearest item. Of three items, 0.4 gives 0.8 and so item 1,
    // "Saw", which the current list lacks; 0.1 gives 0.2 and so "Sine". "Square" goes from item 2
    // to item 1 of four, which is 1/3. Version 1.5.0 still uses the 1.0.0 list.
    const std::vector<Case> cases = {
        {"Square moved from 2 of 3 to 1 of 4", "1.0.0", 1.0f, 1.0f / 3.0f, nullptr},
        {"Sine stays first", "1.5.0", 0.1f, 0.0f, nullptr},
        {"Saw vanished: the default", "1.0.0", 0.4f, 0.0f, "Saw"},
        {"the current list maps onto itself", "2.0.0", 1.0f, 1.0f, nullptr},
        {"no entry for 0.9.0: the default", "0.9.0", 1.0f, 0.0f, ""},
    };
    Wrapper().SelectParamsForLoad();
    for (const Case& c : cases)
    {
        PresetData preset = Named(c.saved);
        preset.mValues["Wave"] = c.stored;
        // Null and an empty string differ here: null means that no line may be added, while the
        // empty string expects a line with empty brackets, for a version that has no list to take
        // a name from.
        const std::string line = std::string("This preset [Bright Pad] Had value [") + (c.vanished ? c.vanished : "")
                                 + "] for parameter [Wave] which does not exist anymore.";
        const std::size_t before = presetLog.Count(line);
        OnMessageThread([&] { Wrapper().ConvertFromSavedVersion(preset, wave); });
        EXPECT_NEAR(preset.mValues.at("Wave"), c.expected, 1e-6f) << c.what;
        EXPECT_EQ(presetLog.Count(line), before + (c.vanished != nullptr ? 1 : 0)) << c.what;
    }
}

TEST_F(PresetParamWrapperTest, ApplyingConvertsStampsAndWrites)
{
    SetRanges({{{1, 0, 0}, 100.0f}, {{2, 0, 0}, 200.0f}});
    PresetData preset = Named("1.0.0");
    preset.mValues["Range"] = 0.5f;
    preset.mValues["_Slot1_Cutoff"] = 0.125f;
    preset.mParts.resize(1);
    // The two nested records show both outcomes of stamping: instrument 50 has no descriptor set
    // and gets an empty version, while instrument 51 gets the product's version.
    preset.mParts[0].mInstrumentId = 50;
    preset.mPartChildren.resize(1);
    preset.mPartChildren[0].resize(1);
    preset.mPartChildren[0][0].mInstrumentId = 51;
    Wrapper().SelectParamsForLoad();
    Apply(preset);
    // 0.5 of the old maximum 100 is 50, which is 0.25 of 200. The conversion needs the version the
    // record was saved with, so it has to come before the stamp checked below.
    EXPECT_NEAR(Float(Id("Range")), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff", 1)), 0.125f);
    // After the stamp the record's version matches its converted values, so applying it again does
    // not scale them a second time.
    EXPECT_EQ(preset.mId.mInstrumentVersion, "1.1.1.1264") << "this product's version";
    EXPECT_EQ(preset.mParts[0].mInstrumentVersion, "") << "no descriptor set for that instrument";
    EXPECT_EQ(preset.mPartChildren[0][0].mInstrumentVersion, "1.1.1.1264");
}

TEST_F(PresetParamWrapperTest, APartWithoutPackIsAppliedWithoutConversionOrStamping)
{
    InstrumentParamDesc& slot2 = Descriptors(kSlot2Instrument);
    // A version different from the product's shows whose version is stamped on the part.
    slot2.SetGeneratedVersion("3.0.0");
    ParamDescriptor& cutoff = slot2.GetDescriptor(slot2.FindParamIndex("Cutoff").value());
    MappedRange old, current;
    old.maximum = 100.0f;
    current.maximum = 200.0f;
    cutoff.mVersionedEntries = {{{1, 0, 0}, nullptr, old}, {{2, 0, 0}, nullptr, current}};

    PresetData preset = Named("1.0.0");
    preset.mParts.resize(2);
    // Part 1 of the list belongs to slot 2, as slots count from 1 here. It gets a name but no pack
    // yet, and the missing pack is what turns conversion and stamping off.
    preset.mParts[1].mName = "Part Two";
    preset.mParts[1].mInstrumentId = kSlot2Instrument;
    preset.mParts[1].mInstrumentVersion = "1.0.0";
    preset.mValues["_Slot2_Cutoff"] = 0.625f;
    Wrapper().SelectParamsForLoad();
    // Applying changes the record, so the first run works on a copy and the second starts again
    // from the untouched values.
    PresetData withoutPack = preset;
    Apply(withoutPack, 2);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff", 2)), 0.625f) << "not converted";
    EXPECT_EQ(withoutPack.mParts[1].mInstrumentVersion, "1.0.0") << "not stamped";
    EXPECT_EQ(withoutPack.mId.mInstrumentVersion, "1.0.0");

    preset.mParts[1].mPackName = "Pack";
    Apply(preset, 2);
    // 0.625 of the old maximum 100 is 62.5, which is 0.3125 of 200.
    EXPECT_FLOAT_EQ(Float(Id("Cutoff", 2)), 0.3125f) << "converted through the part's own version";
    EXPECT_EQ(preset.mParts[1].mInstrumentVersion, "3.0.0") << "stamped with the part instrument's version";
}

// The controller's state-restoring flag, reached through a member pointer of a derived view.
struct StateFlag : TestController
{
    using BaseController::mStateRestoring;
};

TEST_F(PresetParamWrapperTest, StateValuesComeBackEqualThroughTheManagersLoad)
{
    const std::uint32_t internal = kInternalParamBit;
    const std::uint32_t level = MakeParamId(0, 0 | internal), blob = MakeParamId(0, 1 | internal);
    const std::uint32_t text = MakeParamId(0, 2 | internal), session = MakeParamId(0, 3 | internal);
    // Leaves out "Env", which is not saved, and "MacroOnly", which is stored only after a macro
    // change by the user. The others get values from 0.1 to 0.73 in steps of 0.07, none of them at
    // a default.
    const std::vector<std::uint32_t> floats = {level, session, Id("Cutoff"), Id("Reso"), Id("Sparse"), Id("Upper"),
                                               Id("Range"), Id("Wave"), Id("Cutoff", 1), MakeParamId(2, internal)};
    for (std::size_t i = 0; i < floats.size(); ++i)
        Set(floats[i], ParamValue(0.1f + 0.07f * static_cast<float>(i)));
    ParamValue bytes;
    bytes.SetData("\x10\x20\x30\x40", 4);
    Set(blob, bytes);
    // The length of 30 counts the characters without the terminator; "Text" may exceed the 4 bytes
    // of its default because its size is variable.
    bytes.SetData("a longer text than its default", 30);
    Set(text, bytes);
    Set(Id("Meter"), ParamValue(0.9f));
    Set(Id("Env"), ParamValue(0.9f));

    PresetData state;
    OnMessageThread([&] {
        Wrapper().SelectStateParams();
        Wrapper().CollectPresetData(state, 0);
    });
    // Gives the record the name and pack without which the load below would be refused.
    state.mId = Named().mId;
    // The reference values are read back from the controller, so the comparison is between what it
    // reported before and after, not with the numbers passed in.
    std::vector<float> before;
    for (const std::uint32_t id : floats)
        before.push_back(Float(id));
    const std::string blobBefore = Data(blob), textBefore = Data(text);

    // Everything moved away, then the state loaded while the controller restores it.
    for (const std::uint32_t id : floats)
        Set(id, ParamValue(0.95f));
    bytes.SetData(nullptr, 4);
    Set(blob, bytes);
    Set(Id("Meter"), ParamValue(0.2f));
    // The using declaration names a member of the base, so the pointer has the type of a
    // BaseController member and can be applied to this controller, although it is not a StateFlag.
    auto restoring = &StateFlag::mStateRestoring;
    (controller->*restoring).store(true);
    bool loaded = false;
    // No selection is made here: the load itself looks at the restoring flag and takes the state
    // set with origin 1 instead of the preset set.
    OnMessageThread([&] { loaded = Manager().Load(state, 0); });
    (controller->*restoring).store(false);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Wrapper().GetSelectionMask(), kSavedInState);
    EXPECT_EQ(Wrapper().GetOrigin(), 1);
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_NEAR(Float(floats[i]), before[i], 1e-6f) << i;
    EXPECT_EQ(Data(blob), blobBefore);
    EXPECT_EQ(Data(text), textBefore);
    EXPECT_FLOAT_EQ(Float(Id("Meter")), 0.2f) << "a parameter saved nowhere is left alone";
    EXPECT_EQ(state.mValues.count("Env"), 0u) << "reset on load: never saved";
    // The result is the default of 0.5 and not the reset value of 0.3 that a selection for a
    // preset load gives.
    EXPECT_FLOAT_EQ(Float(Id("Env")), 0.5f) << "and so back to its default";
    EXPECT_EQ(Manager().GetEditedPresetId().mName, "Bright Pad");
    EXPECT_FALSE(Manager().IsModified());
}

TEST_F(PresetParamWrapperTest, TheManagersLoadRefusesARecordWithoutNameOrPack)
{
    PresetData edited = Named();
    edited.mId.mName = "Edited";
    Manager().GetEditedPreset() = edited;
    // The flag, the name and the value of 0.9 are set up so that any part of a refused load that
    // still took effect would show.
    Manager().SetModified(true);
    Set(Id("Cutoff"), ParamValue(0.9f));
    for (const auto& [name, pack] : std::vector<std::pair<std::string, std::string>>{{"Lead", ""}, {"", "Pack"}})
    {
        PresetData preset = Named();
        preset.mId.mName = name;
        preset.mId.mPackName = pack;
        preset.mValues["Cutoff"] = 0.1f;
        bool loaded = true;
        OnMessageThread([&] { loaded = Manager().Load(preset, 0); });
        EXPECT_FALSE(loaded) << name << "/" << pack;
    }
    EXPECT_EQ(presetLog.Count("can not load a preset that has no bank nor preset name : "), 2u);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff")), 0.9f);
    EXPECT_EQ(Manager().GetEditedPresetId().mName, "Edited");
    EXPECT_TRUE(Manager().IsModified());

    // The same kind of record with both texts in place is accepted, so the refusals above come
    // from the empty name or pack alone.
    PresetData preset = Named();
    bool loaded = false;
    OnMessageThread([&] { loaded = Manager().Load(preset, 0); });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Wrapper().GetSelectionMask(), kSavedInPreset) << "a preset load outside a state restore";
    EXPECT_FLOAT_EQ(Float(Id("Cutoff")), 0.5f) << "the record lacks it: its default";
    EXPECT_EQ(Manager().GetEditedPresetId().mInstrumentVersion, "1.1.1.1264");
    EXPECT_FALSE(Manager().IsModified());
}

TEST_F(PresetParamWrapperTest, CopyingAPartCollectsItsValuesAndAppliesThemUnderTheSlotsNames)
{
    // Slot 1's parameters all belong to the whole sound (part 0): copying part 0 onto itself
    // writes the values back through the slot's prefix, with the part-load origin.
    const std::uint32_t cutoff = Id("Cutoff", 1);
    const std::uint32_t level = MakeParamId(1, kInternalParamBit);
    Set(cutoff, ParamValue(0.7f));
    Set(level, ParamValue(0.2f));
    // Attached after the values were set, so the single call counted below comes from the copy.
    Recorder recorder;
    OnMessageThread([&] { controller->AddParamListener(cutoff, &recorder); });
    bool copied = false;
    Wrapper().SelectParamsForPart();
    // The arguments are the source part, the target part and the slot.
    OnMessageThread([&] { copied = Wrapper().CopyPartValues(0, 0, 1); });
    EXPECT_TRUE(copied);
    EXPECT_FLOAT_EQ(Float(cutoff), 0.7f);
    EXPECT_FLOAT_EQ(Float(level), 0.2f);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].origin, 2);
    OnMessageThread([&] { controller->RemoveParamListener(cutoff, &recorder); });

    // In slot 0, part 1 holds "Upper" alone; copying the whole sound onto part 1 finds no value
    // of that name and resets it, and leaves part 0 alone.
    Set(Id("Upper"), ParamValue(0.9f));
    Set(Id("Cutoff"), ParamValue(0.8f));
    OnMessageThread([&] { copied = Wrapper().CopyPartValues(0, 1, 0); });
    EXPECT_TRUE(copied);
    // The values are matched by name. Part 0 has no "Upper", so the target falls from 0.9 to its
    // default, while "Cutoff" at 0.8 shows that the source was only read.
    EXPECT_FLOAT_EQ(Float(Id("Upper")), 0.5f);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff")), 0.8f);
}

TEST_F(PresetParamWrapperTest, LoadingIntoAPartKeepsTheOtherPartOfTheEditedMultiPreset)
{
    // Builds a two-part record in which just the part of the given slot is filled. The slot must
    // be 1 or 2, since it is turned into the index slot - 1; the other part stays empty, and that
    // gap must not wipe the part loaded earlier.
    auto multi = [](std::int32_t slot, const std::string& partName, float cutoff) {
        PresetData preset = Named();
        preset.mId.mInstrumentId = 60;
        preset.mId.mMode = 1;
        preset.mParts.resize(2);
        PresetDataId& part = preset.mParts[static_cast<std::size_t>(slot - 1)];
        part.mName = partName;
        part.mPackName = "Parts";
        part.mInstrumentId = slot == 1 ? kSlot1Instrument : kSlot2Instrument;
        part.mVariationIndex = slot;
        preset.mValues["_Slot" + std::to_string(slot) + "_Cutoff"] = cutoff;
        return preset;
    };
    Manager().SetModified(true);
    bool loaded = false;
    PresetData first = multi(1, "Bass", 0.25f);
    OnMessageThread([&] { loaded = Manager().Load(first, 1); });
    ASSERT_TRUE(loaded);
    PresetData second = multi(2, "Pad", 0.75f);
    OnMessageThread([&] { loaded = Manager().Load(second, 2); });
    ASSERT_TRUE(loaded);

    const PresetData& edited = Manager().GetEditedPreset();
    ASSERT_EQ(edited.mParts.size(), 2u);
    EXPECT_EQ(edited.mParts[0].mName, "Bass") << "slot 1's part stays";
    EXPECT_EQ(edited.mParts[1].mName, "Pad");
    EXPECT_EQ(edited.mPartChildren.size(), 2u);
    // The records leave these fields unset. The load fills them from the merged parts, so they
    // have to agree with the part list after each part load.
    EXPECT_EQ(edited.mId.mInstrumentPart1, kSlot1Instrument);
    EXPECT_EQ(edited.mId.mInstrumentPart2, kSlot2Instrument);
    EXPECT_EQ(edited.mId.mInstrumentPart2VariationIdx, 2);
    EXPECT_FLOAT_EQ(edited.mValues.at("_Slot1_Cutoff"), 0.25f);
    EXPECT_FLOAT_EQ(edited.mValues.at("_Slot2_Cutoff"), 0.75f);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff", 1)), 0.25f);
    EXPECT_FLOAT_EQ(Float(Id("Cutoff", 2)), 0.75f);
    EXPECT_TRUE(Manager().IsModified()) << "a part load leaves the flag as it was";

    // A single preset into slot 1 replaces the whole edited preset.
    PresetData single = Named();
    single.mId.mName = "Single";
    OnMessageThread([&] { loaded = Manager().Load(single, 1); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Manager().GetEditedPresetId().mName, "Single");
    EXPECT_TRUE(Manager().GetEditedParts().empty());
    EXPECT_FALSE(Manager().IsModified());
}

TEST_F(PresetParamWrapperTest, APresetSavedThroughTheArchiveLoadsEqualIntoAFreshController)
{
    // Every preset parameter of the three slots off its default, data blocks with awkward bytes.
    Wrapper().SelectParamsForSave();
    std::vector<std::uint32_t> ids;
    Wrapper().GetParamIds(ids, 0);
    // Guards the loops below: with an empty selection they would compare nothing and pass. The
    // three slots give 15 ids here.
    ASSERT_GT(ids.size(), 10u);
    const std::uint32_t blob = MakeParamId(0, 1 | kInternalParamBit);
    const std::uint32_t text = MakeParamId(0, 2 | kInternalParamBit);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] != blob && ids[i] != text)
            Set(ids[i], ParamValue(0.013f + 0.061f * static_cast<float>(i)));
    }
    ParamValue bytes;
    bytes.SetData("\x00\x0A\xFF\x20", 4);
    Set(blob, bytes);
    // The length has to be given because the text holds a zero byte in its middle: 17 counts
    // everything up to the end of "tail". The line breaks and the zero would be damaged by an
    // archive that treated data as plain text.
    bytes.SetData("line\none\0\r\n\x7F tail", 17);
    Set(text, bytes);
    Set(MakeParamId(0, 3 | kInternalParamBit), ParamValue(0.9f)); // "Session": saved in state only
    Wrapper().SetMacroUserChangeQuery([] { return true; });

    PresetData saved;
    // Selects the wrong set on purpose, to show that GetCurrentPresetData makes its own selection.
    Wrapper().SelectStateParams();
    OnMessageThread([&] { Manager().GetCurrentPresetData(saved); });
    EXPECT_EQ(Wrapper().GetSelectionMask(), kSavedInPreset) << "the current preset data is the save set";
    saved.mId = Named().mId;
    std::stringstream archive;
    saved.SaveToStream(archive);

    // Reference counted, so it is not deleted but released at the end of the test, on the message
    // thread like its other calls.
    auto* fresh = new TestController();
    PresetData read;
    std::string error;
    ASSERT_TRUE(PresetData::TryLoadFromStream(archive, read, error)) << error;
    bool loaded = false;
    OnMessageThread([&] {
        // The slots have to hold the same instruments as in the first controller, or the ids
        // compared below would not exist in both.
        fresh->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex);
        fresh->CreateAndAddAllParameters(1, kSlot1Instrument);
        fresh->CreateAndAddAllParameters(2, kSlot2Instrument);
        fresh->Start(false, false);
        loaded = fresh->GetPresetManager()->Load(read, 0);
    });
    ASSERT_TRUE(loaded);

    const std::uint32_t env = Id("Env");
    for (const std::uint32_t id : ids)
    {
        std::string before, after;
        OnMessageThread([&] {
            // Reads the same id from both controllers in one visit to the message thread and keeps
            // the raw bytes, which serve for data blocks and floats alike.
            for (auto [owner, out] : {std::pair<TestController*, std::string*>{controller, &before}, {fresh, &after}})
            {
                std::uint64_t count = 0;
                const std::uint8_t* data = nullptr;
                owner->GetParamValueBytes(id, count, data);
                out->assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(count));
            }
        });
        if (id == env)
        {
            EXPECT_EQ(read.mValues.count("Env"), 0u) << "reset on load: never saved";
            continue;
        }
        if (id == blob || id == text)
        {
            EXPECT_EQ(after, before) << "data blocks come back byte-equal";
            continue;
        }
        float a = 0.0f, b = 0.0f;
        // Copied rather than cast, since the bytes of a string need not be aligned for a float.
        std::memcpy(&a, before.data(), sizeof a);
        std::memcpy(&b, after.data(), sizeof b);
        // For the message, the slot is found by clearing the internal bit and dividing by 60000.
        EXPECT_NEAR(b, a, 1e-6f) << Wrapper().GetParamName(id) << " of slot " << (id & ~kInternalParamBit) / 60000;
    }
    // The first controller holds 0.9 here, so a value that slipped into the preset would show as
    // something other than 0.5.
    float session = 0.0f;
    OnMessageThread([&] { session = fresh->GetParamFloat(MakeParamId(0, 3 | kInternalParamBit)); });
    EXPECT_FLOAT_EQ(session, 0.5f) << "not saved in presets: the fresh controller keeps its default";
    OnMessageThread([&] { fresh->release(); });
}

// The interface's own version text: the instrument table's major version.
class BareWrapper : public IPresetParamWrapper
{
public:
    using IPresetParamWrapper::IPresetParamWrapper;
    // These overrides do nothing; they exist so that the class can be created. The version text
    // and the converter are left alone, so the test reaches the interface's own versions of them.
    void ApplyParamValue(const PresetData&, std::uint32_t) override {}
    void StoreParamValue(PresetData&, std::uint32_t) override {}
    std::string GetParamDisplayName(std::uint32_t) const override { return {}; }
    std::string GetParamName(std::uint32_t) const override { return {}; }
    std::int32_t GetParamPart(std::uint32_t) const override { return 0; }
    void GetParamIds(std::vector<std::uint32_t>&, std::int32_t) const override {}
};

TEST_F(PresetParamWrapperTest, InstrumentVersionTexts)
{
    BareWrapper bare(Manager());
    Descriptors(kSlot1Instrument).SetGeneratedVersion("2.4.1");
    struct Case
    {
        std::int32_t instrument;
        std::string wrapper, base;
    };
    // The wrapper answers from the descriptor sets and gives an empty text where there is none, as
    // for 61. The interface answers from the instrument table, so 61 still gives "1", and 62 and
    // 500 give "0". The generated version 2.4.1 therefore affects the wrapper's answer alone.
    const std::vector<Case> cases = {
        {51, "1.1.1.1264", "1"}, {kSlot1Instrument, "2.4.1", "1"}, {61, "", "1"}, {62, "", "0"}, {500, "", "0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Wrapper().GetInstrumentVersion(c.instrument), c.wrapper) << c.instrument;
        EXPECT_EQ(bare.GetInstrumentVersion(c.instrument), c.base) << c.instrument;
    }
    // The interface's own converter reports that it converted nothing.
    EXPECT_FALSE(bare.RunVersionedConverter(Manager().GetEditedPreset(), 0));
}

} // namespace
