/*
 * Plays the host for a plug-in bridge module: it loads the module, records what the plug-in
 * describes about itself and runs an instance of a recorded effect. BridgeModule::Open has to
 * succeed before Register, which passes a recording collection to the module and returns a
 * Description of plain data and function pointers. BridgeInstance::Create takes an EffectRecord,
 * makes the data model and fills a context table with one pointer per field index. Process then
 * runs one audio block over that table, while Idle does the host's main-thread turn. Values that
 * the plug-in posts wait in shared members until one of these two picks them up.
 */
#include "BridgeHost.h"

#include <poll.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Zeph::BridgeHost {

namespace {

// The type member has a different meaning for each kind: the options for private data, the port
// type for a data-in port and the node type for a MIDI node. Read it together with kind.
FieldRecord Field(AAX_CFieldIndex index, const char* kind, std::int64_t size = 0, std::int32_t type = 0,
                  std::string name = {}, std::uint32_t mask = 0)
{
    FieldRecord field;
    field.index = index;
    field.kind = kind;
    field.size = size;
    field.type = type;
    field.name = std::move(name);
    field.mask = mask;
    return field;
}

// Writes straight into the record of the component that made it. Properties from several maps of
// one component end up in one list, in call order, and a repeated id is kept twice.
class RecordingPropertyMap final : public AAX_IPropertyMap
{
public:
    explicit RecordingPropertyMap(ComponentRecord& record) : mRecord(record) {}
    AAX_Result AddProperty(AAX_EProperty id, AAX_CPropertyValue value) override
    {
        mRecord.properties.emplace_back(id, value);
        return AAX_SUCCESS;
    }

private:
    ComponentRecord& mRecord;
};

class RecordingComponent final : public AAX_IComponentDescriptor
{
public:
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return Add(Field(field, "audio-in")); }
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return Add(Field(field, "audio-out")); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return Add(Field(field, "buffer-length")); }
    AAX_Result AddSampleRate(AAX_CFieldIndex field) override { return Add(Field(field, "sample-rate")); }
    AAX_Result AddPrivateData(AAX_CFieldIndex field, std::int32_t size, std::int32_t options) override
    {
        return Add(Field(field, "private", size, options));
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t packetSize, AAX_EDataInPortType type) override
    {
        return Add(Field(field, "data-in", packetSize, type));
    }
    // The name may be null and is then kept as an empty string, because a std::string must not be
    // built from a null pointer. The other recorders treat their names the same way.
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, std::uint32_t mask) override
    {
        return Add(Field(field, "midi", 0, type, name != nullptr ? name : "", mask));
    }
    // The field index is not recorded and goes through no duplicate check. What counts later is
    // the number of stems: Build adds two output channels for each.
    AAX_Result AddAuxOutputStem(AAX_CFieldIndex, std::int32_t format, const char* name) override
    {
        record.stems.emplace_back(format, name != nullptr ? name : "");
        return AAX_SUCCESS;
    }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        record.propertyMapMade = true;
        mMaps.push_back(std::make_unique<RecordingPropertyMap>(record));
        return mMaps.back().get();
    }
    // The property map needs no handling here, since its entries went into the record as they were
    // added. A second call replaces the process function of the first.
    AAX_Result AddProcessProc_Native(AAX_CProcessProc process, AAX_IPropertyMap*) override
    {
        record.process = process;
        return AAX_SUCCESS;
    }
    ComponentRecord record;

private:
    // A field index may be used once per component. It later becomes the position in the context
    // table, where two fields with one index would overwrite each other's pointer.
    AAX_Result Add(FieldRecord field)
    {
        for (const FieldRecord& known : record.fields)
            if (known.index == field.index)
                return AAX_ERROR_INVALID_ARGUMENT;
        record.fields.push_back(std::move(field));
        return AAX_SUCCESS;
    }
    // The maps are owned here because the plug-in gets plain pointers. They live as long as the
    // component whose record they refer to.
    std::vector<std::unique_ptr<RecordingPropertyMap>> mMaps;
};

