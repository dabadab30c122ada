#pragma once

// The bridge's data model: one per instance. It finds the plug-in, creates the host object that
// loads and drives it, checks it is the plug-in the bridge is built for, publishes "Master
// Bypass" and one parameter per published plug-in parameter (identifier = the plug-in's
// parameter index in decimal), passes changes both ways and saves and restores the instance's
// chunks: 'elck' (the parameter values) and 'Zeph' (the plug-in's own state).
//
// Threads: the host's data-model thread for everything here; the process function reads
// IsRestoringState() and FakeHost() on the audio thread; the plug-in's edit gestures set the
// forwarding flag from its editor thread.

#include "hostbridge/src/BridgeLog.h"
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/IFakeHost.h"
#include "hostbridge/src/aax/AAX_CEffectParameters.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class HostBridge_Parameters final : public AAX_CEffectParameters
{
public:
    // The data-model factory the description registers.
    static AAX_IEffectParameters* Create();

    HostBridge_Parameters();
    ~HostBridge_Parameters() override;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    // After the plug-in renamed parameters (any thread): the published ones are renamed,
    // re-flagged or removed on the data-model thread, at its next GenerateCoefficients.
    void RequestParameterRefresh() { mRefreshPending.store(true); }
    AAX_Result GenerateCoefficients() override;
    void SetForwardHostChanges(bool forward) { mForwardHostChanges.store(forward, std::memory_order_relaxed); }
    bool ForwardsHostChanges() const { return mForwardHostChanges.load(std::memory_order_relaxed); }
    // A VST 3 plug-in's own edit (it already holds the value, its processor has it queued)
    // handed to the host. The host sends it back later through UpdateParameterNormalizedValue,
    // when the plug-in may have moved on (a learned controller): that echo is not passed back.
    // Not for a VST 2 plug-in's automate call, which may come on the audio thread.
    void PostPluginEdit(std::int32_t index, double value);

    bool IsRestoringState() const { return mIsRestoringState.load(std::memory_order_relaxed); }
    Kestova::HostBridge::IFakeHost* FakeHost() const { return mFakeHost.get(); }
    // The output channels the host gives the algorithm: the main output and the stems.
    int OutputChannelCount() const { return mOutputChannelCount.load(std::memory_order_relaxed); }
    int InputChannelCount() const { return mInputChannelCount.load(std::memory_order_relaxed); }
    // The path the plug-in was loaded from (empty when none opened).
    const std::string& PluginPath() const { return mPluginPath; }

protected:
    AAX_Result EffectInit() override;

private:
    void LoadPlugin();
    void RefreshParameters();
    std::unique_ptr<AAX_IParameter> MakeFloatParameter(std::int32_t index, const std::string& name, float value,
                                                       bool automatable, std::int32_t steps) const;

    // Whether the host's value is the echo of a PostPluginEdit; it and the parameter's earlier
    // edits (the host sends them in order, or only the last) are then forgotten.
    bool TakePluginEditEcho(std::int32_t index, double value);

    struct PluginEdit
    {
        std::int32_t index;
        double value;
    };
    // The plug-in's edits whose echo has not come back, oldest first (the oldest goes when full).
    // The host's data-model thread and the plug-in's edits, which VST 3 makes on the host's UI
    // thread (locked: a host may use another for either; neither is the audio thread).
    static constexpr std::size_t kPendingEditCount = 64;
    std::mutex mPendingEditLock;
    std::array<PluginEdit, kPendingEditCount> mPendingEdits{};
    std::size_t mPendingEditSize = 0;

    Kestova::HostBridge::BridgeLogUser mLogUser;
    std::unique_ptr<Kestova::HostBridge::IFakeHost> mFakeHost;
    std::string mPluginPath;
    std::atomic<bool> mIsRestoringState{false};
    std::atomic<bool> mForwardHostChanges{true};
    std::atomic<bool> mRefreshPending{false};
    std::atomic<int> mOutputChannelCount{Kestova::HostBridge::kOutputChannelCount};
    std::atomic<int> mInputChannelCount{Kestova::HostBridge::kInputChannelCount};
};

namespace Kestova::HostBridge {

// The places the plug-in is looked for, in order: the test override, the bridge's own folder,
// ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3 (each "<folder>/zeph_vst3.vst3"); for a VST 2
// bridge ~/.vst, /usr/lib/vst and /usr/local/lib/vst, each "<folder>/zeph_vst3.so".
std::vector<std::string> PluginCandidates();

// The first candidate whose module file opens for reading; empty when none does. Misses are
// logged as "VST file not found on <path>".
std::string FindPlugin(const std::vector<std::string>& candidates);

} // namespace Kestova::HostBridge
