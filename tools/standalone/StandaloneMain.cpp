// zeph-standalone: the product played without a DAW. It loads the installed VST 3 bundle through
// JUCE's hosting, names itself "Standalone Kestova" to the plug-in (the host in which the letter
// rows of the computer keyboard play notes), shows the editor in a window of its own and plays
// through an audio device (ALSA) with the machine's MIDI inputs, or through no device at all.
//
//   zeph-standalone [--bundle PATH] [--no-audio] [--settings FILE] [--render FILE] [--seconds S]
//                   [--shot FILE] [--plugin NAME]
//
// The strip above the editor opens the audio and MIDI settings (device type, device, rate, block,
// MIDI inputs); what is chosen there plays at once and is kept in the settings file.
//
// It prints tab-separated records on standard output: "ready" once the editor shows and the sound
// runs (pid, editor window, rate, block, device type, device, program name, and the window point
// of the settings button), "notice" for what the window's notice says, "settings-open" (its
// window) and "settings-closed" for the settings window, "device" (type, device, rate, block) after
// each change of device, "settings-saved" (file) or "settings-error" (why), "rendered" when the
// take is written, "host-midi" (the frames played so far, the bytes in hex, the frames played before
// it was handed over) for each MIDI message
// the plug-in asked the host to play, "midi-input-reported" (input, "taken" or "refused") when the plug-in is told
// which MIDI input plays, "editor-focused" once the plug-in's window first has the keyboard
// focus (keys typed before then reach no editor), "closing" once it starts to close (the plug-in's console refuses
// commands from then on), "error" for what ended it. SIGTERM or SIGINT end it as the window's close
// button does: the take is written first. With ZEPH_STANDALONE_HOLD_CLOSE naming a file, the
// shutdown after "closing" waits (60 s at most) until that file exists: a test's way to hold the
// message thread busy with the close.

#include "AudioOutput.h"
#include "EditorFocus.h"
#include "HostInterface.h"
#include "PluginRender.h"
#include "SettingsDialog.h"
#include "SocketDevice.h"
#include "XWindowAccess.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Zeph::Standalone;

constexpr const char* kHostName = "Standalone Kestova";
constexpr int kStripHeight = 28;
constexpr int kSettingsButtonWidth = 170;
constexpr int kQuitCheckMs = 20;
constexpr int kHoldCloseCheckMs = 10;
constexpr int kCloseWatchMs = 10;
constexpr int kHoldCloseMaxSeconds = 60;
constexpr int kFocusRetryMs = 100;
constexpr int kFocusTries = 50;

std::atomic<bool> gQuitAsked{false};

void AskToQuit(int)
{
    gQuitAsked = true;
}

struct Options
{
    std::string bundle;
    std::string plugin;
    std::string settingsPath;
    bool settingsGiven = false; // else the user's settings file, which need not exist yet
    std::string renderPath;
    std::string shotPath;
    double seconds = 0.0;
    bool noAudio = false;
    std::vector<std::pair<std::string, float>> values; // --set: parameter titles and normalised values
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: zeph-standalone [--bundle PATH] [--no-audio] [--settings FILE] [--render FILE]\n"
                 "                       [--seconds S] [--shot FILE] [--plugin NAME]\n"
                 "  --bundle PATH    the VST 3 bundle (default: ~/.vst3/zeph_vst3.vst3, then\n"
                 "                   /usr/lib/vst3/zeph_vst3.vst3)\n"
                 "  --no-audio       play on no device (keeps a device's clock, makes no sound)\n"
                 "  --settings FILE  the audio and MIDI settings: a DEVICESETUP element as JUCE's device\n"
                 "                   manager writes it (deviceType, audioOutputDeviceName, audioDeviceRate\n"
                 "                   or sampleRate, audioDeviceBufferSize or bufferSize, MIDIINPUT\n"
                 "                   children), kept there when changed in the settings window (default:\n"
                 "                   $XDG_CONFIG_HOME/zeph/standalone-settings.xml)\n"
                 "  --render FILE    what was played, written as a stereo WAV file at the end (needs\n"
                 "                   --seconds: the longest take kept)\n"
                 "  --seconds S      end after S seconds of sound (0.1 to 3600)\n"
                 "  --shot FILE      the window's pixels at the end, as PNG\n"
                 "  --plugin NAME    the plug-in class in the bundle (default: the first)\n"
                 "  --set 'TITLE=X'  the parameter of that title set to X (0 to 1) before it plays\n");
    return 2;
}

