#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"


namespace Kestova::WrapperLib {

const std::array<std::string_view, kMandatoryNameCount>& MandatoryParamNames()
{
    static constexpr std::array<std::string_view, kMandatoryNameCount> kNames = {
        "KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading", "PresetMode",
        "", "GUI Size", "Anti-aliasing", "FrameLimiter", "Mono", "MonoInput", "MonoOutput", "MapAssignModeOn",
        "MapControllerTab", "Macro Edited", "MacroMinMaxMode", "CurrentMapAssignTargetParamId",
        "MacroAssignedParamIdChanged", "FirstPlayableNote", "MIDITakeOverMode", "MultiCore", "Split Mode",
        "Split Point", "Bass On/Off", "Grey Keys", "Lower Split", "Upper Split", "MIDI Mode", "Slot1_LowNote",
        "Slot1_HighNote", "Slot1_MidiChannel", "Slot1_Transpose", "Slot1_TransposeOctave", "Slot2_LowNote",
        "Slot2_HighNote", "Slot2_MidiChannel", "Slot2_Transpose", "Slot2_TransposeOctave", "MPE_Enabled",
        "MPE_GlobalChannel", "MPE_NoteChannelsNb", "MPE_SlideCC", "MPE_SlideMode", "LatencyUpdated",
        "Firmware Update",
    };
    return kNames;
}

const std::array<std::string_view, kReservedVstNameCount>& ReservedVstParamNames()
{
    static constexpr std::array<std::string_view, kReservedVstNameCount> kNames = {
        "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
        "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter",
        "Clear Filters", "Active Filter Preset", "Active Filter Category", "SendValuesToMIDIController",
        "Previous Preset", "Next Preset", "Oct Minus", "Oct Plus", "Select TesselMk2 Filter",
        "MPE_GlobalBrightness",
    };
    return kNames;
}

const std::array<std::string_view, kReservedInternalNameCount>& ReservedInternalParamNames()
{
    static constexpr std::array<std::string_view, kReservedInternalNameCount> kNames = {
        "__Mapped__0", "__HW_Mapped__0", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
        "ParamIdMidiAssignmentChanged", "MIDI Channel", "CPU", "MIDI Controller", "MidiControllerName",
        "Hardware Display", "", "Hardware TesselMk2 Filter Mode", "Hardware TesselMk2 Filter Display",
        "GUI Visible", "Minimalistic View", "PluginHostType",
    };
    return kNames;
}

bool SlotHasDescriptorSet(const InstrumentParamDescProxy& registry, std::int32_t slot)
{
    // Asking an empty slot by name would log a miss for each name: look at the binding first.
    const std::int32_t instrument = registry.GetInstrumentIndexForSlot(slot);
    return instrument >= 0 && InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(instrument)) != nullptr;
}

} // namespace Kestova::WrapperLib
