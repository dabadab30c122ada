#pragma once

// The macro engine until macros land: no parameter is mapped, no mapping page is on, and the
// per-slot suspend flags are only stored. The engine host sees it through IParamMappingMgr.
//
// Threads: the audio thread reads the page and the tables (constant here); the rest is for the
// message thread.

#include "wrapperlib/src/KestovaProcessor/IParamMappingMgr.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Kestova::WrapperLib {

class ParamMappingMgr : public IParamMappingMgr
{
public:
    bool Init() { return true; }
    bool IsMappedParam(std::uint32_t) const { return false; }
    bool GetMappingForParam(std::uint32_t) const { return false; }
    void SetSuspended(std::int32_t slot, bool suspended);
    // True when any of the three per-slot suspend flags is set.
    bool IsAnySuspended() const;
    // Which parts (slot 0 = live, 1, 2) the controller keyboard has selected.
    void SetHardwareSelected(std::int32_t slot, bool selected)
    {
        if (slot >= 0 && slot < 3)
            mHardwareSelected[static_cast<std::size_t>(slot)] = selected;
    }
    bool IsHardwareSelected(std::int32_t slot) const
    {
        return slot >= 0 && slot < 3 && mHardwareSelected[static_cast<std::size_t>(slot)];
    }
    void SetInitialised(bool initialised) { mInitialised = initialised; }
    bool IsInitialised() const { return mInitialised; }
    // Re-applies the mappings of the whole preset: nothing is mapped.
    void ApplyAllMappings() {}
    // Whether macro `macro` of the shown part drives at least one parameter: none does yet.
    bool IsMacroMapped(std::int32_t /*macro*/) const { return false; }
    // The macros' names back to their defaults (they have no others yet).
    void ResetMacroNames(bool /*flag*/) {}
    void DetachParamListeners() {}

    // IParamMappingMgr: the page number past the last page, so no mapping is ever considered.
    std::int32_t GetCurrentMappingPage() const override { return kMappingPageCount; }
    bool IsMappingPageOn(std::int32_t) const override { return false; }
    const ParamMappingEntry* FindMappingEntry(std::int32_t, std::uint32_t) const override { return nullptr; }
    bool GetMappedParamId(std::uint32_t, const ParamMappingEntry&, std::uint32_t&, std::int32_t) const override
    {
        return false;
    }
    void GetBaseValues(MappingBaseValueList& baseValues) const override { baseValues.clear(); }
    void ComputeMappedTargets(std::uint32_t, const ParamValue&, const SlotValueCache*, MappedTargetList& targets,
                              const MappingBaseValueList&, MappedTargetList&) override
    {
        targets.clear();
    }

private:
    std::array<std::atomic<bool>, 3> mSuspended{};
    std::array<bool, 3> mHardwareSelected{};
    bool mInitialised = false;
};

} // namespace Kestova::WrapperLib