void Error(const std::string& text)
{
    std::printf("error\t%s\n", text.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "zeph-standalone: %s\n", text.c_str());
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--no-audio")
            options.noAudio = true;
        else if (arg == "--bundle" && hasValue)
            options.bundle = argv[++i];
        else if (arg == "--plugin" && hasValue)
            options.plugin = argv[++i];
        else if (arg == "--settings" && hasValue) {
            options.settingsPath = argv[++i];
            options.settingsGiven = true;
        }
        else if (arg == "--render" && hasValue)
            options.renderPath = argv[++i];
        else if (arg == "--shot" && hasValue)
            options.shotPath = argv[++i];
        else if (arg == "--seconds" && hasValue) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != 0 || !(options.seconds >= 0.1 && options.seconds <= 3600.0)) {
                Error("--seconds takes 0.1 to 3600");
                return false;
            }
        } else if (arg == "--set" && hasValue) {
            const std::string value = argv[++i];
            const std::size_t equals = value.rfind('=');
            char* end = nullptr;
            const float x = equals == std::string::npos ? -1.0f : std::strtof(value.c_str() + equals + 1, &end);
            if (equals == std::string::npos || equals == 0 || end == nullptr || *end != 0 || !(x >= 0.0f && x <= 1.0f)) {
                Error("--set takes TITLE=X, X from 0 to 1");
                return false;
            }
            options.values.emplace_back(value.substr(0, equals), x);
        } else {
            return false;
        }
    }
    if (!options.renderPath.empty() && options.seconds <= 0.0) {
        Error("--render needs --seconds (the longest take kept)");
        return false;
    }
    return true;
}

// JUCE's hosting gives the plug-in the program's file name (without its extension) as the host's
// name: the program runs itself again under the stand-alone host's name. Returns only when it
// already runs under it, or (message printed) when it cannot run again.
bool RunUnderHostName(char** argv)
{
    const juce::String current = juce::File(juce::String::fromUTF8(argv[0])).getFileNameWithoutExtension();
    if (current == kHostName)
        return true;
    std::string program = std::string(kHostName) + ".host";
    argv[0] = program.data();
    std::fflush(stdout);
    execv("/proc/self/exe", argv);
    Error(std::string("cannot run again as \"") + kHostName + "\"");
    return false;
}

std::string DefaultBundle()
{
    const juce::File user = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".vst3/zeph_vst3.vst3");
    if (user.isDirectory())
        return user.getFullPathName().toStdString();
    return "/usr/lib/vst3/zeph_vst3.vst3";
}

juce::File SettingsFile(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
}

std::string DefaultSettingsPath()
{
    juce::File folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        folder = juce::File(juce::String::fromUTF8(config));
    else
        folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".config");
    return folder.getChildFile("zeph/standalone-settings.xml").getFullPathName().toStdString();
}

// The settings file's device setup, its rate and block under JUCE's names; false (error printed)
// when it cannot be used. A default file that is not there yet is no setup and no error.
bool ReadSettings(const std::string& path, bool given, std::unique_ptr<juce::XmlElement>& setup)
{
    const juce::File file = SettingsFile(path);
    if (!file.existsAsFile()) {
        if (!given)
            return true;
        Error("settings " + path + ": no such file");
        return false;
    }
    juce::XmlDocument document(file);
    setup = document.getDocumentElement();
    if (setup == nullptr || document.getLastParseError().isNotEmpty()) {
        Error("settings " + path + ": not XML (" + document.getLastParseError().toStdString() + ")");
        return false;
    }
    if (!setup->hasTagName("DEVICESETUP")) {
        Error("settings " + path + ": the root element is <" + setup->getTagName().toStdString() + ">, not <DEVICESETUP>");
        return false;
    }
    // JUCE's device manager reads (and writes) audioDeviceRate and audioDeviceBufferSize; the
    // shorter names are read as well.
    const double rate = setup->getDoubleAttribute("audioDeviceRate", setup->getDoubleAttribute("sampleRate", 48000.0));
    const int block = setup->getIntAttribute("audioDeviceBufferSize", setup->getIntAttribute("bufferSize", 256));
    if (!(rate >= 8000.0 && rate <= 384000.0) || block < 16 || block > 8192) {
        Error("settings " + path + ": sampleRate lies in 8000-384000 Hz and bufferSize in 16-8192 frames");
        return false;
    }
    setup->setAttribute("audioDeviceRate", rate);
    setup->setAttribute("audioDeviceBufferSize", block);
    return true;
}

