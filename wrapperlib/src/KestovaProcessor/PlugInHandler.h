#pragma once

// One engine slot's owner of an engine processor: initialises it, numbers its parameters, sets
// it up for a sample rate and drives it, directly or through a re-blocker depending on the
// engine's interface version. It is also the engine's callback (log lines and data dumps).
//
// Every call into the engine runs under ScopedEngineFloatMode (denormals flushed, the caller's
// floating-point state restored afterwards).
//
// Threads: construction, Init, SetUpProcessing, Terminate, ResetBuffers and destruction run on
// the controller's thread while the slot is not processed; Process, ProcessSecondary and the
// parameter operations on the thread that processes the slot, without allocating or locking;
// Log and DumpData on whatever thread the engine calls them from; ReportDroppedEvents on the
// controller's thread at any time.

#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/KestovaProcessor/EngineParamTables.h"
#include "wrapperlib/src/KestovaProcessor/ParamInfoTable.h"
#include "wrapperlib/src/KestovaProcessor/Rebufferizer.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kestova::WrapperLib {

struct ParamDescriptor;

class PlugInHandler : public Processor::IProcessorHandler
{
public:
    static constexpr std::int32_t kFeedbackBufferFrames = 4096;

    // Creates the processor with the factory (none without a factory).
    PlugInHandler(std::string name, Processor::IProcessorFactory* factory);
    ~PlugInHandler() override;
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    void Log(const char* text, std::int32_t type) override;
    void DumpData(const void* data, std::uint64_t size) override;

    virtual void ResetBuffers();
    // A patch change: the engine output not yet handed to the host is dropped; the engine-block
    // grid stays where the host's frames put it.
    virtual void ClearPendingOutput();
    virtual bool Init(bool legacyInfo);
    virtual bool Process(Processor::KestovaProcessData* data);
    virtual bool ProcessSecondary(Processor::KestovaProcessData* data);
    virtual bool SetUpProcessing(const float* sampleRate);
    virtual bool Terminate();
    virtual bool SetParameter(std::int32_t index, float value);
    virtual bool GetParameter(std::int32_t index, float* value);
    virtual bool SetParameterData(std::int32_t index, const void* data, const std::uint32_t* size);
    virtual bool GetParameterData(std::int32_t index, void* buffer, std::uint32_t* size);
    virtual const Processor::ProcessorInfo* GetInfo() const;
    // Controller's thread (any thread but the one processing the slot, also while it processes):
    // the memory the engine's processing asked for is made and what it gave up is released
    // (IProcessor_V6); nothing for an engine without the extension. Answers how many pieces the
    // engine handed over.
    virtual std::int32_t PrepareMemory();
    // The thread that processes the slot, after a block: whether PrepareMemory has work (an
    // effect selected in the block asked for its memory). Never locks or allocates.
    virtual bool IsMemoryWanted();
    // Controller's thread, before a write of engine value `value` to engine parameter `index`
    // goes to the processing thread: what the value needs is made now (IProcessor_V6).
    virtual std::int32_t PrepareForParameter(std::int32_t index, float value);
    // Controller's thread, while the slot is not processed: who the re-blockers tell when an
    // engine block's changes want memory (null: nobody).
    virtual void SetMemoryHook(Rebufferizer::MemoryHook* hook) { mRebufferizer.SetMemoryHook(hook); }
    // Processing thread, before Process: where the host block lies in the song (Rebufferizer).
    virtual void SetSongPosition(const Rebufferizer::SongPosition& position) { mRebufferizer.SetSongPosition(position); }

