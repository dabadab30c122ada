#pragma once

// What the engine host reads of the macro mapping manager: three mapping pages, each a table
// keyed by parameter id, the page in use, and the macro's computed targets. The manager itself
// belongs to the macros; the engine host sees it through this interface (possibly none).
//
// Threads: the audio thread reads it while a block's record is prepared; it must neither lock
// nor allocate beyond the reserve of the lists handed to it.

#include <cstdint>
#include <vector>

namespace Kestova::WrapperLib {

struct ParamValue;
struct SlotValueCache;

// One entry of a mapping table; its content is the mapping manager's own.
struct ParamMappingEntry;

// An 8-byte base value of the mapping manager.
struct MappingBaseValue
{
    std::uint32_t mParamId = 0;
    float mValue = 0.0f;
};
static_assert(sizeof(MappingBaseValue) == 8);

// A macro's target and the value it gets.
struct MappedTarget
{
    std::int32_t mParamId = -1;
    float mValue = 0.0f;
};

using MappingBaseValueList = std::vector<MappingBaseValue>;
using MappedTargetList = std::vector<MappedTarget>;

class IParamMappingMgr
{
public:
    static constexpr std::int32_t kMappingPageCount = 3;

    virtual ~IParamMappingMgr() = default;

    // The page in use; a mapping is considered only while it is below kMappingPageCount.
    virtual std::int32_t GetCurrentMappingPage() const = 0;
    virtual bool IsMappingPageOn(std::int32_t page) const = 0;
    // The entry of `paramId` in that page's table, or null when the table does not hold it.
    virtual const ParamMappingEntry* FindMappingEntry(std::int32_t page, std::uint32_t paramId) const = 0;
    // The parameter id that `entry` maps for `paramId` and that mapping number.
    virtual bool GetMappedParamId(std::uint32_t paramId, const ParamMappingEntry& entry, std::uint32_t& mappedId,
                                  std::int32_t mappingNumber) const = 0;

    virtual void GetBaseValues(MappingBaseValueList& baseValues) const = 0;
    // The targets of a macro and their new values for the macro's value; `valueCache` holds the
    // three slots' caches.
    virtual void ComputeMappedTargets(std::uint32_t macroParamId, const ParamValue& macroValue,
                                      const SlotValueCache* valueCache, MappedTargetList& targets,
                                      const MappingBaseValueList& baseValues, MappedTargetList& scratch) = 0;
};

} // namespace Kestova::WrapperLib
