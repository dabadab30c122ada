#pragma once

// A host of the bridge's plug-in format, small and real: it loads a module with dlopen, finds
// its entry points, registers it (recording every description call), instantiates an effect,
// builds the algorithm context from the fields the module declared, and plays blocks with MIDI
// packets and a transport through the module's native process function. It also gets and sets
// chunks and runs the instance's timers on its own loop.
//
// Threads: a BridgeInstance is driven from one data-model thread (the caller); Process() may be
// called from another thread (the audio thread), never at the same time as itself. Values the
// plug-in posts from its editor thread are queued under a lock and applied by Idle().

#include "hostbridge/src/aax/AAX_ACF.h"
#include "hostbridge/src/aax/AAX_Description.h"
#include "hostbridge/src/aax/AAX_Host.h"
#include "hostbridge/src/aax/AAX_IEffectGUI.h"
#include "hostbridge/src/aax/AAX_IEffectParameters.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zeph::BridgeHost {

// One field of the algorithm context as the module declared it.
struct FieldRecord
{
    AAX_CFieldIndex index = -1;
    std::string kind;        // "audio-in", "audio-out", "buffer-length", "sample-rate", "private", "data-in", "midi"
    std::int64_t size = 0;   // private data and data-in packets: bytes
    std::int32_t type = 0;   // MIDI node type or data-in port type
    std::string name;        // MIDI node name
    std::uint32_t mask = 0;  // MIDI channel mask
};

struct ComponentRecord
{
    std::vector<FieldRecord> fields;          // in declaration order
    std::vector<std::pair<std::int32_t, std::string>> stems; // format, name
    std::vector<std::pair<std::int32_t, std::int32_t>> properties; // id, value, in order
    AAX_CProcessProc process = nullptr;
    bool propertyMapMade = false;
};

struct EffectRecord
{
    std::string id;
    std::vector<std::string> names;
    std::vector<std::uint32_t> categories;
    std::vector<ComponentRecord> components;
    AAX_CreateEffectParametersProc createParameters = nullptr;
    AAX_CreateEffectGUIProc createGUI = nullptr;
};

struct Description
{
    AAX_Result result = 0;
    std::vector<EffectRecord> effects;
    std::string manufacturer;
    std::vector<std::string> packages;
    std::uint32_t packageVersion = 0;
};

// The module file and its entry points.
class BridgeModule
{
public:
    ~BridgeModule();
    // False with Error() when the file does not load or lacks an entry point.
    bool Open(const std::string& path);
    // Registers the module; `giveDescriptors` false plays a host that hands out no descriptors.
    Description Register(bool giveDescriptors = true);
    const std::string& Error() const { return mError; }
    ACFCanUnloadNowProc canUnloadNow = nullptr;
    ACFGetClassFactoryProc getClassFactory = nullptr;
    ACFRegisterComponentProc registerComponent = nullptr;
    ACFGetSDKVersionProc getSDKVersion = nullptr;

private:
    void* mHandle = nullptr;
    ACFStartupProc mStartup = nullptr;
    ACFShutdownProc mShutdown = nullptr;
    ACFRegisterPluginProc mRegister = nullptr;
    bool mStarted = false;
    std::string mError;
};

// A MIDI packet at a frame of the block.
struct MidiPacket
{
    std::uint32_t frame = 0;
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint32_t length = 3;
    bool immediate = false;
};

class BridgeInstance final : public AAX_IController, public AAX_IRunLoop
{
public:
    struct Options
    {
        float sampleRate = 48000.0f;
        std::int32_t inputStem = AAX_eStemFormat_Stereo;
        std::int32_t outputStem = AAX_eStemFormat_Stereo;
        std::int32_t maxFrames = 1024;
        double tempo = 120.0;
        bool offerRunLoop = true;
        bool makeGUI = true;
    };

    // Null (with `error`) when the effect cannot be created.
    static std::unique_ptr<BridgeInstance> Create(const EffectRecord& effect, const Options& options, std::string& error);
    ~BridgeInstance() override;

    AAX_IEffectParameters& Parameters() { return *mParameters; }
    AAX_IEffectGUI* GUI() { return mGUI; }