class RecordingEffect final : public AAX_IEffectDescriptor
{
public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        mComponents.push_back(std::make_unique<RecordingComponent>());
        return mComponents.back().get();
    }
    // Finds the component by address among those made here, so a pointer from elsewhere is refused
    // without being read. The record is copied at this moment: whatever the plug-in adds to the
    // component afterwards does not reach the effect.
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override
    {
        for (auto& known : mComponents)
            if (known.get() == component) {
                record.components.push_back(known->record);
                return AAX_SUCCESS;
            }
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    AAX_Result AddName(const char* name) override
    {
        record.names.emplace_back(name != nullptr ? name : "");
        return AAX_SUCCESS;
    }
    AAX_Result AddCategory(std::uint32_t category) override
    {
        record.categories.push_back(category);
        return AAX_SUCCESS;
    }
    // The two known ids each have their own function type, so the pointer is cast according to the
    // id. Any other id is refused and nothing is stored.
    AAX_Result AddProcPtr(void* proc, AAX_EProcPtrID id) override
    {
        if (id == kAAX_ProcPtrID_Create_EffectParameters)
            record.createParameters = reinterpret_cast<AAX_CreateEffectParametersProc>(proc);
        else if (id == kAAX_ProcPtrID_Create_EffectGUI)
            record.createGUI = reinterpret_cast<AAX_CreateEffectGUIProc>(proc);
        else
            return AAX_ERROR_INVALID_ARGUMENT;
        return AAX_SUCCESS;
    }
    EffectRecord record;

private:
    std::vector<std::unique_ptr<RecordingComponent>> mComponents;
};

// With giveDescriptors false, NewDescriptor returns null, which lets a caller see how the
// plug-in's registration copes with a host that gives it nothing to fill in.
class RecordingCollection final : public AAX_ICollection
{
public:
    explicit RecordingCollection(bool giveDescriptors) : mGive(giveDescriptors) {}
    AAX_IEffectDescriptor* NewDescriptor() override
    {
        if (!mGive)
            return nullptr;
        mEffects.push_back(std::make_unique<RecordingEffect>());
        return mEffects.back().get();
    }
    // Like AddComponent, this copies the effect's record as it stands now, so the effect has to be
    // fully described before it is added.
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override
    {
        for (auto& known : mEffects)
            if (known.get() == effect) {
                known->record.id = effectID != nullptr ? effectID : "";
                description.effects.push_back(known->record);
                return AAX_SUCCESS;
            }
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    AAX_Result SetManufacturerName(const char* name) override
    {
        description.manufacturer = name != nullptr ? name : "";
        return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char* name) override
    {
        description.packages.emplace_back(name != nullptr ? name : "");
        return AAX_SUCCESS;
    }
    AAX_Result SetPackageVersion(std::uint32_t version) override
    {
        description.packageVersion = version;
        return AAX_SUCCESS;
    }
    Description description;

private:
    bool mGive;
    std::vector<std::unique_ptr<RecordingEffect>> mEffects;
};

// Hands out the collection for that one interface id and refuses every other. It sits on the
// caller's stack and its reference counts are constant, so AddRef does not keep it alive and the
// module must not use it after the call returns.
class HostUnknown final : public IACFUnknown
{
public:
    explicit HostUnknown(AAX_ICollection* collection) : mCollection(collection) {}
    AAX_Result QueryInterface(const char* iid, void** object) override
    {
        if (object == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *object = iid != nullptr && mCollection != nullptr && std::strcmp(iid, kACF_IID_Collection) == 0 ? mCollection : nullptr;
        return *object != nullptr ? AAX_SUCCESS : AAX_ERROR_NOT_SUPPORTED;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }

private:
    AAX_ICollection* mCollection;
};

} // namespace

BridgeModule::~BridgeModule()
{
    // Shutdown is called if Register got as far as starting the module. The host object carries no
    // collection here, so each interface asked of it is refused.
    if (mStarted && mShutdown != nullptr) {
        HostUnknown host(nullptr);
        mShutdown(&host);
    }
    // The module stays loaded: a plug-in it hosted may have left threads of its own behind until
    // the process ends, as hosts keep plug-in modules loaded.
}

bool BridgeModule::Open(const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here, where the error text can be kept, and not in
    // the middle of a later call. RTLD_LOCAL keeps the module's symbols from being used to resolve
    // those of other libraries.
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* error = ::dlerror();
        mError = error != nullptr ? error : "dlopen failed";
        return false;
    }
    mStartup = reinterpret_cast<ACFStartupProc>(::dlsym(mHandle, "ACFStartup"));
    mShutdown = reinterpret_cast<ACFShutdownProc>(::dlsym(mHandle, "ACFShutdown"));
    mRegister = reinterpret_cast<ACFRegisterPluginProc>(::dlsym(mHandle, "ACFRegisterPlugin"));
    registerComponent = reinterpret_cast<ACFRegisterComponentProc>(::dlsym(mHandle, "ACFRegisterComponent"));
    getClassFactory = reinterpret_cast<ACFGetClassFactoryProc>(::dlsym(mHandle, "ACFGetClassFactory"));
    canUnloadNow = reinterpret_cast<ACFCanUnloadNowProc>(::dlsym(mHandle, "ACFCanUnloadNow"));
    getSDKVersion = reinterpret_cast<ACFGetSDKVersionProc>(::dlsym(mHandle, "ACFGetSDKVersion"));
    // All seven entry points are required, also the ones that the code here does not call itself,
    // so after a true result a caller can use any of them without a null check.
    if (mStartup == nullptr || mShutdown == nullptr || mRegister == nullptr || registerComponent == nullptr
        || getClassFactory == nullptr || canUnloadNow == nullptr || getSDKVersion == nullptr) {
        mError = "an entry point is missing in " + path;
        return false;
    }
    return true;
}

