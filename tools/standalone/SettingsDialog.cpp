/*
 * Shows the state of the device manager and the MIDI ports, and turns the user's choices into
 * changes of it. The fields hold no settings of their own: Refresh reads them anew. Device choices
 * end in Report, which stores the error, refreshes the panel and tells the owner; the port toggles
 * change their port and tell the owner directly. While Refresh fills the fields, mRefreshing makes
 * the choice handlers return at once.
 */
#include "SettingsDialog.h"

namespace Zeph::Standalone {

namespace {

constexpr int kMargin = 12;
constexpr int kLabelWidth = 150;
const juce::Colour kBackground(0xFF24282Fu);
const juce::Colour kText(0xFFE6E6E6u);
const juce::Colour kErrorText(0xFFFF8A65u);

// Item ids are the index plus one, because a ComboBox uses 0 for "nothing selected". If `current`
// is not in the list, no item is selected and the box shows `empty`. Changes are made without
// notification, so that filling a box does not count as a choice.
void Fill(juce::ComboBox& box, const juce::StringArray& items, const juce::String& current, const juce::String& empty)
{
    box.clear(juce::dontSendNotification);
    box.setTextWhenNothingSelected(empty);
    for (int k = 0; k < items.size(); ++k)
        box.addItem(items[k], k + 1);
    const int index = items.indexOf(current);
    if (index >= 0)
        box.setSelectedId(index + 1, juce::dontSendNotification);
    box.setEnabled(!items.isEmpty());
}

} // namespace

SettingsPanel::SettingsPanel(juce::AudioDeviceManager& devices, MidiPorts& ports, std::function<void(const juce::String&)> changed)
    : mDevices(devices), mPorts(ports), mChanged(std::move(changed))
{
    for (juce::Label* label : {&mTypeLabel, &mDeviceLabel, &mRateLabel, &mBlockLabel, &mMidiLabel, &mNoPorts, &mStatus}) {
        label->setColour(juce::Label::textColourId, kText);
        addAndMakeVisible(*label);
    }
    for (juce::ComboBox* box : {&mType, &mDevice, &mRate, &mBlock})
        addAndMakeVisible(*box);
    mType.onChange = [this] { TypeChosen(); };
    mDevice.onChange = [this] { DeviceChosen(); };
    mRate.onChange = [this] { RateOrBlockChosen(); };
    mBlock.onChange = [this] { RateOrBlockChosen(); };
    mDevices.addChangeListener(this);
    Refresh();
}

SettingsPanel::~SettingsPanel()
{
    // The manager keeps a plain pointer to its listeners, so the panel has to take itself off the
    // list before it goes.
    mDevices.removeChangeListener(this);
}

void SettingsPanel::Refresh()
{
    mRefreshing = true;
    juce::StringArray types;
    for (juce::AudioIODeviceType* type : mDevices.getAvailableDeviceTypes())
        types.add(type->getTypeName());
    Fill(mType, types, mDevices.getCurrentAudioDeviceType(), "(none)");

    juce::StringArray names;
    if (juce::AudioIODeviceType* type = mDevices.getCurrentDeviceTypeObject()) {
        // JUCE wants a scan before the names are asked for; it also picks up devices plugged in
        // since the last refresh.
        type->scanForDevices();
        names = type->getDeviceNames(false);
    }
    juce::AudioIODevice* device = mDevices.getCurrentAudioDevice();
    Fill(mDevice, names, device != nullptr ? device->getName() : juce::String(), "(no device found)");

    juce::StringArray rates;
    juce::StringArray blocks;
    juce::String rate;
    juce::String block;
    if (device != nullptr) {
        // The list and the current value are put into words the same way, because Fill finds the
        // selection by comparing text: 44100.0 becomes "44100 Hz" in both.
        for (const double r : device->getAvailableSampleRates())
            rates.add(juce::String(juce::roundToInt(r)) + " Hz");
        for (const int b : device->getAvailableBufferSizes())
            blocks.add(juce::String(b) + " frames");
        rate = juce::String(juce::roundToInt(device->getCurrentSampleRate())) + " Hz";
        block = juce::String(device->getCurrentBufferSizeSamples()) + " frames";
    }
    Fill(mRate, rates, rate, "-");
    Fill(mBlock, blocks, block, "-");
    RebuildPorts();
    mRefreshing = false;

    // A stored error takes precedence over the playing status, so it stays readable across
    // refreshes until a later choice clears it.
    if (mError.isNotEmpty()) {
        mStatus.setColour(juce::Label::textColourId, kErrorText);
        mStatus.setText(mError, juce::dontSendNotification);
    } else if (device != nullptr) {
        // The length of one block: 256 frames at 48000 Hz show as 5.3 ms.
        const double ms = 1000.0 * device->getCurrentBufferSizeSamples() / device->getCurrentSampleRate();
        mStatus.setColour(juce::Label::textColourId, kText);
        mStatus.setText("Playing: " + rate + ", " + block + " (" + juce::String(ms, 1) + " ms)", juce::dontSendNotification);
    } else {
        mStatus.setColour(juce::Label::textColourId, kErrorText);
        mStatus.setText("No device plays.", juce::dontSendNotification);
    }
    // Called directly because the number of port rows may have changed while the panel's bounds
    // have not, in which case JUCE would not call it.
    resized();
}

void SettingsPanel::RebuildPorts()
{
    // Destroying the buttons also removes them from the panel, so old rows do not stay on screen.
    mPortButtons.clear();
    for (const std::string& name : mPorts.Names()) {
        auto button = std::make_unique<juce::ToggleButton>(juce::String::fromUTF8(name.c_str()));
        button->setColour(juce::ToggleButton::textColourId, kText);
        button->setToggleState(mPorts.IsEnabled(name), juce::dontSendNotification);
        // The plain pointer stays valid because the button owns this handler, and moving the
        // unique_ptr does not move the button. The name is copied since the loop's reference ends.
        // Calling Refresh in here would delete the button in the middle of its own click.
        button->onClick = [this, name, raw = button.get()] {
            mPorts.SetEnabled(name, raw->getToggleState());
            mError.clear();
            if (mChanged)
                mChanged({});
        };
        addAndMakeVisible(*button);
        mPortButtons.push_back(std::move(button));
    }
    mNoPorts.setVisible(mPortButtons.empty());
}

void SettingsPanel::resized()
{
    auto area = getLocalBounds().reduced(kMargin);
    const auto row = [&](juce::Label& label, juce::Component& field) {
        auto line = area.removeFromTop(kRowHeight);
        label.setBounds(line.removeFromLeft(kLabelWidth));
        field.setBounds(line);
        area.removeFromTop(kRowGap);
    };
    row(mTypeLabel, mType);
    row(mDeviceLabel, mDevice);
    row(mRateLabel, mRate);
    row(mBlockLabel, mBlock);
    auto midi = area.removeFromTop(kRowHeight);
    mMidiLabel.setBounds(midi.removeFromLeft(kLabelWidth));
    if (mPortButtons.empty())
        mNoPorts.setBounds(midi);
    // The first button shares the line of the MIDI label; later ones get a line each, indented by
    // the label's width and 2 pixels apart. No gap follows the last one.
    for (std::size_t k = 0; k < mPortButtons.size(); ++k) {
        mPortButtons[k]->setBounds(midi);
        area.removeFromTop(k + 1 < mPortButtons.size() ? 2 : 0);
        if (k + 1 < mPortButtons.size())
            midi = area.removeFromTop(kRowHeight).withTrimmedLeft(kLabelWidth);
    }
    area.removeFromTop(kRowGap * 2);
    mStatus.setBounds(area.removeFromTop(kRowHeight * 2));
    // This sum has to match the layout above. With three ports it counts the five labelled rows
    // with their gaps, two more port rows of kRowHeight + 2, one more gap and the status of two
    // rows. With no port, the "no ports" label takes the place of the first button, hence the
    // minimum of 1.
    const int height = kMargin * 2 + 5 * (kRowHeight + kRowGap)
                       + static_cast<int>(std::max<std::size_t>(mPortButtons.size(), 1) - 1) * (kRowHeight + 2) + kRowGap + 2 * kRowHeight;
    // setSize leads back into resized(); the second pass finds the height equal and stops there.
    if (getHeight() != height)
        setSize(kWidth, height);
}

void SettingsPanel::paint(juce::Graphics& g)
{
    g.fillAll(kBackground);
}

void SettingsPanel::TypeChosen()
{
    if (mRefreshing || mType.getSelectedId() < 1)
        return;
    mError.clear();
    const juce::String type = mType.getText();
    mDevices.setCurrentAudioDeviceType(type, true);
    // setCurrentAudioDeviceType returns no error, so success is judged by whether a device is open
    // afterwards. An empty device list tells "no device found" from a device that failed to open.
    if (mDevices.getCurrentAudioDevice() == nullptr) {
        juce::AudioIODeviceType* chosen = mDevices.getCurrentDeviceTypeObject();
        Report(chosen != nullptr && chosen->getDeviceNames(false).isEmpty() ? type + ": no device found"
                                                                            : type + ": the device could not be opened");
        return;
    }
    Report({});
}

void SettingsPanel::DeviceChosen()
{
    if (mRefreshing || mDevice.getSelectedId() < 1)
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = mDevices.getAudioDeviceSetup();
    setup.outputDeviceName = mDevice.getText();
    // The host only plays, so no input device is opened along with the output.
    setup.inputDeviceName = {};
    setup.useDefaultOutputChannels = true;
    Apply(setup);
}

void SettingsPanel::RateOrBlockChosen()
{
    if (mRefreshing)
        return;
    juce::AudioDeviceManager::AudioDeviceSetup setup = mDevices.getAudioDeviceSetup();
    // Reads the number back from the item's text, so "48000 Hz" gives 48000 and "256 frames" gives
    // 256. The labels in Refresh therefore have to begin with the number and a space. A box with
    // no selection leaves its value in the setup unchanged.
    if (mRate.getSelectedId() > 0)
        setup.sampleRate = mRate.getText().upToFirstOccurrenceOf(" ", false, false).getDoubleValue();
    if (mBlock.getSelectedId() > 0)
        setup.bufferSize = mBlock.getText().upToFirstOccurrenceOf(" ", false, false).getIntValue();
    Apply(setup);
}

void SettingsPanel::Apply(const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    // Has to be read before the change, as the manager's setup may differ once the attempt has
    // failed.
    const juce::AudioDeviceManager::AudioDeviceSetup before = mDevices.getAudioDeviceSetup();
    const juce::String error = mDevices.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty()) {
        // What played before plays on.
        mDevices.setAudioDeviceSetup(before, true);
        // Reported after the old setup is back, so the refresh shows the device that plays again.
        Report(error);
        return;
    }
    Report({});
}

