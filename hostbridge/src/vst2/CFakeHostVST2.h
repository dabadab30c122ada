#pragma once

// The host object for a VST 2 plug-in: loads the module, creates the effect through its entry
// point and answers the effect's host callback; drives the dispatcher, parameter and process
// functions for the data model, the process function and the editor.
//
// Threads: construction, Init, Setup, Quit, the editor calls and TimerWakeup on the host's
// data-model/GUI thread; Process on the audio thread (it neither locks nor allocates); the host
// callback on whichever thread the effect calls it from.

#include "hostbridge/src/IFakeHost.h"

#include "platform/DynamicLibrary.h"
#include "platform/vst2/Vst2Abi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::HostBridge {

class CFakeHostVST2 final : public IFakeHost
{
public:
    CFakeHostVST2(HostBridge_Parameters* parameters, const std::string& path);
    ~CFakeHostVST2() override;

    void Init() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendor() override;
    std::string GetVersion() override;
    std::int32_t GetUniqueID() override;
    std::int32_t GetParameterCount() override;
    bool GetParameterInfo(std::int32_t index, std::string& name, float& value, bool& automatable) override;
    void Process(HostBridge_AlgorithmContext& context) override;
    void AddInputChangeForProcessing(std::int32_t index, double value) override;
    void SetControllerParameter(std::int32_t, double) override {}
    void CloseEditor() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    void TimerWakeup() override;
    bool GetState(std::uint32_t& size, void* buffer, std::uint32_t capacity) override;
    bool SetState(std::uint32_t size, const void* data) override;

    // The VST 2 version text of a vendor version number ("V1.2.3.4"; empty for 0).
    static std::string VersionText(std::int32_t version);
    // The answer to the effect's host callback; the entry point is given this function.
    static std::intptr_t HostCallback(Vst2::Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                      void* ptr, float opt);

private:
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                           float opt = 0.0f);
    std::intptr_t InstanceCallback(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    // The effect's editor rectangle; null (logged) when the effect gives none or an empty one.
    const Vst2::Rect* EditorRect(const char* caller);
    void FillTimeInfo(HostBridge_AlgorithmContext& context);
    void DiagnosticSequence();

    Platform::DynamicLibrary mModule;
    Vst2::Effect* mEffect = nullptr;
    Vst2::TimeInfo mTimeInfo{};
    Vst2::Events mEvents{};
    Vst2::MidiEvent* mMidiEvent = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
    bool mSyncViewSize = true;
    std::atomic<HostBridge_AlgorithmContext*> mContext{nullptr};
    // Silence for effect inputs the host gives no channel for, and a sink for surplus outputs;
    // allocated by Init, used in Process in sub-blocks of kScratchFrames.
    std::vector<float> mSilence;
    std::vector<float> mSink;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;
};

} // namespace Kestova::HostBridge
