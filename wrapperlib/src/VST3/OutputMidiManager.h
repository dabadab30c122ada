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
    void StartListening() {}
    void StopListening() {}
    IParamManager& GetOwner() const { return mOwner; }

private:
    IParamManager& mOwner;
    std::string mCurrentControllerName;
};

} // namespace Kestova::WrapperLib