// The error is stored before Refresh, which takes the status text from it. An empty text means
// success; it clears the last error and still reaches the owner.
void SettingsPanel::Report(const juce::String& error)
{
    mError = error;
    Refresh();
    if (mChanged)
        mChanged(error);
}

SettingsWindow::SettingsWindow(juce::AudioDeviceManager& devices, MidiPorts& ports, std::function<void(const juce::String&)> changed,
                               std::function<void()> closed)
    : juce::DocumentWindow("Audio and MIDI settings", kBackground, juce::DocumentWindow::closeButton), mClosed(std::move(closed))
{
    setUsingNativeTitleBar(true);
    auto panel = std::make_unique<SettingsPanel>(devices, ports, std::move(changed));
    // A plain pointer for access only: setContentOwned hands the panel to the window, which
    // deletes it. Its second argument makes the window follow the panel's size as port rows come
    // and go.
    mPanel = panel.get();
    setContentOwned(panel.release(), true);
    setResizable(false, false);
}

void SettingsWindow::closeButtonPressed()
{
    // The owner deletes the window (later: this call runs inside it).
    setVisible(false);
    if (mClosed)
        mClosed();
}

bool SettingsWindow::keyPressed(const juce::KeyPress& key)
{
    // Escape takes the same path as the close button, so the owner is told in both cases.
    if (key == juce::KeyPress::escapeKey) {
        closeButtonPressed();
        return true;
    }
    return juce::DocumentWindow::keyPressed(key);
}

} // namespace Zeph::Standalone