    // Conversions between the controller's normalised value and the engine's scale, for the
    // descriptor's bound engine parameter; pure, any thread. A failed conversion sends nothing.
    bool CreateParameterPacket(const ParamDescriptor& desc, float value, Processor::ParameterPacket& packet) const;
    bool ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value, const ParamRecord& info,
                                     float& engineValue) const;
    float ScaleIProcessorValueToParam(const ParamDescriptor& desc, float engineValue) const;

    // 0 without a processor, 1 when it does not implement version 2, else its info's version.
    static std::int32_t GetIProcessorVersion(Processor::IProcessor* processor);

    // Logs, on "process" as a warning, what the re-blockers dropped and how many engine calls
    // threw since the last report. True when there was something to report.
    bool ReportDroppedEvents();

    const std::string& GetName() const { return mName; }
    bool IsInitialised() const { return mInitialised; }
    std::int32_t GetIdOffset() const { return mIdOffset; }
    Processor::IProcessor* GetProcessor() const { return mProcessor; }
    const ParamInfoTable& GetParamInfos() const { return mTables->infos; }
    const NameIndex& GetParamIndexByName() const { return mTables->indexByName; }
    // The tables themselves: engines of one class that report the same list share one copy.
    const std::shared_ptr<const EngineParamTables>& GetParamTables() const { return mTables; }
    float* const* GetFeedbackBuffers() { return mFeedbackPointers.data(); }
    Rebufferizer& GetRebufferizer() { return mRebufferizer; }

protected:
    bool InitProcessor(Processor::IProcessor* processor, Rebufferizer& rebufferizer, bool legacyInfo,
                       bool clearTables);
    bool ProcessWith(Processor::IProcessor* processor, Rebufferizer& rebufferizer, Processor::KestovaProcessData* data);
    // Adds a second re-blocker to the drop reports.
    void AlsoReportDropsOf(const Rebufferizer* rebufferizer) { mSecondRebufferizer = rebufferizer; }

    Processor::IProcessor* mProcessor = nullptr;
    // The processors' memory extension, found once at Init (null without it).
    Processor::IProcessor_V6* mMemoryEngine = nullptr;
    Processor::IProcessor_V6* mSecondMemoryEngine = nullptr;
    std::string mName;
    // Never null; read only (shared with other handlers).
    std::shared_ptr<const EngineParamTables> mTables;
    bool mInitialised = false;
    Processor::ProcessorInfo mInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::vector<float>> mFeedbackBuffers;
    std::vector<float*> mFeedbackPointers;
    std::int32_t mIdOffset = 0;

private:
    const Rebufferizer* mSecondRebufferizer = nullptr;
    std::atomic<std::uint64_t> mDirectExceptions{0}; // engine exceptions outside the re-blocker
    Rebufferizer::Drops mReported;
};

// A handler that drives a second processor from the pre-processor factory. Engine indices below
// the id offset belong to the first processor, the others (minus the offset) to the second.
class MultiPlugInHandler : public PlugInHandler
{
public:
    MultiPlugInHandler(std::string name, Processor::IProcessorFactory* factory,
                       Processor::IProcessorFactory* preProcessorFactory);
    ~MultiPlugInHandler() override;

    void ResetBuffers() override;
    void ClearPendingOutput() override;
    bool Init(bool legacyInfo) override;
    bool Process(Processor::KestovaProcessData* data) override;
    bool ProcessSecondary(Processor::KestovaProcessData* data) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool Terminate() override;
    bool SetParameter(std::int32_t index, float value) override;
    bool GetParameter(std::int32_t index, float* value) override;
    bool SetParameterData(std::int32_t index, const void* data, const std::uint32_t* size) override;
    bool GetParameterData(std::int32_t index, void* buffer, std::uint32_t* size) override;
    std::int32_t PrepareMemory() override;
    bool IsMemoryWanted() override;
    std::int32_t PrepareForParameter(std::int32_t index, float value) override;
    void SetMemoryHook(Rebufferizer::MemoryHook* hook) override
    {
        PlugInHandler::SetMemoryHook(hook);
        mSecondRebufferizer.SetMemoryHook(hook);
    }
    void SetSongPosition(const Rebufferizer::SongPosition& position) override
    {
        PlugInHandler::SetSongPosition(position);
        mSecondRebufferizer.SetSongPosition(position);
    }

    Processor::IProcessor* GetSecondProcessor() const { return mSecondProcessor; }

private:
    Processor::IProcessor* mSecondProcessor = nullptr;
    Rebufferizer mSecondRebufferizer;
};

} // namespace Kestova::WrapperLib
