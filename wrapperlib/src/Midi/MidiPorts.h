#pragma once

// The system's MIDI ports as the hardware-controller code reaches them: list the device names,
// open an output and send bytes to it, open an input that calls back with each message. The
// production backend is the ALSA sequencer; tests put a capturing, answering fake in its place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace juce {
class MidiMessage;
}

namespace Kestova::WrapperLib {

class IMidiOutputPort
{
public:
    virtual ~IMidiOutputPort() = default;
    // Sends one complete message at once. Any thread; a failed device drops the bytes.
    virtual void Send(const std::uint8_t* bytes, std::size_t count) = 0;
};

// An open input; closing it (destruction) stops its callbacks before it returns.
class IMidiInputPort
{
public:
    virtual ~IMidiInputPort() = default;
};

// Called on the backend's input thread with each complete message.
using MidiInputHandler = std::function<void(const juce::MidiMessage&)>;

class IMidiPorts
{
public:
    virtual ~IMidiPorts() = default;
    virtual std::vector<std::string> GetOutputNames() = 0;
    virtual std::vector<std::string> GetInputNames() = 0;
    // Null when the index is out of range or the device cannot be opened.
    virtual std::shared_ptr<IMidiOutputPort> OpenOutput(std::size_t index) = 0;
    virtual std::unique_ptr<IMidiInputPort> OpenInput(std::size_t index, MidiInputHandler handler) = 0;
};

// No device at all: what a machine without a MIDI system sees.
class NoMidiPorts final : public IMidiPorts
{
public:
    std::vector<std::string> GetOutputNames() override { return {}; }
    std::vector<std::string> GetInputNames() override { return {}; }
    std::shared_ptr<IMidiOutputPort> OpenOutput(std::size_t) override { return nullptr; }
    std::unique_ptr<IMidiInputPort> OpenInput(std::size_t, MidiInputHandler) override { return nullptr; }
};

} // namespace Kestova::WrapperLib
