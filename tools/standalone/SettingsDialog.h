#pragma once

// The stand-alone host's audio and MIDI settings: the device type, the output device, its rate
// and block size, and which MIDI inputs play. Every choice applies at once (the device reopens);
// the host is told after each, to keep the settings and say what plays. A choice the device
// refuses leaves the one before playing and shows the device's reason. Message thread.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zeph::Standalone {

// The MIDI inputs the host can play from, by name (the machine's ports and the audio device's
// own, when it has one).
class MidiPorts
{
public:
    virtual ~MidiPorts() = default;
    virtual std::vector<std::string> Names() = 0;
    virtual bool IsEnabled(const std::string& name) = 0;
    virtual void SetEnabled(const std::string& name, bool enabled) = 0;
};

class SettingsPanel : public juce::Component, private juce::ChangeListener
{
public:
    SettingsPanel(juce::AudioDeviceManager& devices, MidiPorts& ports, std::function<void(const juce::String& error)> changed);
    ~SettingsPanel() override;

    void resized() override;
    void paint(juce::Graphics& g) override;
    // Lists again what the device manager holds now (after a device change from elsewhere).
    void Refresh();

    static constexpr int kWidth = 460;
    static constexpr int kRowHeight = 26;
    static constexpr int kRowGap = 8;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override { Refresh(); }
    void TypeChosen();
    void DeviceChosen();
    void RateOrBlockChosen();
    void Apply(const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void Report(const juce::String& error);
    void RebuildPorts();

    juce::AudioDeviceManager& mDevices;
    MidiPorts& mPorts;
    std::function<void(const juce::String&)> mChanged;
    juce::Label mTypeLabel{{}, "Audio device type"};
    juce::Label mDeviceLabel{{}, "Output device"};
    juce::Label mRateLabel{{}, "Sample rate"};
    juce::Label mBlockLabel{{}, "Block size"};
    juce::Label mMidiLabel{{}, "MIDI inputs"};
    juce::ComboBox mType;
    juce::ComboBox mDevice;
    juce::ComboBox mRate;
    juce::ComboBox mBlock;
    juce::Label mNoPorts{{}, "(no MIDI input found)"};
    std::vector<std::unique_ptr<juce::ToggleButton>> mPortButtons;
    juce::Label mStatus;
    juce::String mError;
    bool mRefreshing = false;
};

// The settings in a window of their own (closed by its close button or Escape). Opening it again
// while it is open brings it to the front.
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow(juce::AudioDeviceManager& devices, MidiPorts& ports, std::function<void(const juce::String&)> changed,
                   std::function<void()> closed);
    void closeButtonPressed() override;
    bool keyPressed(const juce::KeyPress& key) override;
    SettingsPanel& Panel() { return *mPanel; }

private:
    SettingsPanel* mPanel;
    std::function<void()> mClosed;
};

} // namespace Zeph::Standalone
