#pragma once

// The bridge between preset records (values by parameter name) and the plug-in's parameters (by
// id). The preset manager owns one and selects which parameters take part before every use; the
// non-virtual operations below collect values into a record, apply a record's values, copy the
// values of one part to another and stamp records with the version of their instruments.
//
// Threads: message thread (or the host's state thread while it restores a state); never the
// audio thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class PresetData;
}

namespace Kestova::WrapperLib {

class IPresetManager;

class IPresetParamWrapper
{
public:
    explicit IPresetParamWrapper(IPresetManager& manager) : mManager(manager) {}
    virtual ~IPresetParamWrapper() = default;
    IPresetParamWrapper(const IPresetParamWrapper&) = delete;
    IPresetParamWrapper& operator=(const IPresetParamWrapper&) = delete;

    // Selection of the parameters that take part in the next operations.
    virtual std::uint32_t SelectNoParams() { return 0; }
    virtual void SelectStateParams() {}
    virtual void SelectParamsForLoad() {}
    virtual void SelectParamsForSave() {}
    virtual void SelectParamsForPart() {}
    virtual void SelectMidiAssignableParams() {}

    // Brings the record's stored value of `paramId` from the version that saved it to the
    // current description.
    virtual void ConvertFromSavedVersion(JuceKestovaLib::PresetData& /*preset*/, std::uint32_t /*paramId*/) {}
    // Whole-slot conversion hook; true when it changed the record.
    virtual bool RunVersionedConverter(JuceKestovaLib::PresetData& /*preset*/, std::int32_t /*slot*/) { return false; }

    // One value from the record into the parameter / from the parameter into the record.
    virtual void ApplyParamValue(const JuceKestovaLib::PresetData& preset, std::uint32_t paramId) = 0;
    virtual void StoreParamValue(JuceKestovaLib::PresetData& preset, std::uint32_t paramId) = 0;

    virtual std::string GetParamDisplayName(std::uint32_t paramId) const = 0;
    virtual std::string GetParamName(std::uint32_t paramId) const = 0;
    // The part (0 = the whole sound) the parameter belongs to.
    virtual std::int32_t GetParamPart(std::uint32_t paramId) const = 0;
    // The selected parameters of `slot` (slot 0: of every loaded slot), see the implementation.
    virtual void GetParamIds(std::vector<std::uint32_t>& ids, std::int32_t slot) const = 0;
    // Version text stamped into records of `instrument` (an instrument table row).
    virtual std::string GetInstrumentVersion(std::int32_t instrument) const;

    // `preset` becomes the manager's edited preset with the selected values of `slot` stored
    // over it.
    void CollectPresetData(JuceKestovaLib::PresetData& preset, std::int32_t slot);
    // `preset` becomes an empty record holding the selected values of `part` in `slot`.
    void CollectPartData(JuceKestovaLib::PresetData& preset, std::int32_t part, std::int32_t slot);
    // The ids of GetParamIds(slot) that belong to `part`, in the same order.
    std::vector<std::uint32_t> GetPartParamIds(std::int32_t part, std::int32_t slot) const;
    // Converts the record's values to the current description, stamps its versions and writes
    // the values of `ids`. The record is changed by the conversion. Always true.
    bool ApplyValues(const std::vector<std::uint32_t>& ids, JuceKestovaLib::PresetData& preset, std::int32_t slot);
    // Copies the values of one part onto another part of `slot`.
    bool CopyPartValues(std::int32_t sourcePart, std::int32_t targetPart, std::int32_t slot);
    // Sets the version text of the record's identity, of its parts and of their children.
    void StampVersions(JuceKestovaLib::PresetData& preset) const;

protected:
    IPresetManager& mManager;
};

} // namespace Kestova::WrapperLib
