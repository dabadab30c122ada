#pragma once

// Socket cards as JUCE audio devices (the wire: SocketCardWire.h). Each card is a socket in one
// folder: ZEPH_AUDIO_SOCKETS when set, else $XDG_RUNTIME_DIR/zeph-audio, else
// /tmp/zeph-audio-<uid>. The folder must be a real folder (no symlink) of this user that no one
// else may enter (mode 0700); a socket is used only when it belongs to this user, and a card only
// when the program listening on it runs as this user (its peer credentials). A card that breaks
// the wire is closed, with the reason given to the device's callback as an error.
//
// Threads: the device's own thread (the audio thread while a card plays) waits on the socket,
// answers each PULL with one callback's block and hands MIDI to the sink; opening and closing are
// the message thread's.

#include <juce_audio_devices/juce_audio_devices.h>

#include <cstdint>
#include <string>

namespace Zeph::Standalone {

inline constexpr const char* kSocketDeviceType = "Socket card";

// Where a socket card's MIDI input goes (called on the device's thread).
class DeviceMidiSink
{
public:
    virtual ~DeviceMidiSink() = default;
    virtual void DeviceMidi(const std::uint8_t* bytes, int size) = 0;
};

// The folder the cards' sockets are looked for in.
std::string SocketCardFolder();

// Empty when the folder may be used; else why not.
std::string CheckSocketCardFolder(const std::string& folder);

// `sink` (may be null: MIDI is dropped) outlives the type and its devices.
std::unique_ptr<juce::AudioIODeviceType> CreateSocketDeviceType(DeviceMidiSink* sink);

} // namespace Zeph::Standalone