// Can be called repeatedly: the module is started once, and each call fills a collection of its
// own. The module's result code is stored in the description, so a failed registration still
// returns whatever was recorded up to then. Open must have succeeded first, as the entry points
// are called unchecked.
Description BridgeModule::Register(bool giveDescriptors)
{
    RecordingCollection collection(giveDescriptors);
    HostUnknown host(&collection);
    if (!mStarted) {
        mStartup(&host);
        mStarted = true;
    }
    std::int32_t count = 0;
    collection.description.result = mRegister(&host, &count);
    return collection.description;
}

// Reads the owner's state at the time of each call. Process moves the sample position after the
// plug-in has run, so during a block the position is that of the block's first frame.
class BridgeInstance::Transport final : public AAX_ITransport
{
public:
    explicit Transport(BridgeInstance& owner) : mOwner(owner) {}
    AAX_Result GetCurrentTempo(double* bpm) const override
    {
        *bpm = mOwner.mOptions.tempo;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const override
    {
        *numerator = 4;
        *denominator = 4;
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const override
    {
        // One quarter note is 960000 ticks. At 48000 Hz and a tempo of 120, sample 24000 is half a
        // second, which is one quarter and gives 960000. Rounding to the nearest tick keeps a
        // small floating-point error from landing one tick short.
        const double quarters = static_cast<double>(mOwner.mSamplePosition) / mOwner.mOptions.sampleRate
                                * mOwner.mOptions.tempo / 60.0;
        *ticks = static_cast<std::int64_t>(std::llround(quarters * 960000.0));
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentNativeSampleLocation(std::int64_t* sample) const override
    {
        *sample = mOwner.mSamplePosition;
        return AAX_SUCCESS;
    }
    AAX_Result IsTransportPlaying(bool* playing) const override
    {
        *playing = mOwner.mPlaying;
        return AAX_SUCCESS;
    }

private:
    BridgeInstance& mOwner;
};

// Carries packets both ways: mPackets is what the plug-in reads during a block, and mPosted is
// what it sends, kept until TakeOutputPackets collects it.
class BridgeInstance::MidiNode final : public AAX_IMIDINode
{
public:
    MidiNode(AAX_ITransport* transport, std::int32_t type) : mTransport(transport), type(type) { mPackets.reserve(4096); }
    AAX_CMidiStream* GetNodeBuffer() override
    {
        // The stream is a view onto mPackets and is refreshed at each call. Its pointer holds
        // until the packets next change, which happens at the start of the next Process.
        mStream.mBufferSize = static_cast<std::uint32_t>(mPackets.size());
        mStream.mBuffer = mPackets.empty() ? nullptr : mPackets.data();
        return &mStream;
    }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        if (packet == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        // Stores into memory reserved beforehand and never grows it, so posting from the process
        // function does not allocate. Packets that come when the reserve is full are dropped, and
        // the result is success all the same.
        if (mPosted.size() < mPosted.capacity())
            mPosted.push_back(*packet);
        return AAX_SUCCESS;
    }
    // The reserve is made in the initializer because the capacity is also the limit that
    // PostMIDIPacket checks. A vector without it would take no packet at all.
    std::vector<AAX_CMidiPacket> mPosted = [] {
        std::vector<AAX_CMidiPacket> packets;
        packets.reserve(4096);
        return packets;
    }();
    AAX_ITransport* GetTransport() override { return mTransport; }
    std::vector<AAX_CMidiPacket> mPackets;

private:
    AAX_ITransport* mTransport;
    AAX_CMidiStream mStream;

public:
    std::int32_t type;
};

BridgeInstance::BridgeInstance(const EffectRecord& effect, const Options& options) : mEffect(effect), mOptions(options) {}

std::unique_ptr<BridgeInstance> BridgeInstance::Create(const EffectRecord& effect, const Options& options,
                                                       std::string& error)
{
    // The first component is the one that runs, so it must have a process function. Later
    // components of the effect are not looked at.
    if (effect.createParameters == nullptr || effect.components.empty() || effect.components[0].process == nullptr) {
        error = "the effect has no data model or no native process function";
        return nullptr;
    }
    std::unique_ptr<BridgeInstance> instance(new BridgeInstance(effect, options));
    // When Build fails the half-built instance is destroyed here, so its destructor has to cope
    // with whichever parts were not made yet.
    if (!instance->Build(error))
        return nullptr;
    return instance;
}

bool BridgeInstance::Build(std::string& error)
{
    mParameters = mEffect.createParameters();
    if (mParameters == nullptr) {
        error = "the data-model factory made nothing";
        return false;
    }
    mSampleRateField = mOptions.sampleRate;
    // The plug-in gets this object as its controller before the context table is filled. It can
    // already ask for the sample rate and the stem formats, but a packet posted from inside
    // Initialize is refused by PostPacket.
    if (mParameters->Initialize(this) != AAX_SUCCESS) {
        error = "Initialize failed";
        return false;
    }
    if (mOptions.makeGUI && mEffect.createGUI != nullptr) {
        mGUI = mEffect.createGUI();
        if (mGUI != nullptr)
            mGUI->Initialize(mParameters);
    }
    // The table is sized by the highest index, since indexes may have gaps: fields 0, 1 and 4 give
    // five slots, and slots 2 and 3 stay null. A component without fields gives an empty table.
    const ComponentRecord& component = mEffect.components[0];
    AAX_CFieldIndex highest = -1;
    for (const FieldRecord& field : component.fields)
        highest = std::max(highest, field.index);
    mContext.assign(static_cast<std::size_t>(highest + 1), nullptr);
    const int mainOut = mOptions.outputStem == AAX_eStemFormat_Mono ? 1 : 2;
    const int inputs = mOptions.inputStem == AAX_eStemFormat_Mono ? 1 : 2;
    // A mono main output has one channel and any other format counts as two, and each auxiliary
    // stem adds a pair. Stereo with three stems makes 2 + 2 * 3 = 8 channels.
    const int outputs = mainOut + 2 * static_cast<int>(component.stems.size());
    const auto frames = static_cast<std::size_t>(mOptions.maxFrames);
    mInputs.assign(static_cast<std::size_t>(inputs), std::vector<float>(frames, 0.0f));
    mOutputs.assign(static_cast<std::size_t>(outputs), std::vector<float>(frames, 0.0f));
    mNullOutputs.assign(static_cast<std::size_t>(outputs), false);
    // The pointer lists have to be complete before the loop over the fields stores their data() in
    // the context. A later push_back could move them and leave the slots pointing at freed memory.
    for (auto& channel : mInputs)
        mInputPointers.push_back(channel.data());
    for (auto& channel : mOutputs)
        mOutputPointers.push_back(channel.data());
    mTransport = std::make_unique<Transport>(*this);
    mPrivateBlocks.reserve(component.fields.size());
    for (const FieldRecord& field : component.fields) {
        void*& slot = mContext[static_cast<std::size_t>(field.index)];
        if (field.kind == "audio-in") {
            slot = mInputPointers.data();
        } else if (field.kind == "audio-out") {
            slot = mOutputPointers.data();
        } else if (field.kind == "buffer-length") {
            slot = &mFramesField;
        } else if (field.kind == "sample-rate") {
            slot = &mSampleRateField;
        } else if (field.kind == "data-in") {
            // Every data-in port shares this one value, and PostPacket recognises such a port by
            // its slot holding this address.
            slot = &mBypassValue;
        } else if (field.kind == "private") {
            // At least one byte is allocated, so the slot is not null even for a field of size 0.
            // The 0xCD fill makes memory that the plug-in forgets to set stand out from zeros.
            // ResetFieldData gets the declared size, not the enlarged one.
            mPrivateBlocks.emplace_back(static_cast<std::size_t>(std::max<std::int64_t>(field.size, 1)), 0xCD);
            slot = mPrivateBlocks.back().data();
            mParameters->ResetFieldData(field.index, slot, static_cast<std::uint32_t>(field.size));
        } else if (field.kind == "midi") {
            mNodes.push_back(std::make_unique<MidiNode>(mTransport.get(), field.type));
            // Process and TakeOutputPackets use these two shortcuts. If a component declares
            // several nodes of one type, the last one wins. Nodes of other types get their slot in
            // the context but are not fed.
            if (field.type == AAX_eMIDINodeType_LocalInput)
                mInputNode = mNodes.back().get();
            if (field.type == AAX_eMIDINodeType_LocalOutput)
                mOutputNode = mNodes.back().get();
            slot = mNodes.back().get();
        }
    }
    // Comes last so that packets which the plug-in posts from here find their slot filled and are
    // in place for the first Process.
    mParameters->GenerateCoefficients();
    return true;
}

BridgeInstance::~BridgeInstance()
{
    // The GUI goes first because it was initialized with the data model and may still use it while
    // it closes. Each pointer can be null when Build stopped early or no GUI was wanted.
    if (mGUI != nullptr) {
        mGUI->Uninitialize();
        delete mGUI;
    }
    if (mParameters != nullptr) {
        mParameters->Uninitialize();
        delete mParameters;
    }
}

// Changes one entry of the pointer list that the context refers to, so the next Process sees it
// without rebuilding the table. The buffer itself is kept, and passing false puts it back. The
// channel must be below the number of outputs that Build made.
void BridgeInstance::SetOutputChannelNull(int channel, bool null)
{
    mOutputPointers[static_cast<std::size_t>(channel)] = null ? nullptr : mOutputs[static_cast<std::size_t>(channel)].data();
}

void BridgeInstance::Process(std::int32_t frames, const std::vector<MidiPacket>& midi)
{
    // The buffers hold maxFrames samples, so a longer request is cut: with a maximum of 512,
    // asking for 1000 processes 512 and moves the position by 512. A negative count becomes 0, and
    // the process function still runs.
    frames = std::clamp(frames, 0, mOptions.maxFrames);
    mFramesField = frames;
    // The posted value is copied once per block, so the plug-in sees one steady value for the
    // whole block even if a new packet arrives meanwhile.
    mBypassValue = mPostedBypass.load();
    if (mInputNode != nullptr) {
        // The packets of the last block are cleared even when none are passed in, or their notes
        // would play again.
        mInputNode->mPackets.clear();
        for (const MidiPacket& packet : midi) {
            AAX_CMidiPacket p;
            p.mTimestamp = packet.frame;
            p.mLength = packet.length;
            p.mIsImmediate = packet.immediate;
            std::memcpy(p.mData, packet.bytes, 3);
            mInputNode->mPackets.push_back(p);
        }
    }
    // The process function takes a range of context pointers, begin and end. This host runs one
    // instance at a time, so the range has a single entry.
    void* const contexts[1] = {mContext.data()};
    mEffect.components[0].process(contexts, contexts + 1);
    mSamplePosition += frames;
}

// One turn of the host's main thread: descriptors that are ready, then posted values,
// coefficients, timers and the GUI. Time is the sum of the elapsed values passed in and not a
// clock, so a caller decides exactly when timers come due.
void BridgeInstance::Idle(double elapsedMs)
{
    ServeFds(0);
    std::vector<std::pair<std::string, double>> posted;
    {
        std::lock_guard lock(mPostLock);
        // The list is swapped out and the lock released before the plug-in is called. An update
        // may post a new value from the same thread, which would otherwise wait on a lock that
        // thread already holds. Values posted during the loop are delivered at the next Idle.
        posted.swap(mPosted);
    }
    for (const auto& [id, value] : posted)
        mParameters->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Parameter);
    mParameters->GenerateCoefficients();
    mTimeMs += elapsedMs;
    // Walks by index because a timer's client may add or remove timers while it runs, which would
    // invalidate iterators.
    for (std::size_t i = 0; i < mTimers.size(); ++i) {
        Timer& timer = mTimers[i];
        if (timer.dueMs <= mTimeMs) {
            // The next due time is set before the call, as the reference may no longer be valid
            // after it. It counts from now, so missed periods are not made up: a 20 ms timer added
            // at 0 fires once in Idle(50) and is next due at 70.
            timer.dueMs = mTimeMs + timer.periodMs;
            timer.client->OnHostTimer();
        }
    }
    // The GUI is woken at most once per Idle and then not again for 50 ms of counted time.
    if (mGUI != nullptr && mGuiDueMs <= mTimeMs) {
        mGuiDueMs = mTimeMs + 50.0;
        mGUI->TimerWakeup();
    }
}

std::vector<unsigned char> BridgeInstance::SaveChunk(AAX_CTypeID id, AAX_Result& result)
{
    std::uint32_t size = 0;
    result = mParameters->GetChunkSize(id, &size);
    if (result != AAX_SUCCESS)
        return {};
    // Filled with a pattern: what the plug-in leaves unwritten shows.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(AAX_ChunkAllocationSize(size)), 0xAB);
    // Size and id are filled in before the plug-in is asked to write, so it can check how much
    // room it was given.
    auto* header = reinterpret_cast<AAX_SPlugInChunk*>(chunk.data());
    header->fSize = static_cast<std::int32_t>(size);
    header->fChunkID = id;
    result = mParameters->GetChunk(id, header);
    if (result != AAX_SUCCESS)
        return {};
    // The plug-in may write less than it announced. The chunk is cut to the header plus the size
    // it left in fSize, and a negative size counts as 0.
    chunk.resize(sizeof(AAX_SPlugInChunkHeader) + static_cast<std::size_t>(std::max(header->fSize, 0)));
    return chunk;
}

AAX_Result BridgeInstance::RestoreChunk(AAX_CTypeID id, const std::vector<unsigned char>& chunk)
{
    if (chunk.size() < sizeof(AAX_SPlugInChunkHeader))
        return AAX_ERROR_INVALID_ARGUMENT;
    // The plug-in works on a copy with one zero byte behind the data, so the caller's chunk stays
    // unchanged. The size in the header is passed on as it was saved and does not count the extra
    // byte.
    std::vector<unsigned char> copy(chunk);
    copy.push_back(0);
    return mParameters->SetChunk(id, reinterpret_cast<const AAX_SPlugInChunk*>(copy.data()));
}

// The size written into the header is a separate argument, so a caller can state one that differs
// from the real length, such as 100 with 10 bytes of data, and see how the plug-in handles it.
AAX_Result BridgeInstance::RestoreChunkData(AAX_CTypeID id, const std::vector<unsigned char>& data, std::int32_t sizeField)
{
    // Exactly the header and the data: a read past them is a read past the host's memory.
    auto* memory = static_cast<unsigned char*>(::operator new(sizeof(AAX_SPlugInChunkHeader) + std::max<std::size_t>(data.size(), 1)));
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory);
    new (chunk) AAX_SPlugInChunkHeader();
    chunk->fSize = sizeField;
    chunk->fChunkID = id;
    if (!data.empty())
        std::memcpy(memory + sizeof(AAX_SPlugInChunkHeader), data.data(), data.size());
    // The result is kept in a local so that the memory can be freed before returning. The chunk
    // exists just for the length of this call.
    const AAX_Result result = mParameters->SetChunk(id, chunk);
    ::operator delete(memory);
    return result;
}

std::vector<std::pair<std::string, double>> BridgeInstance::PostedValues()
{
    // Returns a copy of the whole log, so the caller can read it while other threads keep posting.
    // Idle empties the queue but not this log.
    std::lock_guard lock(mPostLock);
    return mPostedLog;
}

AAX_Result BridgeInstance::GetSampleRate(float* rate) const
{
    *rate = mOptions.sampleRate;
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::GetInputStemFormat(std::int32_t* format) const
{
    *format = mOptions.inputStem;
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::GetOutputStemFormat(std::int32_t* format) const
{
    *format = mOptions.outputStem;
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::SetSignalLatency(std::int32_t samples)
{
    mLatency.store(samples);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size)
{
    // The index is checked before the slot is looked at. The slot has to be a data-in port, and
    // the size has to be exactly that of the bypass value, because that many bytes are copied.
    if (field < 0 || static_cast<std::size_t>(field) >= mContext.size() || mContext[static_cast<std::size_t>(field)] != &mBypassValue
        || size != sizeof mBypassValue)
        return AAX_ERROR_INVALID_ARGUMENT;
    std::uint32_t value = 0;
    std::memcpy(&value, data, size);
    mPostedBypass.store(value);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::PostParameterValue(AAX_CParamID id, double normalized)
{
    if (id == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    std::lock_guard lock(mPostLock);
    // The id is copied into a string, so the plug-in's pointer need not outlive the call. The
    // value goes into the queue that Idle delivers and into the log that PostedValues returns.
    mPosted.emplace_back(id, normalized);
    mPostedLog.emplace_back(id, normalized);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::TouchParameter(AAX_CParamID)
{
    // One counter serves all parameters: touches add and releases subtract, so it is back at its
    // starting value once every touch has been matched by a release.
    mTouched.fetch_add(1);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::ReleaseParameter(AAX_CParamID)
{
    mTouched.fetch_sub(1);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::AddTimer(AAX_ITimerClient* client, std::uint32_t periodMs)
{
    if (client == nullptr || periodMs == 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    // First due one full period from the current counted time. A client added twice gets two
    // timers, and RemoveTimer drops both at once.
    mTimers.push_back({client, static_cast<double>(periodMs), mTimeMs + periodMs});
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::RemoveTimer(AAX_ITimerClient* client)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [client](const Timer& t) { return t.client == client; }),
                  mTimers.end());
    return AAX_SUCCESS;
}

std::vector<AAX_CMidiPacket> BridgeInstance::TakeOutputPackets()
{
    if (mOutputNode == nullptr)
        return {};
    // The packets are copied out and the vector is cleared, which keeps its reserved memory.
    // Moving or swapping the vector away would take the reserve with it, and PostMIDIPacket would
    // then drop every packet.
    std::vector<AAX_CMidiPacket> packets(mOutputNode->mPosted.begin(), mOutputNode->mPosted.end());
    mOutputNode->mPosted.clear();
    return packets;
}

AAX_Result BridgeInstance::AddFdClient(AAX_IFdClient* client, int fd)
{
    if (client == nullptr || fd < 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    mFdClients.emplace_back(client, fd);
    return AAX_SUCCESS;
}

AAX_Result BridgeInstance::RemoveFdClient(AAX_IFdClient* client)
{
    mFdClients.erase(std::remove_if(mFdClients.begin(), mFdClients.end(),
                                    [client](const std::pair<AAX_IFdClient*, int>& entry) { return entry.first == client; }),
                     mFdClients.end());
    return AAX_SUCCESS;
}

void BridgeInstance::ServeFds(int timeoutMs)
{
    // With nothing to watch, a positive timeout still waits its full time, so a caller that loops
    // over this does not spin.
    if (mFdClients.empty()) {
        if (timeoutMs > 0)
            ::poll(nullptr, 0, timeoutMs);
        return;
    }
    std::vector<pollfd> fds;
    // Iterates over a copy, since handlers may change the live list. Entry i of the copy belongs
    // to entry i of fds, and that match has to hold until the loop ends.
    const auto watched = mFdClients;
    for (const auto& [client, fd] : watched)
        fds.push_back(pollfd{fd, POLLIN, 0});
    // Zero means that the time ran out and a negative value that poll failed. In both cases no
    // handler is called.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // A hang-up or an error counts as readable too, so the client gets called and can find out
        // about the closed descriptor by reading it.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // A handler may have removed itself or another one meanwhile.
        const auto still = std::find(mFdClients.begin(), mFdClients.end(), watched[i]);
        if (still != mFdClients.end())
            watched[i].first->OnFdReadable(watched[i].second);
    }
}

} // namespace Zeph::BridgeHost
