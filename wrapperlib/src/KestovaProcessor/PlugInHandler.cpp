/*
 * Takes an engine from creation to deletion: the constructor gets it from the factory, Init fills
 * the parameter tables, the info record and the feedback buffers, SetUpProcessing settles the
 * block size, and Terminate ends the initialised state. mInitialised gates processing, parameter
 * and memory calls, so before a successful Init they fail or answer 0. The version kept in mInfo,
 * which can be lower than the engine's own, decides whether a block goes straight to the engine or
 * through the Rebufferizer. MultiPlugInHandler puts a second engine behind the same index range,
 * split at mIdOffset. Exceptions caught while processing are only counted there;
 * ReportDroppedEvents logs them later.
 */
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/EngineFloatMode.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace Kestova::WrapperLib {

using namespace Processor;

namespace {

// Number of leading info fields taken per interface version. Three covers the parameter, output
// and input counts; six adds feedbacks, block size and version; seven adds the side-chain inputs;
// eight adds mNoOutputMidi. With three fields mVersion stays 0, which makes ProcessWith call the
// engine directly.
constexpr std::int32_t kInfoFieldsV1 = 3;
constexpr std::int32_t kInfoFieldsV3 = 6;
constexpr std::int32_t kInfoFieldsV4 = 7;
constexpr std::int32_t kInfoFieldsV5 = 8;

// Copies the first `fields` fields of an engine's info record; the rest of `to` reads 0.
void copyInfoFields(ProcessorInfo& to, const ProcessorInfo& from, std::int32_t fields)
{
    to = ProcessorInfo{};
    // Both arrays must list the same fields in the same order, because a count alone selects what
    // is copied. Taking the addresses reads nothing; only the first `fields` entries are
    // dereferenced, so a field beyond the engine's version is not read.
    const std::int32_t* source[] = {&from.mParameterNumber, &from.mOutputsNb, &from.mInputsNb,
                                    &from.mFeedbacksNb,     &from.mBlockSize, &from.mVersion,
                                    &from.mSideChainInputsNb};
    std::int32_t* target[] = {&to.mParameterNumber, &to.mOutputsNb, &to.mInputsNb,          &to.mFeedbacksNb,
                              &to.mBlockSize,       &to.mVersion,   &to.mSideChainInputsNb};
    for (std::int32_t i = 0; i < fields && i < kInfoFieldsV4; ++i)
        *target[i] = *source[i];
    if (fields >= kInfoFieldsV5)
        to.mNoOutputMidi = from.mNoOutputMidi;
}

// One empty table set shared by the handlers, made on first use; C++ makes the initialisation of a
// local static thread-safe. The constructor and Terminate point mTables at it, so accessors can
// dereference mTables without a null test while no engine is initialised.
const std::shared_ptr<const EngineParamTables>& EmptyTables()
{
    static const auto empty = std::make_shared<const EngineParamTables>();
    return empty;
}

} // namespace

// The handler owns the engine made here and deletes it in the destructor. Without a factory
// mProcessor stays null, and Init then returns false.
PlugInHandler::PlugInHandler(std::string name, IProcessorFactory* factory)
    : mName(std::move(name)), mTables(EmptyTables())
{
    if (factory != nullptr) {
        ScopedEngineFloatMode floatMode;
        mProcessor = factory->CreateProcessor();
    }
}

// Virtual calls in a destructor stop at this class, so the Terminate below is PlugInHandler's even
// when the object was a MultiPlugInHandler. An owner that needs the override to run calls
// Terminate before deleting the handler.
PlugInHandler::~PlugInHandler()
{
    if (mInitialised) {
        Terminate();
        CLog::LogMessage("process", LOG_INFO, "Dtor (call terminate) for plugins ", mName, "...");
    }
    // The pointers go before the buffers they point into, and the Rebufferizer is terminated while
    // the engine still exists.
    mFeedbackPointers.clear();
    mFeedbackBuffers.clear();
    mRebufferizer.Terminate();
    mTables.reset();
    // Deleting the engine runs engine code too, so it needs the float mode like the other engine
    // calls.
    ScopedEngineFloatMode floatMode;
    delete mProcessor;
    mProcessor = nullptr;
}

void PlugInHandler::Log(const char* text, std::int32_t type)
{
    const std::int32_t level = type == 1 ? LOG_WARNING : type == 2 ? LOG_ERROR : LOG_NOTICE;
    CLog::LogMessage("external", level, text != nullptr ? text : "");
}

void PlugInHandler::DumpData(const void* data, std::uint64_t size)
{
    const std::time_t now = std::time(nullptr);
    char stamp[64] = {}; // ctime's form: "Thu Dec 17 04:17:37 2026\n", whatever the locale
    // The reentrant form writes into the local buffer; plain ctime shares one static buffer
    // between threads, and this callback can run on any of them. If it fails, the plain number of
    // seconds serves as the name.
    if (ctime_r(&now, stamp) == nullptr)
        std::snprintf(stamp, sizeof(stamp), "%lld", static_cast<long long>(now));
    std::string fileName;
    // Spaces and the newline are dropped, the colons stay. The name has no folder, so the file
    // lands in the process's current folder. The stamp changes once a second and "wb" truncates,
    // so a later dump within the same second replaces the earlier one.
    for (const char* c = stamp; *c != '\0'; ++c) {
        if (*c != ' ' && *c != '\n')
            fileName += *c;
    }
    fileName += ".dumplog";
    CLog::LogMessage("external", LOG_NOTICE, "Dump data in file ", fileName);

    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        CLog::LogMessage("external", LOG_ERROR, "File failed to open", fileName);
        return;
    }
    // With null data or size 0 an empty file remains, since fopen has already created it.
    if (size > 0 && data != nullptr)
        std::fwrite(data, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
}

void PlugInHandler::ResetBuffers()
{
    mRebufferizer.Reset();
}

void PlugInHandler::ClearPendingOutput()
{
    mRebufferizer.ClearOutput();
}

std::int32_t PlugInHandler::GetIProcessorVersion(IProcessor* processor)
{
    if (processor == nullptr)
        return 0;
    // The interface decides before the record does: an engine without IProcessor_V2 counts as
    // version 1 and its mVersion field is not read.
    if (dynamic_cast<IProcessor_V2*>(processor) == nullptr)
        return 1;
    const ProcessorInfo* info = processor->GetInfo();
    return info != nullptr ? info->mVersion : 1;
}

bool PlugInHandler::Init(bool legacyInfo)
{
    if (mProcessor == nullptr) {
        CLog::LogMessage("process", LOG_ERROR, "Processor has not been initialized");
        return false;
    }
    return InitProcessor(mProcessor, mRebufferizer, legacyInfo, true);
}

// Shared by both engines of a MultiPlugInHandler. The engine's own Init comes first, because its
// info and parameter list are read only after it; mInitialised is set last, after each step that
// can fail.
bool PlugInHandler::InitProcessor(IProcessor* processor, Rebufferizer& rebufferizer, bool legacyInfo,
                                  bool clearTables)
{
    ScopedEngineFloatMode floatMode;
    if (!processor->Init(this, &rebufferizer)) {
        CLog::LogMessage("process", LOG_ERROR, "Processor init failed");
        return false;
    }
    // The first engine has no base table and offset 0. For the second, the size of the table built
    // so far becomes the offset: with 120 entries there, the second engine's parameter 5 is
    // addressed as 125.
    const EngineParamTables* base = clearTables ? nullptr : mTables.get();
    mIdOffset = base != nullptr ? static_cast<std::int32_t>(base->infos.size()) : 0;

    const ProcessorInfo* engineInfo = processor->GetInfo();
    const std::int32_t parameterCount = engineInfo != nullptr ? engineInfo->mParameterNumber : 0;
    auto tables = EngineParamTableCache::Acquire(*processor, parameterCount, mIdOffset, base);
    // mTables is replaced only after a table came back, so a failure here keeps the former one and
    // mTables stays non-null.
    if (tables == nullptr)
        return false;
    mTables = std::move(tables);
    // An engine without parameters is logged but still initialised.
    if (parameterCount == 0) {
        KLOG_WHEN_ENABLED("internal", LOG_ERROR, "assert fail  => inProcessor.GetInfo().mParameterNumber != 0",
                          "\nat file : ", LogForms::SourceFileName(__FILE__), " +", __LINE__,
                          "\nERROR : inProcessor.GetInfo().mParameterNumber empty ! ",
                          LogForms::QualifiedFunctionName(__PRETTY_FUNCTION__));
    }

    // legacyInfo forces the three-field record whatever the engine reports. Otherwise version 2 or
    // 3 gives six fields, 4 gives seven, and 5 or more gives eight. A version 1 engine gets three,
    // so its mInfo.mVersion reads 0, not 1.
    const std::int32_t version = GetIProcessorVersion(processor);
    std::int32_t fields = kInfoFieldsV1;
    if (!legacyInfo) {
        if (version >= 5)
            fields = kInfoFieldsV5;
        else if (version == 4)
            fields = kInfoFieldsV4;
        else if (version >= 2)
            fields = kInfoFieldsV3;
    }
    if (engineInfo != nullptr)
        copyInfoFields(mInfo, *engineInfo, fields);
    else
        mInfo = ProcessorInfo{};

    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    const auto streams = static_cast<std::size_t>(mInfo.mFeedbacksNb > 0 ? mInfo.mFeedbacksNb : 0);
    mFeedbackBuffers.resize(streams);
    for (auto& buffer : mFeedbackBuffers)
        buffer.resize(kFeedbackBufferFrames, 0.0f);
    // The pointer list is rebuilt once the buffers have their final size, because a resize can
    // move their storage. With mFeedbacksNb 2, GetFeedbackBuffers gives an array of two pointers
    // to 4096 frames each.
    mFeedbackPointers.clear();
    for (auto& buffer : mFeedbackBuffers)
        mFeedbackPointers.push_back(buffer.data());

    (processor == mProcessor ? mMemoryEngine : mSecondMemoryEngine) = dynamic_cast<IProcessor_V6*>(processor);

    // This tests the version copied into mInfo, not the engine's own: under legacyInfo it is 0,
    // and the Rebufferizer is left uninitialised.
    if (mInfo.mVersion >= 2 && !rebufferizer.Init(mInfo)) {
        CLog::LogMessage("process", LOG_ERROR, "Rebufferizer init failed");
        return false;
    }
    mInitialised = true;
    return true;
}

bool PlugInHandler::Process(KestovaProcessData* data)
{
    return ProcessWith(mProcessor, mRebufferizer, data);
}

bool PlugInHandler::ProcessWith(IProcessor* processor, Rebufferizer& rebufferizer, KestovaProcessData* data)
{
    if (!mInitialised || processor == nullptr || data == nullptr)
        return false;
    try {
        // The re-blocker sets the engine's float mode itself.
        if (mInfo.mVersion <= 2) {
            const ScopedEngineFloatMode floatMode;
            return processor->Process(data);
        }
        if (mInfo.mVersion == 3)
            return rebufferizer.ProcessV3(*data, processor);
        return rebufferizer.ProcessV4(*data, processor);
    } catch (...) {
        // An engine exception must not travel on into the host's processing thread, so the block
        // just fails and the counter goes up. Logging could lock or allocate here, so it is left
        // to ReportDroppedEvents. Relaxed order is enough because the counter publishes no other
        // data.
        mDirectExceptions.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
}

// A plain handler has no second engine to run; MultiPlugInHandler overrides this.
bool PlugInHandler::ProcessSecondary(KestovaProcessData*)
{
    return false;
}

bool PlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (!mInitialised || mProcessor == nullptr || sampleRate == nullptr) {
        CLog::LogMessage("init", LOG_ERROR, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    ScopedEngineFloatMode floatMode;
    if (mInfo.mVersion >= 2) {
        auto* engine = dynamic_cast<IProcessor_V2*>(mProcessor);
        if (engine == nullptr)
            return false;
        // The block size depends on the sample rate, so it is asked for again at each set-up. From
        // version 4 on it also goes into mInfo and the engine's record; for versions 2 and 3 only
        // the Rebufferizer receives it.
        const std::int32_t blockSize = engine->GetBlockSizeForSampleRate(*sampleRate);
        if (mInfo.mVersion >= 4) {
            mInfo.mBlockSize = blockSize;
            // The engine reads its block size from its own record of its version.
            if (auto* v5 = dynamic_cast<IProcessor_V5*>(mProcessor); v5 != nullptr && mInfo.mVersion >= 5) {
                v5->mInfoV5 = mInfo;
            } else if (auto* v4 = dynamic_cast<IProcessor_V4*>(mProcessor); v4 != nullptr) {
                // These are the seven fields that kInfoFieldsV4 stands for. An engine that reports
                // version 5 or more but has no IProcessor_V5 also ends up here.
                v4->mInfoV4.mParameterNumber = mInfo.mParameterNumber;
                v4->mInfoV4.mOutputsNb = mInfo.mOutputsNb;
                v4->mInfoV4.mInputsNb = mInfo.mInputsNb;
                v4->mInfoV4.mFeedbacksNb = mInfo.mFeedbacksNb;
                v4->mInfoV4.mBlockSize = mInfo.mBlockSize;
                v4->mInfoV4.mVersion = mInfo.mVersion;
                v4->mInfoV4.mSideChainInputsNb = mInfo.mSideChainInputsNb;
            }
        }
        if (!mRebufferizer.SetBlockSize(blockSize))
            return false;
        CLog::LogMessage("process", LOG_NOTICE, "Changed rebufferized buffer size to ", blockSize, " samples");
    }
    CLog::LogMessage("process", LOG_NOTICE, "SetUpProcessing to audio engine, samplerate=", *sampleRate);
    // Called last, so that the engine finds the new block size in its record and the Rebufferizer
    // already uses it.
    return mProcessor->SetUpProcessing(sampleRate);
}

bool PlugInHandler::Terminate()
{
    if (!mInitialised) {
        CLog::LogMessage("process", LOG_ERROR, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // A Rebufferizer failure is only logged, so that the engine still gets its own Terminate.
    if (mInfo.mVersion >= 2 && !mRebufferizer.Terminate())
        CLog::LogMessage("process", LOG_ERROR, "Rebufferizer Terminate failed");
    ScopedEngineFloatMode floatMode;
    // If the engine refuses, mInitialised and the tables stay as they are, so Terminate can be
    // tried again, as the destructor does.
    if (mProcessor == nullptr || !mProcessor->Terminate())
        return false;
    mTables = EmptyTables();
    mInitialised = false;
    return true;
}

bool PlugInHandler::SetParameter(std::int32_t index, float value)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mProcessor->SetParameter(static_cast<std::uint32_t>(index), value);
}

bool PlugInHandler::GetParameter(std::int32_t index, float* value)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mProcessor->GetParameter(static_cast<std::uint32_t>(index), value);
}

bool PlugInHandler::SetParameterData(std::int32_t index, const void* data, const std::uint32_t* size)
{
    // size is dereferenced in this call, so null is refused before the engine is reached.
    if (!mInitialised || mProcessor == nullptr || size == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mProcessor->SetParameterData(static_cast<std::uint32_t>(index), data, *size);
}

bool PlugInHandler::GetParameterData(std::int32_t index, void* buffer, std::uint32_t* size)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mProcessor->GetParameterData(static_cast<std::uint32_t>(index), buffer, size);
}

std::int32_t PlugInHandler::PrepareMemory()
{
    // mMemoryEngine is the cast result InitProcessor stored. Terminate does not clear it, so
    // mInitialised has to be tested as well.
    if (!mInitialised || mMemoryEngine == nullptr)
        return 0;
    ScopedEngineFloatMode floatMode;
    return mMemoryEngine->PrepareMemory();
}

std::int32_t PlugInHandler::PrepareForParameter(std::int32_t index, float value)
{
    if (!mInitialised || mMemoryEngine == nullptr || index < 0)
        return 0;
    ScopedEngineFloatMode floatMode;
    return mMemoryEngine->PrepareForParameter(static_cast<std::uint32_t>(index), value);
}

bool PlugInHandler::IsMemoryWanted()
{
    return mInitialised && mMemoryEngine != nullptr && mMemoryEngine->IsMemoryWanted();
}

const ProcessorInfo* PlugInHandler::GetInfo() const
{
    return &mInfo;
}

// The counters are read, not reset; mReported holds the totals of the previous call and only the
// difference is logged. With 12 dropped MIDI events at the last report and 15 now, the log says 3.
bool PlugInHandler::ReportDroppedEvents()
{
    Rebufferizer::Drops now = mRebufferizer.GetDrops();
    if (mSecondRebufferizer != nullptr) {
        const Rebufferizer::Drops second = mSecondRebufferizer->GetDrops();
        now.parameterPackets += second.parameterPackets;
        now.midiEvents += second.midiEvents;
        now.outputMidiEvents += second.outputMidiEvents;
        now.engineExceptions += second.engineExceptions;
    }
    now.engineExceptions += mDirectExceptions.load(std::memory_order_relaxed);
    const Rebufferizer::Drops delta{now.parameterPackets - mReported.parameterPackets,
                                    now.midiEvents - mReported.midiEvents,
                                    now.outputMidiEvents - mReported.outputMidiEvents,
                                    now.engineExceptions - mReported.engineExceptions};
    // Stores the same snapshot the difference was taken from. Reading the counters again here
    // would lose what was added in between.
    mReported = now;
    bool reported = false;
    if (delta.parameterPackets + delta.midiEvents + delta.outputMidiEvents > 0) {
        CLog::LogMessage("process", LOG_WARNING, "Rebufferizer of ", mName, " dropped ", delta.parameterPackets,
                         " parameter changes, ", delta.midiEvents, " MIDI events and ", delta.outputMidiEvents,
                         " output MIDI events (lists full)");
        reported = true;
    }
    if (delta.engineExceptions > 0) {
        CLog::LogMessage("process", LOG_ERROR, "Engine ", mName, " threw ", delta.engineExceptions,
                         " exceptions while processing");
        reported = true;
    }
    return reported;
}

// ---- MultiPlugInHandler ------------------------------------------------------------------------

MultiPlugInHandler::MultiPlugInHandler(std::string name, IProcessorFactory* factory,
                                       IProcessorFactory* preProcessorFactory)
    : PlugInHandler(std::move(name), factory)
{
    if (preProcessorFactory != nullptr) {
        ScopedEngineFloatMode floatMode;
        mSecondProcessor = preProcessorFactory->CreateProcessor();
    }
    // The base keeps only this address. The member is destroyed before the base part of the
    // object, so the base destructor must not use it.
    AlsoReportDropsOf(&mSecondRebufferizer);
}

MultiPlugInHandler::~MultiPlugInHandler()
{
    mSecondRebufferizer.Terminate();
    ScopedEngineFloatMode floatMode;
    delete mSecondProcessor;
    mSecondProcessor = nullptr;
}

void MultiPlugInHandler::ResetBuffers()
{
    mRebufferizer.Reset();
    mSecondRebufferizer.Reset();
}

void MultiPlugInHandler::ClearPendingOutput()
{
    mRebufferizer.ClearOutput();
    mSecondRebufferizer.ClearOutput();
}

bool MultiPlugInHandler::Init(bool legacyInfo)
{
    if (!PlugInHandler::Init(legacyInfo))
        return false;
    if (mSecondProcessor == nullptr) {
        CLog::LogMessage("process", LOG_ERROR, "Processor has not been initialized");
        return false;
    }
    // Must follow the first engine's Init: passing false keeps that engine's table as the base
    // from which the second engine's parameters are numbered.
    return InitProcessor(mSecondProcessor, mSecondRebufferizer, legacyInfo, false);
}

bool MultiPlugInHandler::Process(KestovaProcessData* data)
{
    return PlugInHandler::Process(data);
}

bool MultiPlugInHandler::ProcessSecondary(KestovaProcessData* data)
{
    if (!mInitialised || mSecondProcessor == nullptr || data == nullptr)
        return false;
    // Indices arrive in the combined numbering and are rewritten in place to the second engine's
    // own. The caller's packets stay changed afterwards, so passing the same packets in again
    // would subtract the offset twice.
    if (data->mParameterChanges != nullptr) {
        for (std::uint32_t i = 0; i < data->mParameterChangesNb; ++i)
            data->mParameterChanges[i].mIndex -= static_cast<std::uint32_t>(mIdOffset);
    }
    ScopedEngineFloatMode floatMode;
    return mSecondRebufferizer.ProcessV4(*data, mSecondProcessor);
}

bool MultiPlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (mSecondProcessor == nullptr || sampleRate == nullptr)
        return false;
    bool secondSetUp = false;
    {
        ScopedEngineFloatMode floatMode;
        secondSetUp = mSecondProcessor->SetUpProcessing(sampleRate);
    }
    const bool baseSetUp = PlugInHandler::SetUpProcessing(sampleRate);
    // Has to come after the base call, which refreshes mInfo.mBlockSize from version 4 on; before
    // it, the second Rebufferizer would get the block size of the previous sample rate. A failure
    // in one of the three steps does not skip the others.
    const bool blockSizeSet = mSecondRebufferizer.SetBlockSize(mInfo.mBlockSize);
    return secondSetUp && baseSetUp && blockSizeSet;
}

// The second engine's result does not hold back the first one's Terminate; both are attempted, and
// true means both succeeded.
bool MultiPlugInHandler::Terminate()
{
    mSecondRebufferizer.Terminate();
    bool secondTerminated = false;
    if (mSecondProcessor != nullptr) {
        ScopedEngineFloatMode floatMode;
        secondTerminated = mSecondProcessor->Terminate();
    }
    const bool baseTerminated = PlugInHandler::Terminate();
    return secondTerminated && baseTerminated;
}

bool MultiPlugInHandler::SetParameter(std::int32_t index, float value)
{
    // With mIdOffset 120, index 119 goes to the first engine and index 125 reaches the second as
    // 5. Before Init the offset is 0, so index 0 takes the second path and is refused there by
    // mInitialised.
    if (index < mIdOffset)
        return PlugInHandler::SetParameter(index, value);
    if (!mInitialised || mSecondProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mSecondProcessor->SetParameter(static_cast<std::uint32_t>(index - mIdOffset), value);
}

std::int32_t MultiPlugInHandler::PrepareMemory()
{
    // Adds up both engines; one without the memory extension contributes 0.
    std::int32_t made = PlugInHandler::PrepareMemory();
    if (mInitialised && mSecondMemoryEngine != nullptr) {
        ScopedEngineFloatMode floatMode;
        made += mSecondMemoryEngine->PrepareMemory();
    }
    return made;
}

std::int32_t MultiPlugInHandler::PrepareForParameter(std::int32_t index, float value)
{
    if (index < mIdOffset)
        return PlugInHandler::PrepareForParameter(index, value);
    if (!mInitialised || mSecondMemoryEngine == nullptr)
        return 0;
    ScopedEngineFloatMode floatMode;
    return mSecondMemoryEngine->PrepareForParameter(static_cast<std::uint32_t>(index - mIdOffset), value);
}

bool MultiPlugInHandler::IsMemoryWanted()
{
    return PlugInHandler::IsMemoryWanted()
           || (mInitialised && mSecondMemoryEngine != nullptr && mSecondMemoryEngine->IsMemoryWanted());
}

bool MultiPlugInHandler::GetParameter(std::int32_t index, float* value)
{
    if (index < mIdOffset)
        return PlugInHandler::GetParameter(index, value);
    if (!mInitialised || mSecondProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mSecondProcessor->GetParameter(static_cast<std::uint32_t>(index - mIdOffset), value);
}

bool MultiPlugInHandler::SetParameterData(std::int32_t index, const void* data, const std::uint32_t* size)
{
    if (index < mIdOffset)
        return PlugInHandler::SetParameterData(index, data, size);
    if (!mInitialised || mSecondProcessor == nullptr || size == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    return mSecondProcessor->SetParameterData(static_cast<std::uint32_t>(index - mIdOffset), data, *size);
}

bool MultiPlugInHandler::GetParameterData(std::int32_t index, void* buffer, std::uint32_t* size)
{
    if (index < mIdOffset)
        return PlugInHandler::GetParameterData(index, buffer, size);
    if (!mInitialised || mSecondProcessor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    // The engine gets the size pointer itself, because it reads the buffer's capacity from it and
    // writes back the size it needs.
    return mSecondProcessor->GetParameterData(static_cast<std::uint32_t>(index - mIdOffset), buffer, size);
}

} // namespace Kestova::WrapperLib
