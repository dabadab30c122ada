#pragma once

// What the plug-in knows about each parameter before any parameter object exists, per
// instrument: one descriptor set read from the instrument's description, kept for the whole
// process and shared by every plug-in instance.

#include "basictools/Singleton.h"
#include "basictools/math/mapping/MappedRange.h"
#include "basictools/memory/ResidentMemory.h"
#include "basictools/strings/Fnv1a.h"
#include "wrapperlib/src/Params/NameIndex.h"
#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/SparseText.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

// Bit 31 of a parameter index (and id) marks an internal parameter: one the host does not see.
constexpr std::uint32_t kInternalParamBit = 0x80000000u;

// Host flag word: the VST 3 parameter flags handed to the host.
enum HostFlags : std::uint32_t
{
    kHostCanAutomate = 1u,
    kHostIsReadOnly = 2u,
    kHostIsHidden = 16u,
    kHostIsProgramChange = 0x8000u,
    kHostIsBypass = 0x10000u,
    // What meters are flagged with: read-only, and bit 5, which hosts ignore.
    kHostMeterValue = 0x22u,
};

// Storage flag word: where a value is kept and how it may change.
enum StorageFlags : std::uint32_t
{
    kSavedInState = 1u << 0,
    kSavedInPreset = 1u << 1,
    kSavedInPrefFile = 1u << 2,
    kNotSetModified = 1u << 3,
    kIgnoreOnLoad = 1u << 4,
    kIsFileIndexer = 1u << 5,
    kIsAudioSampleObject = 1u << 6,
    kIsAudioSamplePath = 1u << 7,
    kResetOnLoad = 1u << 8,
    kVariableSize = 1u << 9,
    kOptimizeSave = 1u << 10,
    kOptimizeLoad = 1u << 11,
    kHideOnMono = 1u << 12,
    kHistoryIgnoreFromUI = 1u << 13,
    kHistoryIgnoreFromProcessor = 1u << 14,
    kSavedInPresetIfUserChangeMacro = 1u << 15,
    kMidiAssignable = 1u << 16,
};

struct Version
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    friend bool operator==(const Version&, const Version&) = default;
};

// "1.2.3" -> 1, 2, 3; a missing part reads 0; each number as atoi reads it.
Version ParseVersion(const std::string& text);

// An item list and value mapping that hold from an instrument version on.
struct VersionedEntry
{
    Version version;
    const ItemList* itemList = nullptr;
    MappingTools::MappedRange valueMapping;
};

// Members are grouped by size: a description makes thousands of descriptors, and every byte of
// padding multiplies into pages the first instance of a process touches.
struct ParamDescriptor
{
    std::string mName;
    std::string mDisplayName;
    std::string mEngineParamName;
    SparseText mUnit;
    SparseText mDescription;
    SparseText mMidiPrefixName;
    SparseText mMappingParam;
    SparseText mMappableParam;
    std::vector<VersionedEntry> mVersionedEntries;
    // A data parameter holds its bytes here; their count is the parameter's data size.
    ParamValue mDefaultValue{0.5f};
    MappingTools::MappedRange mValueMapping;
    const ItemList* mItemList = nullptr;
    float mRpnScaleFactor = 1.0f;
    float mResetValue = 0.5f;
    std::uint32_t mHostFlags = kHostCanAutomate;
    std::uint32_t mStorageFlags = kSavedInState | kSavedInPreset | kMidiAssignable;
    std::int32_t mMappingCount = 1;
    std::int32_t mMappedSlot = -1;
    std::int32_t mMappingIndex = -1;
    std::int32_t mMappingPrecision = -1;
    std::int32_t mMappingPrecisionFineTune = -1;
    std::int32_t mSingleId = -1;
    std::int32_t mVstUnitId = 0;
    std::int32_t mStreamNumber = 0;
    // Index of the engine processor in the processor descriptors.
    std::int32_t mProcessorIndex = -1;
    // Index of the bound engine parameter.
    std::int32_t mEngineBinding = -1;
    // In slots 1 and 2: the parameter a reversed linked parameter stands in front of.
    std::int32_t mMasterParamId = -1;
    // The part of the sound the parameter belongs to (0: the whole sound).
    std::int32_t mPart = 0;
    // 0: continuous (value mapping), 1: discrete (item list).
    std::uint8_t mDiscrete = 0;
    bool mMappable = false;
    bool mMapAssignable = false;
    bool mIsMappingParam = false;
    bool mIsMappingAmount = false;
    bool mIsMappingAmountEnv = false;
    bool mIsMappingBaseValue = false;
    bool mIsMappingTotalValue = false;
    bool mIsMappingMinValue = false;
    bool mIsMappingMaxValue = false;
    bool mIsMacroName = false;
    bool mResetable = false;
    bool mEngineListener = false;
    bool mMayLoseEngineMessages = false;
    bool mStream = false;
    bool mSentToEngine = true;

    std::size_t GetItemCount() const { return mItemList != nullptr ? mItemList->GetCount() : 0; }
    const std::vector<std::string>& GetItemTexts() const
    {
        return mItemList != nullptr ? mItemList->texts : EmptyItemTexts();
    }
    const std::vector<std::int32_t>& GetItemValues() const
    {
        return mItemList != nullptr ? mItemList->values : EmptyItemValues();
    }
    bool HasStorageFlag(std::uint32_t flag) const { return (mStorageFlags & flag) != 0; }
};

// The descriptor set of one instrument. Filled once by the loader; afterwards only the engine
// binding and the value mappings change, while nothing else reads the same fields.
class InstrumentParamDesc
{
public:
    static constexpr std::uint32_t kUnknownIndex = ~0u;

