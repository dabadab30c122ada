#pragma once

// The stand-alone host's side of the plug-in's stand-alone host interface: it registers a listener
// with the edit controller, announces itself, and turns the controller's requests into the host's
// own actions (open the settings, the controller's MIDI device, MIDI to play); it reports the
// MIDI input it plays from. Kept apart from
// JUCE's hosting headers: the plug-in's interface header comes from the VST 3 SDK. Message thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Zeph::Standalone {

struct HostRequests
{
    std::function<void()> openSettings;
    std::function<void(const std::string&)> midiDevice;
    // One MIDI message of 1 to 3 bytes (longer ones, system exclusive, are not played).
    std::function<void(const std::uint8_t*, int)> playMidi;
};

class HostInterface
{
public:
    virtual ~HostInterface() = default;
    // Tells the plug-in the MIDI input the host plays from (its hardware controller follows it);
    // false when the plug-in refused the name.
    virtual bool ReportMidiInput(const std::string& name) = 0;
    // Tells the plug-in the host starts to close (before its shutdown keeps the message thread):
    // its console refuses commands at once from here on.
    virtual void Closing() = 0;
};

// Registers with the plug-in whose IComponent (JUCE's platform-specific data of a VST 3 instance)
// is `component`; null when the plug-in has no such interface. Destroying the answer unregisters
// (before the plug-in goes).
std::unique_ptr<HostInterface> RegisterWithPlugin(void* component, HostRequests requests);

} // namespace Zeph::Standalone