// What the settings window chose, as JUCE's device manager reads it back; false with `error` set.
// Written to a file beside the old one and renamed over it.
bool WriteSettings(const std::string& path, const juce::AudioDeviceManager& devices, const juce::StringArray& midiInputs,
                   bool deviceMidi, std::string& error)
{
    const juce::AudioDeviceManager::AudioDeviceSetup setup = devices.getAudioDeviceSetup();
    juce::XmlElement xml("DEVICESETUP");
    xml.setAttribute("deviceType", devices.getCurrentAudioDeviceType());
    xml.setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml.setAttribute("audioDeviceRate", setup.sampleRate);
    xml.setAttribute("audioDeviceBufferSize", setup.bufferSize);
    xml.setAttribute("midiInputsChosen", 1);
    xml.setAttribute("deviceMidiInput", deviceMidi ? 1 : 0);
    for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices()) {
        if (!midiInputs.contains(info.identifier))
            continue;
        auto* input = xml.createNewChildElement("MIDIINPUT");
        input->setAttribute("name", info.name);
        input->setAttribute("identifier", info.identifier);
    }
    const juce::File file = SettingsFile(path);
    if (!file.getParentDirectory().createDirectory()) {
        error = "cannot make the folder " + file.getParentDirectory().getFullPathName().toStdString();
        return false;
    }
    const juce::File part = file.getSiblingFile(file.getFileName() + ".part");
    if (!xml.writeTo(part)) {
        part.deleteFile();
        error = "cannot write " + part.getFullPathName().toStdString();
        return false;
    }
    if (!part.moveFileTo(file)) {
        part.deleteFile();
        error = "cannot rename " + part.getFullPathName().toStdString() + " to " + file.getFileName().toStdString();
        return false;
    }
    return true;
}

// The device manager with this program's own device types after JUCE's (ALSA): socket cards and
// no device at all. The socket cards' MIDI reaches the player once there is one.
class DeviceMidiRelay : public DeviceMidiSink
{
public:
    void DeviceMidi(const std::uint8_t* bytes, int size) override
    {
        if (DeviceMidiSink* to = mTo.load())
            to->DeviceMidi(bytes, size);
    }
    std::atomic<DeviceMidiSink*> mTo{nullptr};
};

class Devices : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        juce::AudioDeviceManager::createAudioDeviceTypes(types);
        types.add(CreateSocketDeviceType(&relay).release());
        types.add(CreateNullDeviceType().release());
    }
    DeviceMidiRelay relay;
};

// The MIDI inputs as the settings window lists them: the machine's (JUCE's device manager opens
// them) and a socket card's own input port while one plays.
class HostMidiPorts : public MidiPorts
{
public:
    HostMidiPorts(juce::AudioDeviceManager& devices, PluginPlayer& player) : mDevices(devices), mPlayer(player) {}

