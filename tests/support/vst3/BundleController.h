#pragma once

// The product's controller reading the built bundle's description and loading its engine module,
// as the plug-in does inside a host; and the host's side of its edits, sent back to the processor
// in the next block as a host does.

#include "basictools/resources/Resources.h"
#include "support/PluginDataHome.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephController.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace ZephTest {

class BundleController : public Kestova::Zeph::ZephController
{
public:
    BundleController()
    {
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_VST3_BUNDLE) + "/Contents/resources/");
        InitDataFilePaths("zeph_vst3");
        GetProcessing()->SetEngineFolder(std::string(ZEPH_VST3_BUNDLE) + "/Contents/x86_64-linux");
    }
    Kestova::WrapperLib::PresetManager& Presets() { return *mPresetManager; }
};

// Edits the controller performs, taken by the test for the next block's parameter changes; the
// restarts that say parameter values changed are counted.
class EchoingHandler : public Vst3::ComponentHandlerBase
{
public:
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        std::lock_guard lock(mMutex);
        mPending.emplace_back(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        if ((flags & Steinberg::Vst::kParamValuesChanged) != 0)
            ++valueRestarts;
        return Steinberg::kResultOk;
    }
    std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> Take()
    {
        std::lock_guard lock(mMutex);
        return std::exchange(mPending, {});
    }
    std::atomic<int> valueRestarts{0};

private:
    std::mutex mMutex;
    std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> mPending;
};

} // namespace ZephTest
