/*
 * Holds each instrument's parameter descriptors in two arrays, host-visible and internal, and
 * resolves names, controllers, MIDI mappings and engine indexes to one kind of parameter index,
 * whose bit 31 picks the array. Descriptors are added first, since the controller, mapping and
 * binding calls look up what is already registered. A process-wide table publishes the sets
 * through atomic pointers: creation takes a lock, reading does not.
 */
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"

#include <cstdlib>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

bool IsInternal(std::uint32_t paramIndex)
{
    return (paramIndex & kInternalParamBit) != 0;
}

// Strips the array selector: 0x80000005 is position 5 of the internal array, while 5 is position 5
// of the host-visible one.
std::uint32_t ArrayIndex(std::uint32_t paramIndex)
{
    return paramIndex & ~kInternalParamBit;
}

} // namespace

// Each number ends at its first non-digit, so "2.10b" gives 2, 10, 0. The search for the second
// dot starts past the first one, or it would find the same dot again.
Version ParseVersion(const std::string& text)
{
    Version version;
    version.major = std::atoi(text.c_str());
    const std::size_t firstDot = text.find('.');
    if (firstDot == std::string::npos)
        return version;
    version.minor = std::atoi(text.c_str() + firstDot + 1);
    const std::size_t secondDot = text.find('.', firstDot + 1);
    if (secondDot != std::string::npos)
        version.patch = std::atoi(text.c_str() + secondDot + 1);
    return version;
}

InstrumentParamDesc::InstrumentParamDesc() = default;

const ParamDescriptor* InstrumentParamDesc::Find(std::uint32_t paramIndex) const
{
    const std::uint32_t index = ArrayIndex(paramIndex);
    if (IsInternal(paramIndex)) {
        if (index < mInternalParamDescriptors.size())
            return &mInternalParamDescriptors[index];
        const std::uint32_t param_idx = index;
        KLOG_AT("internal", LOG_ERROR, "out of range internal param idx ", KLOG_VAR(param_idx),
                LogForms::MakeVariable("mInternalParamDescriptors.size()", mInternalParamDescriptors.size()));
        return nullptr;
    }
    if (index < mVstParamDescriptors.size())
        return &mVstParamDescriptors[index];
    const std::uint32_t inId = index;
    KLOG_AT("internal", LOG_ERROR, "out of range vst param id ", KLOG_VAR(inId),
            LogForms::MakeVariable("mVstParamDescriptors.size()", mVstParamDescriptors.size()));
    return nullptr;
}

const ParamDescriptor& InstrumentParamDesc::GetDescriptor(std::uint32_t paramIndex) const
{
    const ParamDescriptor* descriptor = Find(paramIndex);
    return descriptor != nullptr ? *descriptor : mDefaultDescriptor;
}

// The cast only removes the const that Find adds, as the set itself is not const here. On a miss
// all callers share one default descriptor, so a change made through this reference shows in later
// misses too.
ParamDescriptor& InstrumentParamDesc::GetDescriptor(std::uint32_t paramIndex)
{
    const ParamDescriptor* descriptor = Find(paramIndex);
    return descriptor != nullptr ? const_cast<ParamDescriptor&>(*descriptor) : mDefaultDescriptor;
}

// Does its own range check instead of calling Find, so a miss throws without logging and never
// falls back to the default descriptor.
ParamDescriptor& InstrumentParamDesc::GetDescriptorForKestovaMandatoryParameter(std::uint32_t paramIndex)
{
    DescriptorArray& array = IsInternal(paramIndex) ? mInternalParamDescriptors : mVstParamDescriptors;
    const std::uint32_t index = ArrayIndex(paramIndex);
    if (index >= array.size())
        KESTOVA_THROW("GetDescriptorForKestovaMandatoryParameter");
    return array[index];
}

// One name map serves both arrays, hence the sum. It also means a name must be unique across
// host-visible and internal parameters together.
void InstrumentParamDesc::Reserve(std::size_t vstCount, std::size_t internalCount)
{
    mVstParamDescriptors.reserve(vstCount);
    mInternalParamDescriptors.reserve(internalCount);
    mNameMap.reserve(vstCount + internalCount);
}

