#include "wrapperlib/src/VST3/SlotControllerTable.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace Kestova::WrapperLib {

namespace {

constexpr const char* kMidiConfigFile = "plugin.prefmidi.xml";

bool Opens(const std::string& path)
{
    // Regular files only: a FIFO in the file's place would hold the caller forever.
    if (!xml_tools::IsReadableDataFile(path, std::uintmax_t(64) << 20))
        return false;
    std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

// The parameter index that `controller` drives in the loaded configuration, on the first
// channel that assigns it; nothing when none does.
std::optional<std::uint32_t> AssignedIndex(const JuceKestovaLib::MidiAssignmentConfig& config,
                                           std::int32_t controller)
{
    for (std::int32_t channel = 0; channel < JuceKestovaLib::MidiAssignmentConfig::kNbChannels; ++channel) {
        const std::int32_t index = config.GetAssignedParamId(controller, channel);
        if (index != -1)
            return static_cast<std::uint32_t>(index);
    }
    return std::nullopt;
}

} // namespace

SlotControllerSources MakeSlotControllerSources(const InstrumentParamDescProxy& proxy, std::string resourcesFolder,
                                                std::string hostInstrumentFullName)
{
    SlotControllerSources sources;
    sources.resourcesFolder = std::move(resourcesFolder);
    sources.hostInstrumentFullName = std::move(hostInstrumentFullName);
    sources.findParamIndex = [&proxy](std::int32_t slot, const std::string& name) {
        return proxy.FindParamIndex(slot, name);
    };
    sources.slot0ControllerNumber = [&proxy](std::uint32_t index) -> std::optional<std::int32_t> {
        if ((index & kInternalParamBit) != 0)
            return std::nullopt; // the host's controllers drive only host-visible parameters
        try {
            std::int32_t number = 0;
            if (proxy.GetInstrumentParamDesc(0).GetVst3ControllerForVstIndex(index, number) == 0)
                return number;
        } catch (const std::out_of_range&) {
            // Slot 0 without a descriptor set binds nothing (already logged by the registry).
        }
        return std::nullopt;
    };
    sources.isParamIndexInRange = [&proxy](std::int32_t slot, std::uint32_t index) {
        const bool internal = (index & kInternalParamBit) != 0;
        const std::size_t count = internal ? proxy.GetInternalParamCount(slot) : proxy.GetVstParamCount(slot);
        return (index & ~kInternalParamBit) < count;
    };
    return sources;
}

std::vector<std::string> SlotControllerConfigCandidates(const std::string& resourcesFolder,
                                                        const std::string& hostInstrumentFullName,
                                                        const std::string& name)
{
    std::vector<std::string> candidates = {
        resourcesFolder + name + "/tmp/" + kMidiConfigFile,
        resourcesFolder + name + "/resources/" + kMidiConfigFile,
    };
    if (!hostInstrumentFullName.empty())
        candidates.push_back(resourcesFolder + hostInstrumentFullName + "/resources/" + name + "/resources/" +
                             kMidiConfigFile);
    return candidates;
}

void ReadSlotControllerTable(std::int32_t slot, const std::string& name, const SlotControllerSources& sources,
                             PerformanceControllerTable& table)
{
    if (slot != 1 && slot != 2)
        return;
    const auto find = [&](std::int32_t inSlot, const std::string& paramName) -> std::optional<std::uint32_t> {
        return sources.findParamIndex ? sources.findParamIndex(inSlot, paramName) : std::nullopt;
    };

    // The slot's configuration names the slot's own parameters, so they resolve to its indexes.
    JuceKestovaLib::MidiConfigManager configs;
    bool loaded = false;
    for (const std::string& path : SlotControllerConfigCandidates(sources.resourcesFolder,
                                                                  sources.hostInstrumentFullName, name)) {
        if (!Opens(path))
            continue;
        loaded = configs.LoadMIDIConfigs(path, false, [&](const std::string& paramName) -> std::int32_t {
            const std::optional<std::uint32_t> index = find(slot, paramName);
            return index ? static_cast<std::int32_t>(*index) : -1;
        });
        break;
    }

    for (std::size_t controller = 0; controller < kPerformanceControllerCount; ++controller) {
        PerformanceControllerEntry& entry = table[controller];
        entry.valid = false;
        const std::string controllerName = kPerformanceControllerNames[controller];
        if (const std::optional<std::uint32_t> own = find(slot, controllerName)) {
            entry = {MakeParamId(slot, *own), true};
            continue;
        }
        if (!loaded || !sources.slot0ControllerNumber)
            continue;
        const std::optional<std::uint32_t> inSlot0 = find(0, controllerName);
        if (!inSlot0)
            continue;
        const std::optional<std::int32_t> number = sources.slot0ControllerNumber(*inSlot0);
        if (!number)
            continue;
        const std::optional<std::uint32_t> driven = AssignedIndex(configs.GetCurrentConfig(false), *number);
        if (driven && sources.isParamIndexInRange && sources.isParamIndexInRange(slot, *driven))
            entry = {MakeParamId(slot, *driven), true};
    }
}

} // namespace Kestova::WrapperLib
