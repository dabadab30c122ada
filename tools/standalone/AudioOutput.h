#pragma once

// The stand-alone host's sound: the plug-in played block by block from an audio device's callback,
// with MIDI from the machine's MIDI inputs, and a device of its own for machines without sound
// (or runs that should not make any): "No audio device" keeps the device's clock with a thread of
// its own and plays into nothing. What was played can be kept (a take of fixed length, allocated
// before playing starts) and written to a WAV file once playing stopped.
//
// Threads: the device's audio thread calls the callback; MIDI arrives on JUCE's MIDI input thread
// and crosses to the audio thread through the fixed-capacity ring "midiInbox" (one writer: JUCE's
// ALSA inputs share one thread); everything else is the message thread's.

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

class PluginPlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
public:
    static constexpr int kMidiInboxCapacity = 1024;

    // The instance is prepared by its owner for the device's rate and block (message thread).
    explicit PluginPlayer(juce::AudioPluginInstance& instance);

    // Keeps up to `seconds` of what is played from now on, at `rate` (before the device starts).
    void KeepTake(double seconds, double rate);
    std::size_t KeptFrames() const { return mKeptFrames.load(); }
    bool TakeFull() const { return !mTake[0].empty() && mKeptFrames.load() >= mTake[0].size(); }
    // Writes the kept frames (after the device stopped); false with `error` set.
    bool WriteTake(const std::string& path, int rate, std::string& error) const;
    // Frames played so far, and MIDI messages dropped because the inbox was full.
    std::int64_t PlayedFrames() const { return mPlayed.load(); }
    int DroppedMidi() const { return mDroppedMidi.load(); }

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    struct Message
    {
        std::array<std::uint8_t, 3> bytes{};
        int size = 0;
    };

    juce::AudioPluginInstance& mInstance;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    juce::AbstractFifo mInboxFifo{kMidiInboxCapacity};
    std::array<Message, kMidiInboxCapacity> mMidiInbox{};
    std::array<std::vector<float>, 2> mTake;
    std::atomic<std::size_t> mKeptFrames{0};
    std::atomic<std::int64_t> mPlayed{0};
    std::atomic<int> mDroppedMidi{0};
};

} // namespace Zeph::Standalone