std::uint32_t InstrumentParamDesc::AddDescriptor(ParamDescriptor descriptor, bool internal)
{
    DescriptorArray& array = internal ? mInternalParamDescriptors : mVstParamDescriptors;
    // The index is the array's size before the append: the third internal descriptor gets
    // 0x80000002.
    const auto index = static_cast<std::uint32_t>(array.size());
    const std::uint32_t paramIndex = internal ? (index | kInternalParamBit) : index;
    // Registering comes before the append because a duplicate name throws; the array is then still
    // unchanged and later indexes stay in step with it.
    RegisterParamName(descriptor.mName, paramIndex);
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    array.push_back(std::move(descriptor));
    return paramIndex;
}

// The map stores signed values, so an internal index is held as a negative number; casting it back
// on lookup restores the same 32 bits.
void InstrumentParamDesc::RegisterParamName(const std::string& name, std::uint32_t paramIndex)
{
    if (!mNameMap.try_emplace(name, static_cast<std::int32_t>(paramIndex)).second)
        KESTOVA_THROW(name + ": duplicate parameter name.");
}

// On an unknown name paramIndex keeps the caller's value, so the result must be checked before it
// is used.
bool InstrumentParamDesc::GetParamIndexFromName(const std::string& name, std::uint32_t& paramIndex) const
{
    const auto found = mNameMap.find(name);
    if (found == mNameMap.end())
        return false;
    paramIndex = static_cast<std::uint32_t>(found->second);
    return true;
}

std::optional<std::uint32_t> InstrumentParamDesc::FindParamIndex(const std::string& name) const
{
    std::uint32_t index = 0;
    if (!GetParamIndexFromName(name, index))
        return std::nullopt;
    return index;
}

std::uint32_t InstrumentParamDesc::GetFirstMIDICCHelperVstIndex() const
{
    // All bits set is the same value as kUnknownIndex, which the member holds until
    // SetFirstMIDICCHelperVstIndex is called.
    KLOG_ASSERT(mFirstMIDIHelper != static_cast<uint32_t>(~0), "First midi helper index is not initialized ",
                KLOG_LOCATION);
    return mFirstMIDIHelper;
}

// Each list has its own allocation, so growing the vector moves only the owning pointers.
// Descriptors can therefore keep plain pointers to lists for as long as this set lives.
ItemList& InstrumentParamDesc::AddItemList()
{
    mItemLists.push_back(std::make_unique<ItemList>());
    return *mItemLists.back();
}

// An unknown name is skipped without an error. Binding a controller number again replaces its
// parameter, while one parameter may be bound to several numbers.
void InstrumentParamDesc::BindVst3Controller(const std::string& name, std::int32_t controllerNumber)
{
    std::uint32_t paramIndex = 0;
    if (!GetParamIndexFromName(name, paramIndex))
        return;
    mControllerMap[controllerNumber] = paramIndex;
    // With bit 31 clear the parameter index is the array position itself. A name registered
    // through AddDescriptor has its descriptor in place by now, which the direct access relies on.
    if (!IsInternal(paramIndex)) {
        // The host drives these through its MIDI mapping: no automation lane, no MIDI learn.
        ParamDescriptor& descriptor = mVstParamDescriptors[paramIndex];
        descriptor.mHostFlags = 0;
        descriptor.mStorageFlags &= ~kMidiAssignable;
    }
}

void InstrumentParamDesc::AddMidiMapping(const std::string& name, std::int32_t midiChannel,
                                         std::int32_t controllerNumber)
{
    std::uint32_t paramIndex = 0;
    // The key is the exact channel and controller pair: a later mapping of the same pair wins, and
    // an unknown name adds nothing.
    if (GetParamIndexFromName(name, paramIndex))
        mMidiMap[{midiChannel, controllerNumber}] = paramIndex;
}

// Searches the controller map by value, so the cost grows with the number of bound controllers.
// controllerNumber is written only on a match.
std::int32_t InstrumentParamDesc::GetVst3ControllerForVstIndex(std::uint32_t vstIndex,
                                                              std::int32_t& controllerNumber) const
{
    // Ascending controller numbers: the first match is the smallest.
    for (const auto& [number, paramIndex] : mControllerMap) {
        if (paramIndex == vstIndex) {
            controllerNumber = number;
            return 0;
        }
    }
    KLOG_WHEN_ENABLED("midi", LOG_INFO,
                      "BaseController::getMidiControllerAssignment : cannot found steinberg id for parameter",
                      vstIndex);
    return 1;
}

std::int32_t InstrumentParamDesc::FindVst3Controller(std::int32_t controllerNumber, std::uint32_t& paramIndex) const
{
    const auto found = mControllerMap.find(controllerNumber);
    if (found == mControllerMap.end())
        return 1;
    paramIndex = found->second;
    return 0;
}