    InstrumentParamDesc();
    InstrumentParamDesc(const InstrumentParamDesc&) = delete;
    InstrumentParamDesc& operator=(const InstrumentParamDesc&) = delete;

    // Bit 31 selects the internal array; an index outside its array logs and answers the
    // default descriptor.
    const ParamDescriptor& GetDescriptor(std::uint32_t paramIndex) const;
    ParamDescriptor& GetDescriptor(std::uint32_t paramIndex);
    // For parameters the framework requires: an index outside its array throws.
    ParamDescriptor& GetDescriptorForKestovaMandatoryParameter(std::uint32_t paramIndex);
    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }

    // Appends a descriptor (its name registered first, its display name defaulting to its name)
    // and answers its parameter index.
    std::uint32_t AddDescriptor(ParamDescriptor descriptor, bool internal);
    void Reserve(std::size_t vstCount, std::size_t internalCount);

    void RegisterParamName(const std::string& name, std::uint32_t paramIndex);
    bool GetParamIndexFromName(const std::string& name, std::uint32_t& paramIndex) const;
    std::optional<std::uint32_t> FindParamIndex(const std::string& name) const;

    std::uint32_t GetFirstMIDICCHelperVstIndex() const;
    void SetFirstMIDICCHelperVstIndex(std::uint32_t vstIndex) { mFirstMIDIHelper = vstIndex; }
    bool IsFirstMIDICCHelperVstIndexKnown() const { return mFirstMIDIHelper != kUnknownIndex; }

    ItemList& AddItemList();

    void BindVst3Controller(const std::string& name, std::int32_t controllerNumber);
    void AddMidiMapping(const std::string& name, std::int32_t midiChannel, std::int32_t controllerNumber);
    // 0 and the smallest controller number bound to the VST index; 1 when none is.
    std::int32_t GetVst3ControllerForVstIndex(std::uint32_t vstIndex, std::int32_t& controllerNumber) const;
    // 0 and the parameter index when the host's controller number is bound, else 1.
    std::int32_t FindVst3Controller(std::int32_t controllerNumber, std::uint32_t& paramIndex) const;
    // 0 and the parameter index when exactly (channel, controller) is mapped, else 1.
    std::int32_t FindMidiMapping(std::int32_t midiChannel, std::int32_t controllerNumber, std::uint32_t& paramIndex) const;

    bool SetDescriptorPlugInsBinding(std::uint32_t paramIndex, std::int32_t engineIndex);
    bool SetShouldBeSentToEngine(std::uint32_t paramIndex);
    std::optional<std::uint32_t> FindParamIndexFromEngineIndex(std::int32_t engineIndex) const;

    std::size_t GetVstParamCount() const { return mVstParamDescriptors.size(); }
    std::size_t GetInternalParamCount() const { return mInternalParamDescriptors.size(); }
    std::set<std::uint32_t>& GetStreamSet() { return mStreamSet; }

    const std::string& GetGeneratedVersion() const { return mGeneratedVersion; }
    void SetGeneratedVersion(std::string text) { mGeneratedVersion = std::move(text); }
    const std::array<std::uint8_t, 3>& GetVersion() const { return mVersion; }
    void SetVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t bugfix) { mVersion = {major, minor, bugfix}; }

private:
    // The array an index addresses, or null when it lies outside it; logs on a miss.
    const ParamDescriptor* Find(std::uint32_t paramIndex) const;
    // The same for the engine binding's writers, which log on "parameters".
    ParamDescriptor* FindForBinding(std::uint32_t paramIndex);

    // Resident from the reservation on: thousands of descriptors fill them in one go, and a
    // populated mapping costs less than a fault for each fresh page.
    using DescriptorArray = ResidentVector<ParamDescriptor>;

    DescriptorArray mVstParamDescriptors;
    std::map<std::int32_t, std::uint32_t> mControllerMap;
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> mMidiMap;
    DescriptorArray mInternalParamDescriptors;
    std::set<std::uint32_t> mStreamSet;
    std::vector<std::unique_ptr<ItemList>> mItemLists;
    std::string mGeneratedVersion;
    ParamDescriptor mDefaultDescriptor;
    std::uint32_t mFirstMIDIHelper = kUnknownIndex;
    std::array<std::uint8_t, 3> mVersion{0, 0, 0};
    NameIndex mNameMap;
    std::map<std::int32_t, std::uint32_t> mEngineBindingMap;
};

// Every instrument's descriptor set, by instrument index, for the whole process.
class InstrumentParamDescArray : public CSingleton<InstrumentParamDescArray>
{
public:
    virtual ~InstrumentParamDescArray();

    // None for index 0 (the plug-in's own instrument is reached through the registry) and for
    // an index beyond the array.
    InstrumentParamDesc* GetInstrumentParamDesc(std::size_t instrumentIndex) const;
    // The set at `instrumentIndex`, appending empty sets until it exists.
    // Throws std::out_of_range beyond kMaxSets.
    InstrumentParamDesc& GetOrCreate(std::size_t instrumentIndex);
    InstrumentParamDesc* At(std::size_t instrumentIndex) const;
    std::size_t GetCount() const { return mCount.load(std::memory_order_acquire); }

    // One set per instrument index of the product family (the plug-in's own is 51).
    static constexpr std::size_t kMaxSets = 64;

private:
    friend class CSingleton<InstrumentParamDescArray>;
    InstrumentParamDescArray() = default;

    // Instances created at once on several host threads make sets here; any thread, the audio
    // thread too, reads them without a lock. A set, once made, stays until the array goes.
    std::array<std::atomic<InstrumentParamDesc*>, kMaxSets> mSets{};
    std::atomic<std::size_t> mCount{0};
    std::mutex mCreateLock;
};

} // namespace Kestova::WrapperLib
