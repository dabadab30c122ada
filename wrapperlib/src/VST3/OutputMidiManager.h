#pragma once

// MIDI output to hardware controllers and their display until hardware support lands: it knows
// no controller, finds no device, and its display output writes only the controller's
// "Hardware Display" parameter. Message thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IParamManager;

class OutputMidiManager
{
public:
    using ParamNameResolver = std::function<std::int32_t(const std::string&)>;

    explicit OutputMidiManager(IParamManager& owner) : mOwner(owner) {}

    // Names of the controllers the configuration file declares; none without hardware support.
    std::vector<std::string> ParseControllerNames(const std::string& path) const;
    bool LoadControllersFile(const std::string& path, const ParamNameResolver& resolver);
    // The connected controller's name; empty when none was found.
    std::string FindControllerDevices();
    const std::string& GetCurrentControllerName() const { return mCurrentControllerName; }
    // The hardware controller chosen in "MIDI Controller" (any name is taken: no device list yet).
    void SetCurrentControllerByName(const std::string& name) { mCurrentControllerName = name; }
    // Whether the chosen controller shows the moved parameter on its display: none does yet.
    bool ShowsParamDisplay() const { return false; }
    // Sends every assigned parameter's value to the controller; counted, nothing to send to.
    void SendAllValues() { ++mSendAllValuesCount; }
    std::int32_t GetSendAllValuesCount() const { return mSendAllValuesCount; }
    void StartListening() {}
    void StopListening() {}
    IParamManager& GetOwner() const { return mOwner; }

private:
    IParamManager& mOwner;
    std::string mCurrentControllerName;
    std::int32_t mSendAllValuesCount = 0;
};

} // namespace Kestova::WrapperLib
