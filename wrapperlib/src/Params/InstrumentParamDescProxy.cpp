/*
 * Answers questions about the parameters of the engine slots by turning a slot into its descriptor
 * set and asking that set. FindSet does the first step for all lookups that need a set: it reads
 * the slot table, fetches the set from the shared InstrumentParamDescArray and logs a failure.
 * GetInstrumentParamDesc turns a missing set into an exception, while the other lookups answer
 * with a neutral result such as 0, false or the default descriptor. Only slot 0 is mapped at
 * construction, so another slot needs SetInstrumentIndexForSlot before its lookups can succeed.
 * The MIDI lookups use slot 0 alone.
 */
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include "basictools/log/LogForms.h"

#include <charconv>
#include <stdexcept>

namespace Kestova::WrapperLib {

// -1 marks a slot without an instrument. Slot 0 is given set 0, which is requested at once so that
// lookups can follow construction directly.
InstrumentParamDescProxy::InstrumentParamDescProxy()
    : mSlotToDescriptorsIndex(kSlotCount, -1)
{
    mSlotToDescriptorsIndex[0] = 0;
    InstrumentParamDescArray::GetInstance()->GetOrCreate(0);
}

// Only the slot is checked. A negative instrumentIndex leaves the slot empty, and an index without
// a set is noticed when FindSet next looks it up.
bool InstrumentParamDescProxy::SetInstrumentIndexForSlot(std::int32_t slot, std::int32_t instrumentIndex)
{
    if (slot < 0 || slot >= kSlotCount) {
        const std::int32_t inSlotId = slot;
        KLOG_AT("internal", LOG_ERROR, "out of range slot id ", KLOG_VAR(inSlotId),
                LogForms::MakeVariable("mSlotToDescriptorsIndex.size()", mSlotToDescriptorsIndex.size()));
        return false;
    }
    mSlotToDescriptorsIndex[static_cast<std::size_t>(slot)] = instrumentIndex;
    return true;
}

std::int32_t InstrumentParamDescProxy::GetInstrumentIndexForSlot(std::int32_t slot) const
{
    // Logs nothing, unlike FindSet: -1 stands for a slot out of range as well as for one without
    // an instrument.
    return slot >= 0 && slot < kSlotCount ? mSlotToDescriptorsIndex[static_cast<std::size_t>(slot)] : -1;
}

// The set is fetched anew on each call, so a remapped slot takes effect at the next lookup. The
// failure texts are string literals and stay valid after the return.
const InstrumentParamDesc* InstrumentParamDescProxy::FindSet(std::int32_t slot, const char** failure) const
{
    if (slot < 0 || slot >= kSlotCount) {
        const std::int32_t inSlotId = slot;
        KLOG_AT("parameters", LOG_ERROR, "out of range slot id ", KLOG_VAR(inSlotId),
                LogForms::MakeVariable("mSlotToDescriptorsIndex.size()", mSlotToDescriptorsIndex.size()));
        if (failure != nullptr)
            *failure = "out of range slot id";
        return nullptr;
    }
    const std::int32_t arrayIndex = mSlotToDescriptorsIndex[static_cast<std::size_t>(slot)];
    // The sign is tested before the cast, which would turn -1 into the largest possible index.
    const InstrumentParamDesc* set =
        arrayIndex < 0 ? nullptr : InstrumentParamDescArray::GetInstance()->At(static_cast<std::size_t>(arrayIndex));
    if (set == nullptr) {
        KLOG_AT("parameters", LOG_ERROR, "slot ", slot, " is not mapped to an InstrumentParamDesc");
        if (failure != nullptr)
            *failure = "empty slot";
    }
    return set;
}

const InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(std::int32_t slot) const
{
    // Both null returns of FindSet fill in the reason, so the exception below is not built from a
    // null pointer.
    const char* failure = nullptr;
    const InstrumentParamDesc* set = FindSet(slot, &failure);
    if (set == nullptr)
        throw std::out_of_range(failure);
    return *set;
}

InstrumentParamDesc& InstrumentParamDescProxy::GetInstrumentParamDesc(std::int32_t slot)
{
    // as_const selects the const overload; without it this method would call itself without end.
    // Both overloads thus share one lookup and one exception.
    return const_cast<InstrumentParamDesc&>(std::as_const(*this).GetInstrumentParamDesc(slot));
}

std::size_t InstrumentParamDescProxy::GetVstParamCount(std::int32_t slot) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    return set != nullptr ? set->GetVstParamCount() : 0;
}