std::int32_t InstrumentParamDesc::FindMidiMapping(std::int32_t midiChannel, std::int32_t controllerNumber,
                                                 std::uint32_t& paramIndex) const
{
    const auto found = mMidiMap.find({midiChannel, controllerNumber});
    if (found == mMidiMap.end())
        return 1;
    paramIndex = found->second;
    return 0;
}

ParamDescriptor* InstrumentParamDesc::FindForBinding(std::uint32_t paramIndex)
{
    DescriptorArray& array = IsInternal(paramIndex) ? mInternalParamDescriptors : mVstParamDescriptors;
    const std::uint32_t index = ArrayIndex(paramIndex);
    if (index < array.size())
        return &array[index];
    if (IsInternal(paramIndex)) {
        const std::uint32_t param_index = index;
        KLOG_AT("parameters", LOG_ERROR, "out of range internal param index ", KLOG_VAR(param_index));
    } else {
        const std::uint32_t inParamId = index;
        KLOG_AT("parameters", LOG_ERROR, "out of range vst param index ", KLOG_VAR(inParamId));
    }
    return nullptr;
}

bool InstrumentParamDesc::SetDescriptorPlugInsBinding(std::uint32_t paramIndex, std::int32_t engineIndex)
{
    ParamDescriptor* descriptor = FindForBinding(paramIndex);
    if (descriptor == nullptr)
        return false;
    // The binding is kept in both directions, descriptor to engine and engine to parameter. If two
    // parameters bind to the same engine index, both descriptors keep it, but the reverse lookup
    // answers the one bound last.
    descriptor->mEngineBinding = engineIndex;
    mEngineBindingMap[engineIndex] = paramIndex;
    return true;
}

bool InstrumentParamDesc::SetShouldBeSentToEngine(std::uint32_t paramIndex)
{
    ParamDescriptor* descriptor = FindForBinding(paramIndex);
    if (descriptor == nullptr)
        return false;
    descriptor->mSentToEngine = false;
    return true;
}

std::optional<std::uint32_t> InstrumentParamDesc::FindParamIndexFromEngineIndex(std::int32_t engineIndex) const
{
    const auto found = mEngineBindingMap.find(engineIndex);
    if (found == mEngineBindingMap.end())
        return std::nullopt;
    return found->second;
}

// Slots that never got a set hold null, which delete ignores. No reader may still be using a set
// at this point.
InstrumentParamDescArray::~InstrumentParamDescArray()
{
    for (std::atomic<InstrumentParamDesc*>& set : mSets)
        delete set.exchange(nullptr);
}

InstrumentParamDesc* InstrumentParamDescArray::GetInstrumentParamDesc(std::size_t instrumentIndex) const
{
    if (instrumentIndex == 0)
        return nullptr;
    return At(instrumentIndex);
}

// The acquire load pairs with the release store in GetOrCreate: a thread that sees the pointer
// also sees the finished set behind it.
InstrumentParamDesc* InstrumentParamDescArray::At(std::size_t instrumentIndex) const
{
    return instrumentIndex < kMaxSets ? mSets[instrumentIndex].load(std::memory_order_acquire) : nullptr;
}

InstrumentParamDesc& InstrumentParamDescArray::GetOrCreate(std::size_t instrumentIndex)
{
    if (instrumentIndex >= kMaxSets)
        throw std::out_of_range("instrument index " + std::to_string(instrumentIndex) + " beyond the descriptor table");
    // Fast path: a set that already exists is answered without taking the lock.
    if (InstrumentParamDesc* set = At(instrumentIndex))
        return *set;
    // Another thread may have made the set while this one waited, so the count is read again under
    // the lock. With a count of 2 and index 4, the loop makes sets 2, 3 and 4, and the count
    // becomes 5.
    std::lock_guard lock(mCreateLock);
    // Every index up to this one gets its (empty) set, as the count says.
    for (std::size_t i = mCount.load(std::memory_order_relaxed); i <= instrumentIndex; ++i)
        mSets[i].store(new InstrumentParamDesc(), std::memory_order_release);
    // The count is raised only after the pointers are stored, so a reader that sees the new count
    // finds a set at every index below it. The test keeps it from dropping when a higher index was
    // created meanwhile.
    if (mCount.load(std::memory_order_relaxed) <= instrumentIndex)
        mCount.store(instrumentIndex + 1, std::memory_order_release);
    return *mSets[instrumentIndex].load(std::memory_order_relaxed);
}

} // namespace Kestova::WrapperLib
