// The parameters the framework adds to every instrument after the description's own, and the
// check that the parameters it needs from the description are there.

#include "basictools/log/LogForms.h"
#include "basictools/resources/Paths.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"
#include "wrapperlib/src/KestovaProcessor/HostTypeNames.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <initializer_list>

namespace Kestova::WrapperLib {

using namespace LoaderForms;

namespace {

// The sibling instrument of the family whose descriptions name two preset-row parameters
// "Unused" and "Unused2".
constexpr const char* kSiblingInstrumentBaseName = "zeph_lite";

constexpr std::int32_t kMidiChannels = 16;
// VST3 numbers pitch bend and aftertouch just past the 128 MIDI control changes 0..127, so they
// can share one controller argument with an ordinary controller such as 74.
constexpr std::int32_t kPitchBendController = 129;
constexpr std::int32_t kAfterTouchController = 128;
constexpr std::int32_t kBrightnessController = 74;

// One read-only preset or browsing parameter. Row order matters: descriptors are added in this
// order, and the sibling instrument's renamed rows take their display text from the row before, so
// neither of those two may come first.
struct PresetRow
{
    const char* name;
    const char* displayName; // null: the name
    float defaultValue;
    // Turned into kMidiAssignable among the storage flags, except for the two rows renamed for the
    // sibling instrument.
    bool midiAssignable;
};
constexpr PresetRow kPresetRows[] = {
    {"Select Preset Timeout", nullptr, 0.5f, false},
    {"Browse Preset", "Navigate through presets", 0.5f, true},
    {"Validate Preset", "Select Preset", 0.5f, true},
    {"Browse Filter", "Navigate through filters", 0.5f, true},
    {"Validate Filter", "Add/Remove selected filter", 0.5f, true},
    {"Select Multi Filter", nullptr, 0.5f, false},
    {"Clear Filters", nullptr, 0.5f, false},
    {"Active Filter Preset", nullptr, 0.5f, false},
    {"Active Filter Category", nullptr, 0.5f, false},
    {"SendValuesToMIDIController", nullptr, 0.5f, false},
    {"Previous Preset", nullptr, 0.0f, true},
    {"Next Preset", nullptr, 0.0f, true},
    {"Select TesselMk2 Filter", nullptr, 0.0f, false},
    {"Oct Minus", nullptr, 0.0f, false},
    {"Oct Plus", nullptr, 0.0f, false},
};

// A descriptor with everything the framework's parameters share: nothing stored unless said,
// not sent to the engine, no processor.
ParamDescriptor Framework(std::string name, std::uint32_t hostFlags, std::uint32_t storageFlags, float defaultValue)
{
    ParamDescriptor d;
    // The display name is copied before the next line moves the string away; swapping the two
    // lines would leave it without its text.
    d.mDisplayName = name;
    d.mName = std::move(name);
    d.mHostFlags = hostFlags;
    d.mStorageFlags = storageFlags;
    d.mDefaultValue.SetFloat(defaultValue);
    d.mResetValue = defaultValue;
    // Callers whose parameter does go to the engine set this back to true and name the processor
    // and engine parameter themselves.
    d.mSentToEngine = false;
    return d;
}

// Makes a discrete parameter out of `d`. The descriptor keeps a pointer to a list added to `set`,
// so `set` must be the one the descriptor goes into and the list must stay at its address as long
// as the descriptor is used.
ParamDescriptor WithItems(ParamDescriptor d, InstrumentParamDesc& set, std::vector<std::string> texts)
{
    ItemList& list = set.AddItemList();
    list.texts = std::move(texts);
    d.mItemList = &list;
    d.mDiscrete = 1;
    return d;
}

// Replaces the float default with a block of `bytes` equal bytes; the reset value stays the float
// given to Framework.
ParamDescriptor WithData(ParamDescriptor d, std::size_t bytes, std::uint8_t fill)
{
    const std::vector<std::uint8_t> block(bytes, fill);
    d.mDefaultValue.SetData(block.data(), block.size());
    return d;
}

// Both ends are included: prefix "Btn" with 1 and 9 gives the nine texts Btn1 to Btn9. A `last`
// below `first` gives an empty list.
std::vector<std::string> Numbered(const std::string& prefix, int first, int last)
{
    std::vector<std::string> texts;
    for (int i = first; i <= last; ++i)
        texts.push_back(prefix + std::to_string(i));
    return texts;
}

// The processor table has to hold the main instance before either method that adds framework
// parameters reaches this call.
const ProcessorDescriptor& MainProcessor(const std::string& mainInstanceName)
{
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    if (!processors.HasProcessor(mainInstanceName))
        LOADER_FAIL("No main processor !");
    return processors.FindProcessor(mainInstanceName);
}

// The descriptors at `first`, first + 1, ... must be named prefix + 1 .. prefix + 128.
bool IsCompleteSeries(const InstrumentParamDesc& set, const std::string& prefix)
{
    // The entry numbered 1 alone decides whether the series exists; without it there is nothing to
    // check and the series counts as complete.
    const std::optional<std::uint32_t> first = set.FindParamIndex(prefix + "1");
    if (!first)
        return true;
    for (std::uint32_t i = 0; i < 128; ++i) {
        const std::uint32_t index = *first + i;
        // The internal bit selects which of the two counts limits the index, and is masked off for
        // the comparison. A series starting at position 40 needs positions 40 to 167, so at least
        // 168 parameters of that kind, with number 7 exactly at 46.
        const bool inside = (index & ~kInternalParamBit) < ((index & kInternalParamBit) != 0 ? set.GetInternalParamCount()
                                                                                            : set.GetVstParamCount());
        // `inside` is tested first so that GetDescriptor is not asked for an index past the end of
        // the set.
        if (!inside || set.GetDescriptor(index).mName != prefix + std::to_string(i + 1))
            return false;
    }
    return true;
}

// The parameter must exist, because the lookup's result is dereferenced unchecked; callers look
// for the name first. Storage flags other than the three handled here keep their values.
void KeepOutOfStoredState(InstrumentParamDesc& set, const std::string& name)
{
    ParamDescriptor& d = set.GetDescriptorForKestovaMandatoryParameter(*set.FindParamIndex(name));
    d.mStorageFlags = (d.mStorageFlags & ~(kSavedInState | kSavedInPreset)) | kIgnoreOnLoad;
}

} // namespace

ParamDescriptor ContentLoader::MakeProgramChangeDescriptor(ParametersParsingHelper& helper, std::int32_t channel)
{
    // The list is made on the first call and kept in the helper, so the 16 channels share one list
    // of the 128 texts "0" to "127" instead of adding one each.
    if (helper.programChangeItems == nullptr) {
        ItemList& list = helper.set.AddItemList();
        list.texts = Numbered("", 0, 127);
        helper.programChangeItems = &list;
    }
    ParamDescriptor d = Framework("VST_ProgramChange_" + std::to_string(channel), kHostIsProgramChange, kIgnoreOnLoad, 0.0f);
    d.mItemList = helper.programChangeItems;
    d.mDiscrete = 1;
    d.mVstUnitId = 1;
    return d;
}

// Adds 80 descriptors for any instrument: 16 program changes, 15 preset rows and 49 MPE
// parameters. The first instrument also gets the MIDI CC helpers. The main processor must already
// be known, as the MPE parameters carry its id.
void ContentLoader::AddReservedVstParameters(ParametersParsingHelper& helper, bool firstInstrument)
{
    InstrumentParamDesc& set = helper.set;
    for (std::int32_t channel = 0; channel < kMidiChannels; ++channel)
        helper.AddFrameworkDescriptor(MakeProgramChangeDescriptor(helper, channel), false);

    // The comparison uses the description's file name without folder or extension and is
    // case-sensitive.
    const bool sibling = RemoveExtension(GetFileName(mPath)) == kSiblingInstrumentBaseName;
    const PresetRow* previous = nullptr;
    for (const PresetRow& row : kPresetRows) {
        std::string name = row.name;
        std::string display = row.displayName != nullptr ? row.displayName : row.name;
        bool assignable = row.midiAssignable;
        if (sibling && (name == "Previous Preset" || name == "Next Preset")) {
            name = name == "Previous Preset" ? "Unused" : "Unused2";
            // Takes the text of the table row before, not of a renamed one: "Unused" shows
            // "SendValuesToMIDIController" and "Unused2" shows "Previous Preset".
            display = previous->displayName != nullptr ? previous->displayName : previous->name;
            assignable = false;
        }
        ParamDescriptor d = Framework(name, kHostIsReadOnly, kIgnoreOnLoad | (assignable ? kMidiAssignable : 0u),
                                      row.defaultValue);
        d.mDisplayName = display;
        helper.AddFrameworkDescriptor(std::move(d), false);
        previous = &row;
    }

    const ProcessorDescriptor& main = MainProcessor(helper.mainInstanceName);
    // Adds one hidden parameter that, unlike the framework's usual ones, is sent to the main
    // processor under its own name, and maps a MIDI controller to it by that same name.
    const auto mpe = [&](const std::string& name, float minimum, std::int32_t channel, std::int32_t controller) {
        ParamDescriptor d = Framework(name, kHostIsHidden, kIgnoreOnLoad, 0.5f);
        d.mSentToEngine = true;
        d.mProcessorIndex = main.mProcessorId;
        d.mEngineParamName = name;
        d.mValueMapping.minimum = minimum;
        helper.AddFrameworkDescriptor(std::move(d), false);
        set.AddMidiMapping(name, channel, controller);
    };
    for (std::int32_t c = 0; c < kMidiChannels; ++c)
        mpe("MPE_PitchBend_" + std::to_string(c), -1.0f, c, kPitchBendController);
    for (std::int32_t c = 0; c < kMidiChannels; ++c)
        mpe("MPE_Aftertouch_" + std::to_string(c), 0.0f, c, kAfterTouchController);
    for (std::int32_t c = 0; c < kMidiChannels; ++c)
        mpe("MPE_Brightness_" + std::to_string(c), 0.0f, c, kBrightnessController);
    // Channel -1 lies outside 0..15, so this mapping belongs to no single channel.
    mpe("MPE_GlobalBrightness", 0.0f, -1, kBrightnessController);
    // Only the mappings are made for these two names; this method adds no descriptor for them.
    set.AddMidiMapping("VST3_PitchBend", -1, kPitchBendController);
    set.AddMidiMapping("VST3_AfterTouch", -1, kAfterTouchController);

    if (!firstInstrument)
        return;
    // The channel in a helper's name counts from 1, while the MPE names above count from 0.
    // Controllers run fastest, so channel k's helper n comes (k - 1) x kMidiCCHelperControllers +
    // n places after the first.
    for (std::int32_t k = 1; k <= kMidiChannels; ++k) {
        for (std::int32_t n = 0; n < static_cast<std::int32_t>(kMidiCCHelperControllers); ++n) {
            // Two thousand of these: each name made in one piece.
            std::string name;
            // The longest name with a three-digit controller, such as "MIDI CC helper 129 [16]",
            // has 23 characters, so the string does not grow while it is pieced together.
            name.reserve(24);
            name.append("MIDI CC helper ").append(std::to_string(n)).append(" [").append(std::to_string(k)).append("]");
            ParamDescriptor d = Framework(std::move(name), kHostIsHidden, 0u, -1.0f);
            // The second argument is true for the very first helper alone, the start of the whole
            // run.
            helper.AddFrameworkDescriptor(std::move(d), k == 1 && n == 0);
        }
    }
}

// Adds the internal parameters in two ways: the first five give way to a parameter of the same
// name in the description, while those after them are added without looking. The processors must
// have been read, since "GUI Visible" needs the main one's id.
void ContentLoader::AddFrameworkInternalParameters(ParametersParsingHelper& helper)
{
    InstrumentParamDesc& set = helper.set;
    const ProcessorDescriptor& main = MainProcessor(helper.mainInstanceName);

    const auto addUnlessDefined = [&](const ParamDescriptor& d) {
        if (set.FindParamIndex(d.mName)) {
            KLOG_WHEN_ENABLED("description", LOG_WARNING, "Internal parameter ", d.mName,
                              " is automatically added on the ContentLoader - please remove it from the param xml file");
            return;
        }
        helper.AddFrameworkDescriptor(d, false);
    };
    addUnlessDefined(Framework("CPU", 0, kNotSetModified, 0.0f));
    // "All" takes item 0, which puts channels 1 to 16 at the items of the same number; another
    // text put before them would break that match.
    addUnlessDefined(WithItems(Framework("MIDI Channel", 0, kSavedInState | kSavedInPrefFile, 0.0f), set,
                               [] {
                                   std::vector<std::string> texts = {"All"};
                                   for (const std::string& t : Numbered("", 1, 16))
                                       texts.push_back(t);
                                   return texts;
                               }()));
    addUnlessDefined(WithItems(Framework("MIDI Assign", 0, kIgnoreOnLoad | kNotSetModified, 0.0f), set, {"Off", "On"}));
    addUnlessDefined(WithData(Framework("ParamIdMidiAssignmentChanged", 0, kIgnoreOnLoad | kNotSetModified, 0.0f), 24, 0));
    addUnlessDefined(Framework("CurrentParamIdSelectedForMidiCCAssignment", 0, kIgnoreOnLoad | kNotSetModified, -1.0f));

    // Adds 40 parameters, "__Mapped__0" to "__Mapped__19" and then the "__HW_Mapped__" ones. Each
    // holds four bytes, 0xFF by default, and is saved with both state and preset.
    if (mOrvaneParams) {
        for (const char* prefix : {"__Mapped__", "__HW_Mapped__"}) {
            for (int i = 0; i < 20; ++i) {
                ParamDescriptor d = WithData(Framework(prefix + std::to_string(i), 0, kSavedInState | kSavedInPreset, 0.0f),
                                             4, 0xFF);
                d.mIsMappingParam = true;
                helper.AddFrameworkDescriptor(d, false);
            }
        }
    }

    // Works on a copy because the texts are moved into the item list below, and the member must
    // keep its names.
    std::vector<std::string> controllers = mHardwareControllerNames;
    // Gives the discrete parameter at least one item when no hardware controller is named.
    if (controllers.empty())
        controllers = {"None"};
    helper.AddFrameworkDescriptor(WithItems(Framework("MIDI Controller", kHostIsReadOnly, kIgnoreOnLoad, 0.5f), set,
                                            std::move(controllers)),
                                  false);
    helper.AddFrameworkDescriptor(
        WithData(Framework("MidiControllerName", kHostIsReadOnly, kSavedInState | kNotSetModified, 0.0f), 32, 0), false);
    helper.AddFrameworkDescriptor(WithData(Framework("Hardware Display", 0, kNotSetModified, 0.0f), 32, 0), false);
    // "Off" at item 0 puts Btn1 to Btn9 at items 1 to 9.
    std::vector<std::string> buttons = {"Off"};
    for (const std::string& t : Numbered("Btn", 1, 9))
        buttons.push_back(t);
    helper.AddFrameworkDescriptor(
        WithItems(Framework("Hardware TesselMk2 Filter Display", 0, kNotSetModified, 0.0f), set, std::move(buttons)),
        false);
    helper.AddFrameworkDescriptor(
        WithItems(Framework("Hardware TesselMk2 Filter Mode", 0, kNotSetModified, 0.0f), set, {"Category", "Preset"}),
        false);

    ParamDescriptor guiVisible = Framework("GUI Visible", 0, kNotSetModified, 0.0f);
    // Framework turned sending off, so the flag, the processor and the engine name all have to be
    // set here.
    guiVisible.mSentToEngine = true;
    guiVisible.mProcessorIndex = main.mProcessorId;
    guiVisible.mEngineParamName = "GUI Visible";
    helper.AddFrameworkDescriptor(std::move(guiVisible), false);

    // Of the saving flags only the preference file's is set, so neither a stored state nor a
    // preset carries the choice.
    ParamDescriptor minimal = WithItems(Framework("Minimalistic View", 0, kSavedInPrefFile | kNotSetModified, 0.0f),
                                        set, {"Off", "Test1", "Test2", "Test3"});
    minimal.mEngineParamName = "Minimalistic View";
    helper.AddFrameworkDescriptor(std::move(minimal), false);

    // Items follow the table's order, so an item's number is the host kind: item 9 is "Kestova
    // Standalone". Reordering the table would change what a value means.
    ParamDescriptor hostType = WithItems(Framework("PluginHostType", 0, kNotSetModified, 0.0f), set,
                                         std::vector<std::string>(kHostTypeNames.begin(), kHostTypeNames.end()));
    hostType.mEngineParamName = "PluginHostType";
    helper.AddFrameworkDescriptor(std::move(hostType), false);
}

// Runs once the instrument's descriptors are in its set, and also changes some of their storage
// flags. It stops at the first failure, so flags changed before that stay changed.
bool ContentLoader::CheckKestovaMandatoryParameterDescriptors()
{
    InstrumentParamDesc& set = InstrumentParamDescArray::GetInstance()->GetOrCreate(mInstrumentIndex);
    // This parameter is optional; its absence is not an error.
    if (set.FindParamIndex("PresetLoading"))
        KeepOutOfStoredState(set, "PresetLoading");
    if (!IsCompleteSeries(set, "KeyboardNote")) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR,
                          "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard "
                          "gui automatically");
        return false;
    }
    if (!IsCompleteSeries(set, "NoteColor")) {
        KLOG_WHEN_ENABLED("description", LOG_ERROR,
                          "[XML] One parameter NoteColor is defined - 128 need to be defined to colour the keyboard "
                          "gui automatically");
        return false;
    }
    // The two controls below are required of instrument 0 only; for the others, complete series
    // are enough.
    if (mInstrumentIndex != 0)
        return true;
    for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"}) {
        if (!set.FindParamIndex(name)) {
            KLOG_WHEN_ENABLED("description", LOG_ERROR, "[XML] Cannot find mandatory parameter ", name);
            return false;
        }
        // Reached only after the name was found, as KeepOutOfStoredState requires.
        KeepOutOfStoredState(set, name);
    }
    return true;
}

} // namespace Kestova::WrapperLib
