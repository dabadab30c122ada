#pragma once

// The host object for a VST 3 plug-in: loads the module and chooses its audio class
// (construction), creates the loader that drives the instance (Init), and turns each block's
// transport and MIDI into the VST 3 process context, events and parameter changes. Host blocks
// longer than the plug-in's set-up are played as several sub-blocks.

#include "hostbridge/src/IFakeHost.h"
#include "hostbridge/src/vst3/CPlugFrame.h"
#include "hostbridge/src/vst3/ChangeRing.h"
#include "hostbridge/src/vst3/CVST3Loader.h"
#include "hostbridge/src/vst3/Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>

#include <memory>
#include <string>

namespace Kestova::HostBridge {

class CFakeHostVST3 final : public IFakeHost
{
public:
    CFakeHostVST3(HostBridge_Parameters* parameters, const std::string& path);
    ~CFakeHostVST3() override;

    void Init() override;
    void Setup() override;
    void Quit() override;
    std::string GetVendor() override { return mVendor; }
    std::string GetVersion() override { return mVersion; }
    std::int32_t GetUniqueID() override { return 0; }
    std::int32_t GetParameterCount() override;
    bool GetParameterInfo(std::int32_t index, std::string& name, float& value, bool& automatable) override;
    void Process(HostBridge_AlgorithmContext& context) override;
    void AddInputChangeForProcessing(std::int32_t index, double value) override;
    void SetControllerParameter(std::int32_t index, double value) override;
    void CloseEditor() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    void TimerWakeup() override;
    bool GetState(std::uint32_t& size, void* buffer, std::uint32_t capacity) override;
    bool SetState(std::uint32_t size, const void* data) override;
    std::int32_t GetChannelLayout() override;
    std::int32_t GetBypassParameterId() override;
    std::string GetBypassParameterIdText() override;
    bool SetMonoInputLayout(std::int32_t layout) override;

    CVST3Loader* Loader() const { return mVst3Loader.get(); }
    // The platform type a view is attached with for a container type; null for none.
    static const char* PlatformTypeOf(std::int32_t containerType);

private:
    void FillProcessContext(HostBridge_AlgorithmContext& context, std::int64_t sampleOffset);

    Vst3Module mModule;
    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::PClassInfo mClassInfo{};
    Steinberg::PClassInfo2 mClassInfo2{};
    bool mHasClass = false;
    std::string mVendor;
    std::string mVersion;
    std::unique_ptr<CVST3Loader> mVst3Loader;
    // Values the MIDI produced, on their way from the audio thread to the editor side.
    ChangeRing mGuiChanges;
    // The plug-in's editor view (one reference) from the first CreateGUI to CloseEditor, and the
    // frame of its current attachment.
    Steinberg::IPlugView* mView = nullptr;
    CPlugFrame* mPlugFrame = nullptr;
};

} // namespace Kestova::HostBridge