    std::vector<std::string> Names() override
    {
        std::vector<std::string> names;
        if (const std::string own = DevicePort(); !own.empty())
            names.push_back(own);
        for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
            names.push_back(info.name.toStdString());
        return names;
    }
    bool IsEnabled(const std::string& name) override
    {
        if (name == DevicePort())
            return mPlayer.DeviceMidiEnabled();
        const juce::String id = Identifier(name);
        return id.isNotEmpty() && mDevices.isMidiInputDeviceEnabled(id);
    }
    void SetEnabled(const std::string& name, bool enabled) override
    {
        if (name == DevicePort()) {
            mPlayer.SetDeviceMidiEnabled(enabled);
            return;
        }
        if (const juce::String id = Identifier(name); id.isNotEmpty())
            mDevices.setMidiInputDeviceEnabled(id, enabled);
    }
    // The input the host plays from, as the plug-in hears of it: the socket card's own port while
    // it plays, else the first of the machine's enabled inputs; empty for none.
    std::string PlayingInput()
    {
        if (const std::string own = DevicePort(); !own.empty() && mPlayer.DeviceMidiEnabled())
            return own;
        for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
            if (mDevices.isMidiInputDeviceEnabled(info.identifier))
                return info.name.toStdString();
        return {};
    }
    juce::StringArray EnabledInputs()
    {
        juce::StringArray ids;
        for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
            if (mDevices.isMidiInputDeviceEnabled(info.identifier))
                ids.add(info.identifier);
        return ids;
    }

private:
    std::string DevicePort() const
    {
        juce::AudioIODevice* device = mDevices.getCurrentAudioDevice();
        if (device == nullptr || device->getTypeName() != kSocketDeviceType)
            return {};
        return device->getName().toStdString() + " (the socket card's input)";
    }
    static juce::String Identifier(const std::string& name)
    {
        for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
            if (info.name.toStdString() == name)
                return info.identifier;
        return {};
    }

    juce::AudioDeviceManager& mDevices;
    PluginPlayer& mPlayer;
};

// The editor under a strip with the notice (when there is something to say) and the settings
// button.
class MainContent : public juce::Component
{
public:
    MainContent(std::unique_ptr<juce::AudioProcessorEditor> editor, juce::String notice, std::function<void()> openSettings)
        : mEditor(std::move(editor)), mNotice(std::move(notice))
    {
        if (mEditor != nullptr)
            addAndMakeVisible(*mEditor);
        mSettings.setButtonText("Audio/MIDI settings...");
        mSettings.setWantsKeyboardFocus(false);
        mSettings.onClick = std::move(openSettings);
        addAndMakeVisible(mSettings);
        Fit();
    }
    ~MainContent() override { mEditor.reset(); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xFF1B1E23u));
        if (mNotice.isEmpty())
            return;
        g.setColour(juce::Colour(0xFFE0B040u));
        g.setFont(15.0f);
        g.drawFittedText(mNotice, getLocalBounds().removeFromTop(kStripHeight).reduced(8, 2).withTrimmedRight(kSettingsButtonWidth + 8),
                         juce::Justification::centredLeft, 1);
    }
    void childBoundsChanged(juce::Component* child) override
    {
        if (child != &mSettings)
            Fit();
    }
    juce::AudioProcessorEditor* GetEditor() const { return mEditor.get(); }
    void SetNotice(const juce::String& notice)
    {
        mNotice = notice;
        repaint();
    }
    juce::Point<int> SettingsButtonCentre() const { return mSettings.getBounds().getCentre(); }

private:
    void Fit()
    {
        const int width = mEditor != nullptr ? mEditor->getWidth() : 640;
        const int height = mEditor != nullptr ? mEditor->getHeight() : 200;
        if (mEditor != nullptr)
            mEditor->setTopLeftPosition(0, kStripHeight);
        setSize(std::max(width, 420), height + kStripHeight);
        mSettings.setBounds(getWidth() - kSettingsButtonWidth - 4, 3, kSettingsButtonWidth, kStripHeight - 6);
    }

    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
    juce::String mNotice;
    juce::TextButton mSettings;
};

class MainWindow : public juce::DocumentWindow, private juce::Timer
{
public:
    explicit MainWindow(std::unique_ptr<MainContent> content)
        : juce::DocumentWindow("Zeph", juce::Colours::black, juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(content.release(), true);
        setTopLeftPosition(40, 40);
        setVisible(true);
        toFront(true);
        // The plug-in maps its window a little later: tried until it is there (5 s at most).
        startTimer(kFocusRetryMs);
    }
    void closeButtonPressed() override { gQuitAsked = true; }

