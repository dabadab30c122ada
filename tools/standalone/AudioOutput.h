#pragma once

// The stand-alone host's sound: the plug-in played block by block from an audio device's callback,
// with MIDI from the machine's MIDI inputs, and a device of its own for machines without sound
// (or runs that should not make any): "No audio device" keeps the device's clock with a thread of
// its own and plays into nothing. What was played can be kept (a take of fixed length, allocated
// before playing starts) and written to a WAV file once playing stopped.
//
// Threads: the device's audio thread calls the callback; MIDI arrives on JUCE's MIDI input thread
// and crosses to the audio thread through the fixed-capacity ring "midiInbox" (one writer: JUCE's
// ALSA inputs share one thread); a socket card's own MIDI port writes from the device's thread into
// the ring "deviceMidiInbox"; MIDI the plug-in asks the host to play (its stand-alone host
// interface, the message thread) goes through "hostMidiInbox"; everything else is the message thread's. A device that reports an
// error (its thread) leaves the reason in a fixed buffer for the message thread to show.

#include "SocketDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace Zeph::Standalone {

inline constexpr const char* kNullDeviceType = "No audio device";

// The null device's type: one device that asks for stereo output at the rate and block asked.
std::unique_ptr<juce::AudioIODeviceType> CreateNullDeviceType();

// A fixed-capacity ring of short MIDI messages: one writer thread, one reader (the audio thread).
class MidiInbox
{
public:
    static constexpr int kCapacity = 1024;

    // False (the message dropped) when the ring is full or the message is no channel message.
    bool Push(const std::uint8_t* bytes, int size);
    // Adds what waits to `into` at frame 0 (reader).
    void Drain(juce::MidiBuffer& into);

private:
    struct Message
    {
        std::array<std::uint8_t, 3> bytes{};
        int size = 0;
    };
    juce::AbstractFifo mFifo{kCapacity};
    std::array<Message, kCapacity> mMessages{};
};

class PluginPlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback, public DeviceMidiSink
{
public:
    static constexpr int kMidiInboxCapacity = MidiInbox::kCapacity;

    // The instance was prepared for `rate` and `block`; a device started at another rate or block
    // prepares it again (the message thread, before the device's first callback).
    PluginPlayer(juce::AudioPluginInstance& instance, double rate, int block);

    // Keeps up to `seconds` of what is played from now on, at `rate` (before the device starts).
    void KeepTake(double seconds, double rate);
    std::size_t KeptFrames() const { return mKeptFrames.load(); }
    bool TakeFull() const { return !mTake[0].empty() && mKeptFrames.load() >= mTake[0].size(); }
    // Writes the kept frames (after the device stopped); false with `error` set.
    bool WriteTake(const std::string& path, int rate, std::string& error) const;
    // Frames and seconds played so far (over every rate played at), and MIDI messages dropped
    // because an inbox was full.
    std::int64_t PlayedFrames() const { return mPlayed.load(); }
    double PlayedSeconds() const { return mPlayedSeconds.load(); }
    int DroppedMidi() const { return mDroppedMidi.load(); }
    // The socket card's MIDI port plays (default) or is ignored.
    void SetDeviceMidiEnabled(bool enabled) { mDeviceMidiEnabled = enabled; }
    bool DeviceMidiEnabled() const { return mDeviceMidiEnabled.load(); }
    // The reason the device last stopped by itself, once (message thread): empty when none.
    std::string TakeDeviceError();
    // The rate and block the plug-in was last prepared for.
    double PreparedRate() const { return mPreparedRate; }
    int PreparedBlock() const { return mPreparedBlock; }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}
    void audioDeviceError(const juce::String& errorMessage) override;
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void DeviceMidi(const std::uint8_t* bytes, int size) override;
    // MIDI the plug-in asked the host to play (message thread).
    void HostMidi(const std::uint8_t* bytes, int size);

private:
    juce::AudioPluginInstance& mInstance;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    MidiInbox mMidiInbox;
    MidiInbox mDeviceMidiInbox;
    MidiInbox mHostMidiInbox;
    std::array<std::vector<float>, 2> mTake;
    std::atomic<std::size_t> mKeptFrames{0};
    std::atomic<std::int64_t> mPlayed{0};
    std::atomic<double> mPlayedSeconds{0.0};
    std::atomic<int> mDroppedMidi{0};
    std::atomic<bool> mDeviceMidiEnabled{true};
    double mRate = 0.0;
    double mPreparedRate = 0.0;
    int mPreparedBlock = 0;
    std::array<char, 512> mDeviceError{};
    std::atomic<bool> mDeviceErrorSet{false};
};

} // namespace Zeph::Standalone