    // Plays one block of `frames` (at most Options::maxFrames) with the packets given; the
    // transport advances by the block. Outputs: the main pair and every stem channel.
    void Process(std::int32_t frames, const std::vector<MidiPacket>& midi);
    const float* Output(int channel) const { return mOutputs[static_cast<std::size_t>(channel)].data(); }
    float* Input(int channel) { return mInputs[static_cast<std::size_t>(channel)].data(); }
    int OutputChannels() const { return static_cast<int>(mOutputs.size()); }
    // Replaces a context field's pointer (tests of odd hosts: a null output, a null instance).
    void** ContextField(AAX_CFieldIndex index) { return &mContext[static_cast<std::size_t>(index)]; }
    void SetOutputChannelNull(int channel, bool null);

    // Data-model thread: applies the values the plug-in posted, delivers packets, and runs the
    // timers that are due when `elapsedMs` of host time passed since the last call.
    void Idle(double elapsedMs);
    void SetPlaying(bool playing) { mPlaying = playing; }

    // A whole chunk as the host saves it (header and data); empty on failure with `result` set.
    std::vector<unsigned char> SaveChunk(AAX_CTypeID id, AAX_Result& result);
    AAX_Result RestoreChunk(AAX_CTypeID id, const std::vector<unsigned char>& chunk);
    // Restores `data` as the chunk's data bytes, with fSize = data.size() (malformed-data tests).
    AAX_Result RestoreChunkData(AAX_CTypeID id, const std::vector<unsigned char>& data, std::int32_t sizeField);

    std::int32_t Latency() const { return mLatency.load(); }
    std::uint32_t BypassPacket() const { return mPostedBypass.load(); }
    int TouchedNow() const { return mTouched.load(); }
    std::vector<std::pair<std::string, double>> PostedValues();
    // The packets the plug-in posted to the MIDI output node since the last call (read between
    // blocks).
    std::vector<AAX_CMidiPacket> TakeOutputPackets();
    // Waits up to `timeoutMs` for a watched file descriptor and serves the readable ones.
    void ServeFds(int timeoutMs);
    std::size_t WatchedFds() const { return mFdClients.size(); }
    std::size_t TimerCount() const { return mTimers.size(); }

    // AAX_IController
    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetInputStemFormat(std::int32_t* format) const override;
    AAX_Result GetOutputStemFormat(std::int32_t* format) const override;
    AAX_Result SetSignalLatency(std::int32_t samples) override;
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) override;
    AAX_Result PostParameterValue(AAX_CParamID id, double normalized) override;
    AAX_Result TouchParameter(AAX_CParamID id) override;
    AAX_Result ReleaseParameter(AAX_CParamID id) override;
    AAX_IRunLoop* GetRunLoop() override { return mOptions.offerRunLoop ? this : nullptr; }
    // AAX_IRunLoop
    AAX_Result AddTimer(AAX_ITimerClient* client, std::uint32_t periodMs) override;
    AAX_Result RemoveTimer(AAX_ITimerClient* client) override;
    AAX_Result AddFdClient(AAX_IFdClient* client, int fd) override;
    AAX_Result RemoveFdClient(AAX_IFdClient* client) override;

private:
    class Transport;
    class MidiNode;

    BridgeInstance(const EffectRecord& effect, const Options& options);
    bool Build(std::string& error);

    const EffectRecord& mEffect;
    Options mOptions;
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IEffectGUI* mGUI = nullptr;
    std::vector<void*> mContext;
    std::vector<std::vector<unsigned char>> mPrivateBlocks;
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<bool> mNullOutputs;
    float mSampleRateField = 48000.0f;
    std::int32_t mFramesField = 0;
    std::uint32_t mBypassValue = 0; // the context's copy, written by Process()
    std::atomic<std::uint32_t> mPostedBypass{0};
    std::unique_ptr<Transport> mTransport;
    std::vector<std::unique_ptr<MidiNode>> mNodes;
    MidiNode* mInputNode = nullptr;
    MidiNode* mOutputNode = nullptr;
    std::vector<std::pair<AAX_IFdClient*, int>> mFdClients;
    bool mPlaying = true;
    std::int64_t mSamplePosition = 0;
    std::atomic<std::int32_t> mLatency{0};
    std::atomic<int> mTouched{0};
    std::mutex mPostLock;
    std::vector<std::pair<std::string, double>> mPosted;
    std::vector<std::pair<std::string, double>> mPostedLog;
    struct Timer
    {
        AAX_ITimerClient* client;
        double periodMs;
        double dueMs;
    };
    std::vector<Timer> mTimers;
    double mTimeMs = 0.0;
    double mGuiDueMs = 50.0;
};

} // namespace Zeph::BridgeHost