    // The editor takes the keyboard focus (the computer keyboard plays without a click into the
    // window first) once the window has it; the plug-in's window is then given the X input focus.
    bool FocusEditor()
    {
        auto* content = dynamic_cast<MainContent*>(getContentComponent());
        if (content == nullptr || content->GetEditor() == nullptr || getPeer() == nullptr)
            return false;
        content->GetEditor()->grabKeyboardFocus();
        return FocusEmbeddedEditor(reinterpret_cast<unsigned long>(getPeer()->getNativeHandle()));
    }

private:
    // FocusEditor, with "editor-focused" printed the first time the plug-in's window takes the focus.
    bool Focus()
    {
        const bool focused = FocusEditor();
        if (focused && !mFocusedOnce) {
            mFocusedOnce = true;
            std::printf("editor-focused\n");
            std::fflush(stdout);
        }
        return focused;
    }
    void timerCallback() override
    {
        if (Focus() || ++mFocusTries >= kFocusTries)
            stopTimer();
    }
    void activeWindowStatusChanged() override
    {
        juce::DocumentWindow::activeWindowStatusChanged();
        if (isActiveWindow())
            Focus();
    }

    int mFocusTries = 0;
    bool mFocusedOnce = false;
};

bool WriteShot(unsigned long window, const std::string& path)
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    if (!Zeph::HostTool::XWindow::Capture(window, width, height, pixels))
        return false;
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(pixels[static_cast<std::size_t>(y * width + x)]));
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    const juce::File part = file.getSiblingFile(file.getFileName() + ".part");
    {
        part.deleteFile();
        juce::FileOutputStream stream(part);
        if (!stream.openedOk())
            return false;
        juce::PNGImageFormat png;
        if (!png.writeImageToStream(image, stream))
            return false;
    }
    return part.moveFileTo(file);
}