std::size_t InstrumentParamDescProxy::GetInternalParamCount(std::int32_t slot) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    return set != nullptr ? set->GetInternalParamCount() : 0;
}

bool InstrumentParamDescProxy::IsIndexOutOfRange(std::int32_t slot, std::uint32_t paramIndex, bool isVst) const
{
    return IsOutOfRange(FindSet(slot), slot, paramIndex, isVst);
}

bool InstrumentParamDescProxy::IsOutOfRange(const InstrumentParamDesc* set, std::int32_t slot,
                                            std::uint32_t paramIndex, bool isVst)
{
    // FindSet has already logged why there is no set, so nothing more is logged here.
    if (set == nullptr)
        return true;
    // The index may come with or without the internal bit: isVst alone decides which count it is
    // held against.
    const std::uint32_t inSlotParamIdx = paramIndex & ~kInternalParamBit;
    const std::int32_t inSlotId = slot;
    if (isVst) {
        if (inSlotParamIdx < set->GetVstParamCount())
            return false;
        KLOG_AT("parameters", LOG_ERROR, "InstrumentParamDescProxy: out of range vst param index ",
                KLOG_VAR(inSlotParamIdx), KLOG_VAR(inSlotId));
        return true;
    }
    if (inSlotParamIdx < set->GetInternalParamCount())
        return false;
    KLOG_AT("parameters", LOG_ERROR, "InstrumentParamDescProxy: out of range internal param index ",
            KLOG_VAR(inSlotParamIdx), KLOG_VAR(inSlotId));
    return true;
}

// The default descriptor stands in only for a missing set here; the index goes to the set as it
// came, whereas the overload by id checks its range first.
const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(std::int32_t slot, std::uint32_t paramIndex) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    return set != nullptr ? set->GetDescriptor(paramIndex) : mDefaultDescriptor;
}

// Takes an id apart: 120007 gives slot 120007 / 60000 = 2 and index 7. The internal bit must come
// off before the division, or it would push the slot far past the last one.
const ParamDescriptor& InstrumentParamDescProxy::GetDescriptor(std::uint32_t paramId) const
{
    const std::uint32_t internalBit = paramId & kInternalParamBit;
    const std::uint32_t withoutBit = paramId & ~kInternalParamBit;
    const auto slot = static_cast<std::int32_t>(withoutBit / kParamIdsPerSlot);
    const std::uint32_t index = withoutBit % kParamIdsPerSlot;
    const InstrumentParamDesc* set = FindSet(slot);
    // A null set counts as out of range, so this test also guards the use of `set` below.
    if (IsOutOfRange(set, slot, index, internalBit == 0))
        return mDefaultDescriptor;
    // The bit goes back on because the set's indexes carry it, as those from
    // FindParamIndexFromEngineIndex do.
    return set->GetDescriptor(index | internalBit);
}

// `slot` is written even when the result is false. The division is unsigned, so only the upper
// bound needs a test; true does not mean that the slot has an instrument.
bool InstrumentParamDescProxy::GetSlotIdFromParamId(std::uint32_t paramId, std::int32_t& slot) const
{
    const std::int32_t outSlotId = static_cast<std::int32_t>((paramId & ~kInternalParamBit) / kParamIdsPerSlot);
    slot = outSlotId;
    if (outSlotId < kSlotCount)
        return true;
    KLOG_AT("internal", LOG_ERROR, "out of range slot id ", KLOG_VAR(outSlotId),
            LogForms::MakeVariable("mSlotToDescriptorsIndex.size()", mSlotToDescriptorsIndex.size()));
    return false;
}

bool InstrumentParamDescProxy::GetParamIdFromEngineIndex(std::int32_t slot, std::int32_t engineIndex,
                                                         std::uint32_t& paramId) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    if (set == nullptr)
        return false;
    const std::optional<std::uint32_t> paramIndex = set->FindParamIndexFromEngineIndex(engineIndex);
    if (!paramIndex)
        return false;
    // The index found carries its kind in the internal bit, which picks the count to check it
    // against. MakeParamId then keeps the bit: internal index 5 of slot 1 becomes 60005 with the
    // bit set.
    const bool internal = (*paramIndex & kInternalParamBit) != 0;
    const std::uint32_t index = *paramIndex & ~kInternalParamBit;
    if (index >= (internal ? set->GetInternalParamCount() : set->GetVstParamCount()))
        return false;
    paramId = MakeParamId(slot, *paramIndex);
    return true;
}

