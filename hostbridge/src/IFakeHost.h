#pragma once

// The host object between the data model and the hosted plug-in. Parameters are numbered by the
// plug-in's parameter index (the data model's identifier "%d"); the host object translates them to
// the plug-in's own ids.

#include "hostbridge/src/HostBridgeContext.h"
#include "hostbridge/src/aax/AAX_Host.h"

#include <cstdint>
#include <string>

class HostBridge_Parameters;

namespace Kestova::HostBridge {

class IFakeHost
{
public:
    explicit IFakeHost(HostBridge_Parameters* parameters) : mParameters(parameters) {}
    virtual ~IFakeHost() = default;
    IFakeHost(const IFakeHost&) = delete;
    IFakeHost& operator=(const IFakeHost&) = delete;

    virtual void Init() = 0;
    virtual void Setup() = 0;
    virtual void Quit() = 0;
    virtual std::string GetVendor() = 0;
    virtual std::string GetVersion() = 0;
    virtual std::int32_t GetUniqueID() = 0;
    virtual std::int32_t GetParameterCount() = 0;
    // False: the parameter is not published (hidden, read-only, or unknown).
    virtual bool GetParameterInfo(std::int32_t index, std::string& name, float& value, bool& automatable) = 0;
    // Audio thread.
    virtual void Process(HostBridge_AlgorithmContext& context) = 0;
    // Any thread but the audio thread's own call stack may queue; the change reaches the next block.
    virtual void AddInputChangeForProcessing(std::int32_t index, double value) = 0;
    virtual void SetControllerParameter(std::int32_t index, double value) = 0;
    virtual void CloseEditor() = 0;
    virtual void CreateGUI(AAX_IViewContainer* container) = 0;
    virtual void GetViewSize(float& width, float& height) = 0;
    virtual void TimerWakeup() {}
    // Size only when `buffer` is null; false (nothing written) when the state does not fit in
    // `capacity` bytes.
    virtual bool GetState(std::uint32_t& size, void* buffer, std::uint32_t capacity) = 0;
    // False when the data is malformed; nothing is then given to the plug-in.
    virtual bool SetState(std::uint32_t size, const void* data) = 0;
    virtual std::int32_t GetChannelLayout() { return 1; }
    virtual std::int32_t GetBypassParameterId() { return -1; }
    virtual std::string GetBypassParameterIdText() { return mEmptyText; }
    // Sets the plug-in's buses for a mono input (layout 0 or 2); false when it refuses.
    virtual bool SetMonoInputLayout(std::int32_t) { return false; }

protected:
    HostBridge_Parameters* mParameters;
    std::string mEmptyText;
};

} // namespace Kestova::HostBridge
