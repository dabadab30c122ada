#pragma once

// The product's controller reading the built bundle's description and loading its engine module,
// as the plug-in does inside a host; and the host's side of its edits, sent back to the processor
// in the next block as a host does.

#include "basictools/resources/Resources.h"
#include "support/PluginDataHome.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephController.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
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

    // Waits (at most `timeout`) until the engines have what their processing asked for, as a
    // host playing in real time leaves the plug-in's preparation thread a block's time between
    // two blocks. False when it did not come.
    bool WaitForEngineMemory(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        auto* engines = GetProcessing()->GetPlugInsManager();
        const auto giveUp = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            bool wanted = false;
            for (std::int32_t slot = 0; engines != nullptr && slot < engines->GetSlotCount(); ++slot)
                if (auto* handler = engines->GetHandler(slot); handler != nullptr && handler->IsMemoryWanted())
                    wanted = true;
            if (!wanted)
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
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