bool InstrumentParamDescProxy::GetParamIndexFromName(std::int32_t slot, const std::string& name,
                                                     std::uint32_t& paramIndex) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    return set != nullptr && set->GetParamIndexFromName(name, paramIndex);
}

std::optional<std::uint32_t> InstrumentParamDescProxy::FindParamIndex(std::int32_t slot, const std::string& name) const
{
    const InstrumentParamDesc* set = FindSet(slot);
    return set != nullptr ? set->FindParamIndex(name) : std::nullopt;
}

// Slot 2 and "Gain" give "_Slot2_Gain". GetParamIdFromSlotParamName reads this form back and takes
// a name without the prefix as slot 0, so the two must change together.
std::string InstrumentParamDescProxy::MakeSlotParamName(std::int32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

// -1 means that slot 0 has no set; test for it before using the result as the unsigned `first` of
// IsMIDICCHelperIndex.
std::int32_t InstrumentParamDescProxy::GetFirstMIDICCHelperVstIndex() const
{
    const InstrumentParamDesc* set = FindSet(0);
    return set != nullptr ? static_cast<std::int32_t>(set->GetFirstMIDICCHelperVstIndex()) : -1;
}

// The helpers fill one unbroken block of 16 * 130 = 2080 indexes: with `first` at 100, it covers
// 100 to 2179.
bool InstrumentParamDescProxy::IsMIDICCHelperIndex(std::uint32_t first, std::uint32_t vstIndex)
{
    return first <= vstIndex && vstIndex < first + kMidiCCHelperCount;
}

// Returns 0 when a parameter was found and 1 when not, the reverse of the bool lookups above.
std::int32_t InstrumentParamDescProxy::GetVstIdForMidiMapping(std::int32_t controllerNumber, std::uint32_t& vstIndex) const
{
    const InstrumentParamDesc* set = FindSet(0);
    if (set == nullptr)
        return 1;
    if (set->FindVst3Controller(controllerNumber, vstIndex) == 0)
        return 0;
    KLOG_WHEN_ENABLED("midi", LOG_INFO,
                      "BaseController::getMidiControllerAssignment : VST reserved not defined in parameter for "
                      "steinberg id",
                      controllerNumber);
    return 1;
}

// Passes on the set's own result code; without a set it is 1, as in GetVstIdForMidiMapping.
std::int32_t InstrumentParamDescProxy::FindMidiAssignment(std::int32_t midiChannel, std::int32_t controllerNumber,
                                                          std::uint32_t& paramIndex) const
{
    const InstrumentParamDesc* set = FindSet(0);
    return set != nullptr ? set->FindMidiMapping(midiChannel, controllerNumber, paramIndex) : 1;
}

// "_Slot1_Gain" becomes slot 1 and "Gain"; if that name has index 5, the id is 5 + 60000 = 60005.
// `paramId` is left alone when the lookup fails.
bool GetParamIdFromSlotParamName(const InstrumentParamDescProxy& registry, const std::string& text,
                                 std::uint32_t& paramId)
{
    static constexpr std::string_view kPrefix = "_Slot";
    std::int32_t slot = 0;
    std::string baseName = text;
    if (text.compare(0, kPrefix.size(), kPrefix) == 0) {
        // The number as stoul reads it: blanks and a sign allowed before the digits.
        const char* begin = text.data() + kPrefix.size();
        const char* end = text.data() + text.size();
        while (begin != end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r'
                                || *begin == '\f' || *begin == '\v'))
            ++begin;
        if (begin != end && *begin == '+')
            ++begin;
        unsigned long number = 0;
        const auto [next, error] = std::from_chars(begin, end, number);
        // An underscore must follow the digits directly. Otherwise, or when the number overflows,
        // slot stays 0 and the whole text, prefix included, is looked up as a plain name.
        if (error == std::errc() && next != end && *next == '_') {
            // Any number past the last slot fails the lookup as slot 3 does.
            slot = number < static_cast<unsigned long>(kSlotCount) ? static_cast<std::int32_t>(number) : kSlotCount;
            // baseName is a copy of `text`, so assigning from pointers into `text` does not
            // overwrite what is being read.
            baseName.assign(next + 1, end);
        }
    }
    std::uint32_t paramIndex = 0;
    if (!registry.GetParamIndexFromName(slot, baseName, paramIndex))
        return false;
    // Plain addition leaves the internal bit of paramIndex in place, as MakeParamId does, because
    // slot offset and index together stay far below bit 31.
    paramId = paramIndex + static_cast<std::uint32_t>(slot) * kParamIdsPerSlot;
    return true;
}

} // namespace Kestova::WrapperLib
