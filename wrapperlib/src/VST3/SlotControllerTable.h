#pragma once

// Which parameter of an engine slot (1 or 2) receives each performance controller of slot 0:
// the slot's own parameter of the same name, or else the parameter that the slot's MIDI-learn
// configuration drives with the controller number slot 0 binds to that name.
//
// Threads: message thread (it reads configuration files).

#include "wrapperlib/src/VST3/SlotTransferTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

struct SlotControllerSources
{
    // The main resources folder, ending with '/'.
    std::string resourcesFolder;
    // The full name of the multi-instrument host's instrument; its folder holds per-instrument
    // resources. Empty: that place is not searched.
    std::string hostInstrumentFullName;
    // Name lookup in any slot's descriptor set.
    SlotParamIndexLookup findParamIndex;
    // The host's controller number that slot 0's MIDI map binds to a slot-0 parameter index.
    std::function<std::optional<std::int32_t>(std::uint32_t slot0ParamIndex)> slot0ControllerNumber;
    // Whether a parameter index lies inside the slot's descriptor set.
    std::function<bool(std::int32_t slot, std::uint32_t paramIndex)> isParamIndexInRange;
};

class InstrumentParamDescProxy;

// The sources as the controller has them: names and ranges from the registry by slot, controller
// numbers from slot 0's descriptor set. `proxy` must outlive the answer.
SlotControllerSources MakeSlotControllerSources(const InstrumentParamDescProxy& proxy, std::string resourcesFolder,
                                                std::string hostInstrumentFullName);

// The MIDI-learn files searched for the instrument `name`, in order: its user file, its
// factory file, and its factory file inside the multi-instrument host's resources.
std::vector<std::string> SlotControllerConfigCandidates(const std::string& resourcesFolder,
                                                        const std::string& hostInstrumentFullName,
                                                        const std::string& name);

// Refills `table` for slot 1 or 2 holding the instrument `name` (other slots: nothing). Every
// entry is first marked not valid (its id kept); an entry that resolves becomes
// (slot x 60000 + index, valid). Only the first candidate file that opens is loaded; when none
// opens, only the slot's own names resolve. Missing names and files are not errors.
void ReadSlotControllerTable(std::int32_t slot, const std::string& name, const SlotControllerSources& sources,
                             PerformanceControllerTable& table);

} // namespace Kestova::WrapperLib