// Ends the message loop once asked to (the close button, a signal), when the take is full or when
// the asked seconds of sound have played; shows why a device stopped by itself. `closing` runs
// first, while the message thread is still free.
class QuitWatch : public juce::Timer
{
public:
    QuitWatch(PluginPlayer& player, double seconds, std::function<void(const std::string&)> deviceStopped,
              std::function<void()> closing)
        : mPlayer(player), mSeconds(seconds), mDeviceStopped(std::move(deviceStopped)), mClosing(std::move(closing))
    {
        startTimer(kQuitCheckMs);
    }
    void timerCallback() override
    {
        if (const std::string error = mPlayer.TakeDeviceError(); !error.empty())
            mDeviceStopped(error);
        const bool played = mSeconds > 0.0 && mPlayer.PlayedSeconds() >= mSeconds;
        if (gQuitAsked || played || mPlayer.TakeFull()) {
            stopTimer();
            mClosing();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

private:
    PluginPlayer& mPlayer;
    double mSeconds;
    std::function<void(const std::string&)> mDeviceStopped;
    std::function<void()> mClosing;
};

// Sees a close asked by a signal or the close button on its own thread and runs `closing` there at
// once, however long the message thread stays busy; stopped and joined by its destructor.
class CloseWatch
{
public:
    explicit CloseWatch(std::function<void()> closing)
        : mThread([this, closing = std::move(closing)] {
              while (!mStop) {
                  if (gQuitAsked) {
                      closing();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(kCloseWatchMs));
              }
          })
    {
    }
    ~CloseWatch()
    {
        mStop = true;
        mThread.join();
    }

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// The shutdown held until the file ZEPH_STANDALONE_HOLD_CLOSE names exists (a bounded wait).
void HoldCloseWhenAsked()
{
    const char* file = std::getenv("ZEPH_STANDALONE_HOLD_CLOSE");
    if (file == nullptr || *file == 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kHoldCloseMaxSeconds);
    std::error_code error;
    while (!std::filesystem::exists(file, error) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(kHoldCloseCheckMs));
}

void PrintDevice(juce::AudioDeviceManager& devices)
{
    juce::AudioIODevice* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
        std::printf("device\t%s\t\t0\t0\n", devices.getCurrentAudioDeviceType().toRawUTF8());
    else
        std::printf("device\t%s\t%s\t%.0f\t%d\n", devices.getCurrentAudioDeviceType().toRawUTF8(), device->getName().toRawUTF8(),
                    device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
    std::fflush(stdout);
}

int Run(const Options& options)
{
    const std::string bundle = options.bundle.empty() ? DefaultBundle() : options.bundle;
    if (!juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(bundle.c_str())).isDirectory()) {
        Error("no plug-in bundle at " + bundle);
        return 1;
    }
    std::unique_ptr<juce::XmlElement> setup;
    const std::string settingsPath = options.settingsGiven ? options.settingsPath : DefaultSettingsPath();
    if (!ReadSettings(settingsPath, options.settingsGiven, setup))
        return 1;
    if (!Zeph::HostTool::XWindow::Open()) {
        Error("no X display");
        return 1;
    }

    // The sound: the asked device, else no device (with a notice saying why).
    Devices devices;
    juce::String notice;
    juce::String failure;
    const bool nullChosen = setup != nullptr && setup->getStringAttribute("deviceType") == kNullDeviceType;
    if (!options.noAudio) {
        failure = devices.initialise(0, 2, setup.get(), true);
        // With no sound card and no socket card the first type with a device is no device: that is
        // no sound card unless the settings chose it.
        const bool none = devices.getCurrentAudioDevice() == nullptr || devices.getCurrentAudioDeviceType() == kNullDeviceType;
        if (failure.isEmpty() && none && !nullChosen)
            failure = "no sound card found";
        else if (failure.isEmpty() && setup != nullptr && setup->getStringAttribute("deviceType").isNotEmpty()
                 && devices.getCurrentAudioDeviceType() != setup->getStringAttribute("deviceType"))
            notice = "The settings' audio device (" + setup->getStringAttribute("deviceType") + ") could not be opened.";
    }
    if (options.noAudio || failure.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr) {
        if (failure.isNotEmpty())
            notice = "No audio device (" + failure + "): the editor works, nothing is heard.";
        devices.closeAudioDevice();
        devices.getAvailableDeviceTypes(); // creates the types when nothing was opened yet
        devices.setCurrentAudioDeviceType(kNullDeviceType, false);
        juce::AudioDeviceManager::AudioDeviceSetup null;
        null.outputDeviceName = kNullDeviceType;
        null.sampleRate = setup != nullptr ? setup->getDoubleAttribute("audioDeviceRate", 48000.0) : 48000.0;
        null.bufferSize = setup != nullptr ? setup->getIntAttribute("audioDeviceBufferSize", 256) : 256;
        null.useDefaultOutputChannels = true;
        null.useDefaultInputChannels = false;
        const juce::String nullFailure = devices.setAudioDeviceSetup(null, true);
        if (nullFailure.isNotEmpty()) {
            Error("the null audio device: " + nullFailure.toStdString());
            return 1;
        }
    }
    if (notice.isNotEmpty()) {
        std::printf("notice\t%s\n", notice.toRawUTF8());
        std::fflush(stdout);
    }
    juce::AudioIODevice* device = devices.getCurrentAudioDevice();
    if (device == nullptr) {
        Error("no audio device could be opened");
        return 1;
    }
    const double rate = device->getCurrentSampleRate();
    const int block = device->getCurrentBufferSizeSamples();

    juce::VST3PluginFormat format;
    const auto found = Zeph::HostTool::FindPlugins(format, juce::String::fromUTF8(bundle.c_str()));
    const juce::PluginDescription* description = Zeph::HostTool::ChoosePlugin(found, options.plugin);
    if (description == nullptr) {
        Error("no plug-in found in " + bundle);
        return 1;
    }
    std::unique_ptr<juce::AudioPluginInstance> instance = Zeph::HostTool::CreatePlugin(format, *description, rate, block);
    if (instance == nullptr) {
        Error("the plug-in in " + bundle + " could not be created");
        return 1;
    }

    PluginPlayer player(*instance, rate, block);
    if (!options.renderPath.empty())
        player.KeepTake(options.seconds, rate);
    devices.relay.mTo = &player;
    if (setup != nullptr)
        player.SetDeviceMidiEnabled(setup->getIntAttribute("deviceMidiInput", 1) != 0);
    // The machine's MIDI inputs into the player's inbox: those the settings chose, else all.
    devices.addMidiInputDeviceCallback({}, &player);
    const bool midiChosen = setup != nullptr && setup->getIntAttribute("midiInputsChosen", 0) != 0;
    for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices()) {
        if (!midiChosen)
            devices.setMidiInputDeviceEnabled(info.identifier, true);
        if (devices.isMidiInputDeviceEnabled(info.identifier))
            std::printf("midi-input\t%s\n", info.name.toRawUTF8());
    }
    HostMidiPorts ports(devices, player);

    // The plug-in hears which MIDI input plays whenever that changes (its hardware controller
    // follows it).
    std::unique_ptr<HostInterface> hostInterface;
    std::string reportedInput;
    const auto reportMidiInput = [&] {
        const std::string input = ports.PlayingInput();
        if (hostInterface == nullptr || input.empty() || input == reportedInput)
            return;
        reportedInput = input;
        std::printf("midi-input-reported\t%s\t%s\n", input.c_str(), hostInterface->ReportMidiInput(input) ? "taken" : "refused");
        std::fflush(stdout);
    };

    // The settings window, opened from the strip's button (once: again brings it to the front).
    std::unique_ptr<SettingsWindow> settings;
    MainContent* content = nullptr;
    const auto settingsChanged = [&](const juce::String& error) {
        PrintDevice(devices);
        reportMidiInput();
        if (error.isNotEmpty())
            std::printf("notice\t%s\n", error.toRawUTF8());
        std::string writeError;
        if (WriteSettings(settingsPath, devices, ports.EnabledInputs(), player.DeviceMidiEnabled(), writeError))
            std::printf("settings-saved\t%s\n", settingsPath.c_str());
        else
            std::printf("settings-error\t%s\n", writeError.c_str());
        std::fflush(stdout);
        if (content != nullptr)
            content->SetNotice(devices.getCurrentAudioDevice() == nullptr ? "No audio device plays: choose one in the settings." : "");
    };
    const auto openSettings = [&] {
        if (settings == nullptr) {
            settings = std::make_unique<SettingsWindow>(devices, ports, settingsChanged, [&] {
                std::printf("settings-closed\n");
                std::fflush(stdout);
                juce::MessageManager::callAsync([&settings] { settings.reset(); });
            });
            settings->setTopLeftPosition(80, 80);
        }
        settings->Panel().Refresh();
        settings->setVisible(true);
        settings->toFront(true);
        if (settings->getPeer() != nullptr)
            std::printf("settings-open\t%lu\n", reinterpret_cast<unsigned long>(settings->getPeer()->getNativeHandle()));
        std::fflush(stdout);
    };

    // The plug-in's stand-alone host interface: it may ask for the settings, say which MIDI device
    // its hardware controller uses, and send MIDI to play.
    HostRequests requests;
    requests.openSettings = [&] { juce::MessageManager::callAsync([&] { openSettings(); }); };
    requests.midiDevice = [](const std::string& name) {
        std::printf("midi-device\t%s\n", name.c_str());
        std::fflush(stdout);
    };
    requests.playMidi = [&player](const std::uint8_t* bytes, int size) {
        // The message sounds from the first block that starts at or after `before` and at most one
        // block after the frames played once it is handed over (this thread may lag the audio).
        const auto before = static_cast<long long>(player.PlayedFrames());
        player.HostMidi(bytes, size);
        std::string hex;
        for (int k = 0; k < size; ++k) {
            char two[3];
            std::snprintf(two, sizeof(two), "%02x", bytes[k]);
            hex += two;
        }
        std::printf("host-midi\t%lld\t%s\t%lld\n", static_cast<long long>(player.PlayedFrames()), hex.c_str(), before);
        std::fflush(stdout);
    };
    struct Vst3Component : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        void* component = nullptr;
    } vst3;
    instance->getExtensions(vst3);
    hostInterface = RegisterWithPlugin(vst3.component, std::move(requests));
    if (hostInterface != nullptr) {
        std::printf("host-interface\tregistered\n");
        std::fflush(stdout);
        reportMidiInput();
    } else {
        std::printf("notice\tthe plug-in has no stand-alone host interface\n");
    }
    std::fflush(stdout);

    for (const auto& [title, x] : options.values) {
        juce::AudioProcessorParameter* parameter = nullptr;
        for (auto* candidate : instance->getParameters())
            if (candidate->getName(1024).toStdString() == title)
                parameter = candidate;
        if (parameter == nullptr) {
            Error("no parameter \"" + title + "\"");
            return 1;
        }
        parameter->setValueNotifyingHost(x);
    }

    auto mainContent = std::make_unique<MainContent>(std::unique_ptr<juce::AudioProcessorEditor>(instance->createEditorIfNeeded()),
                                                     notice, openSettings);
    content = mainContent.get();
    auto window = std::make_unique<MainWindow>(std::move(mainContent));
    devices.addAudioCallback(&player);
    const auto windowId = reinterpret_cast<unsigned long>(window->getPeer() != nullptr ? window->getPeer()->getNativeHandle() : nullptr);
    // Asked to end from here on, it writes its take first (a signal right after "ready" included).
    std::signal(SIGTERM, AskToQuit);
    std::signal(SIGINT, AskToQuit);
    const juce::Point<int> button = content->SettingsButtonCentre();
    std::printf("ready\t%d\t%lu\t%.0f\t%d\t%s\t%s\t%s\t%d\t%d\n", static_cast<int>(getpid()), windowId, rate, block,
                devices.getCurrentAudioDeviceType().toRawUTF8(), device->getName().toRawUTF8(),
                juce::File::getSpecialLocation(juce::File::currentApplicationFile).getFileNameWithoutExtension().toRawUTF8(),
                button.x, button.y);
    std::fflush(stdout);

    {
        // Once, from the close watch's thread or the message thread, whichever sees the end first;
        // both stop before hostInterface goes.
        std::atomic<bool> closed{false};
        const auto closing = [&] {
            if (closed.exchange(true))
                return;
            // The console hears it before the shutdown keeps the message thread from its commands.
            if (hostInterface != nullptr)
                hostInterface->Closing();
            std::printf("closing\n");
            std::fflush(stdout);
        };
        CloseWatch closeWatch(closing);
        QuitWatch watch(player, options.seconds, [&](const std::string& error) {
            std::printf("notice\tThe audio device stopped: %s\n", error.c_str());
            std::fflush(stdout);
            content->SetNotice("The audio device stopped (" + juce::String::fromUTF8(error.c_str()) + "): choose one in the settings.");
            if (settings != nullptr)
                settings->Panel().Refresh();
        }, closing);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }
    HoldCloseWhenAsked();
    settings.reset();

    int result = 0;
    if (!options.shotPath.empty() && !WriteShot(windowId, options.shotPath)) {
        Error("the window's pixels could not be written to " + options.shotPath);
        result = 1;
    }
    devices.removeAudioCallback(&player);
    devices.removeMidiInputDeviceCallback({}, &player);
    devices.closeAudioDevice();
    devices.relay.mTo = nullptr;
    if (player.DroppedMidi() > 0)
        std::printf("notice\t%d MIDI messages dropped (the inbox was full)\n", player.DroppedMidi());
    window.reset();
    hostInterface.reset();
    instance->releaseResources();
    if (!options.renderPath.empty()) {
        std::string error;
        const int takeRate = static_cast<int>(player.PreparedRate());
        if (!player.WriteTake(options.renderPath, takeRate, error)) {
            Error("the take could not be written: " + error);
            result = 1;
        } else {
            std::printf("rendered\t%s\t%zu\t%d\n", options.renderPath.c_str(), player.KeptFrames(), takeRate);
        }
    }
    instance.reset();
    Zeph::HostTool::XWindow::Close();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options))
        return Usage();
    if (!RunUnderHostName(argv))
        return 1;
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = Run(options);
    }
    std::fflush(stdout);
    return result;
}
