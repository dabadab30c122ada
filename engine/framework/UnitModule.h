#pragma once

#include "engine/framework/Module.h"
#include "engine/framework/ModuleParameter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Kestova::dsp {

// A leaf module: owns one ModuleParameter per parameter name and a changed flag per parameter.
// A flag is set by a write that changes the value (or by a full reset) and cleared after the
// next processed block, so UpdateParameters re-applies exactly the parameters that changed.
class UnitModule : public Module
{
public:
    UnitModule(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
               const std::vector<std::string>& parameterNames);

    void Reset(bool markAllChanged) override;
    // Out-of-range indices answer false and change nothing; the value is clamped to 0..1
    // (NaN as 0) before it is stored.
    bool SetParameter(std::uint32_t index, float normalized) override;
    // 0 for an out-of-range index.
    float GetParameter(std::uint32_t index) override;
    // "<module>_<parameter>", or the parameter's name alone when the module has no name;
    // empty for an out-of-range index.
    std::string GetParameterName(std::uint32_t index) override;
    void AppendParameterName(std::uint32_t index, std::string& out) override;
    // UpdateParameters, then (within the channel limits) DoProcess; the changed flags are
    // cleared whenever UpdateParameters let the block run, also when the limits refused it.
    bool Process(const ProcessContext& context) override;
    // Out-of-range indices answer false; a NaN becomes the lower bound and an infinity the
    // nearer bound before the value is stored.
    virtual bool SetPlainParameter(std::uint32_t index, float plain);

    std::uint32_t GetParameterCount() const { return static_cast<std::uint32_t>(mParameters.size()); }
    bool IsChanged(std::uint32_t index) const { return mChanged[index] != 0; }
    // Whether any of the parameters first..end-1 changed: one branch-free pass over the flags,
    // eight at a time.
    bool IsAnyChanged(std::uint32_t first, std::uint32_t end) const
    {
        const std::uint8_t* flags = mChanged.data();
        std::uint64_t any = 0;
        std::uint32_t index = first;
        for (; index + 8 <= end; index += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, flags + index, sizeof(word));
            any |= word;
        }
        for (; index < end; ++index)
            any |= flags[index];
        return any != 0;
    }
    ModuleParameter& Parameter(std::uint32_t index) { return mParameters[index]; }
    const ModuleParameter& Parameter(std::uint32_t index) const { return mParameters[index]; }
    float GetPlain(std::uint32_t index) { return mParameters[index].GetPlain(); }

    // Sets up parameter `index` with a curve of `kind` over min..max (see
    // ModuleParameter::SetMapping) and marks it changed. Throws CException for an unknown kind or an index
    // outside the parameter table.
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted);
    // ModuleParameter::SetDiscreteRange on parameter `index`, marked changed. Throws CException for
    // an index outside the parameter table.
    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step);

protected:
    // Applies the changed parameters before a block; answers whether the block runs.
    virtual bool UpdateParameters(const ProcessContext& context) = 0;

    void MarkChanged(std::uint32_t index)
    {
        mChanged[index] = 1;
        mAnyChanged = true;
    }
    void ClearChangedFlags();
    // False when no changed flag is set (an update with nothing changed has nothing to apply).
    bool AnyChangedFlag() const { return mAnyChanged; }
    // Takes every parameter record and changed flag of a module of the same type and set-up (the
    // records' names are equal, so the copy allocates nothing), and the module's update flag.
    void CopyUnitState(const UnitModule& other);

private:
    std::vector<ModuleParameter> mParameters;
    std::vector<std::uint8_t> mChanged;
    bool mAnyChanged = false; // some flag may be set: cleared flags need no clearing again
};

} // namespace Kestova::dsp
