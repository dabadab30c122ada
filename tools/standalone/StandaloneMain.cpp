// zeph-standalone: the product played without a DAW. It loads the installed VST 3 bundle through
// JUCE's hosting, names itself "Standalone Kestova" to the plug-in (the host in which the letter
// rows of the computer keyboard play notes), shows the editor in a window of its own and plays
// through an audio device (ALSA) with the machine's MIDI inputs, or through no device at all.
//
//   zeph-standalone [--bundle PATH] [--no-audio] [--settings FILE] [--render FILE] [--seconds S]
//                   [--shot FILE] [--plugin NAME]
//
// It prints tab-separated records on standard output: "ready" once the editor shows and the sound
// runs (pid, editor window, rate, block, device type, device), "notice" for what the window's notice
// says, "rendered" when the take is written, "error" for what ended it. SIGTERM or SIGINT end it
// as the window's close button does: the take is written first.

#include "AudioOutput.h"
#include "EditorFocus.h"
#include "PluginRender.h"
#include "XWindowAccess.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Zeph::Standalone;

constexpr const char* kHostName = "Standalone Kestova";
constexpr int kNoticeHeight = 28;
constexpr int kQuitCheckMs = 20;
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
    std::string renderPath;
    std::string shotPath;
    double seconds = 0.0;
    bool noAudio = false;
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: zeph-standalone [--bundle PATH] [--no-audio] [--settings FILE] [--render FILE]\n"
                 "                       [--seconds S] [--shot FILE] [--plugin NAME]\n"
                 "  --bundle PATH    the VST 3 bundle (default: ~/.vst3/zeph_vst3.vst3, then\n"
                 "                   /usr/lib/vst3/zeph_vst3.vst3)\n"
                 "  --no-audio       play on no device (keeps a device's clock, makes no sound)\n"
                 "  --settings FILE  the audio device's settings: a DEVICESETUP element as JUCE's device\n"
                 "                   manager writes it (deviceType, audioOutputDeviceName, sampleRate,\n"
                 "                   bufferSize)\n"
                 "  --render FILE    what was played, written as a stereo WAV file at the end (needs\n"
                 "                   --seconds: the longest take kept)\n"
                 "  --seconds S      end after S seconds of sound (0.1 to 3600)\n"
                 "  --shot FILE      the window's pixels at the end, as PNG\n"
                 "  --plugin NAME    the plug-in class in the bundle (default: the first)\n");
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
        else if (arg == "--settings" && hasValue)
            options.settingsPath = argv[++i];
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

// The settings file's device setup; false (error printed) when it cannot be used.
bool ReadSettings(const std::string& path, std::unique_ptr<juce::XmlElement>& setup)
{
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    if (!file.existsAsFile()) {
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
    const double rate = setup->getDoubleAttribute("sampleRate", 48000.0);
    const int block = setup->getIntAttribute("bufferSize", 256);
    if (!(rate >= 8000.0 && rate <= 384000.0) || block < 16 || block > 8192) {
        Error("settings " + path + ": sampleRate lies in 8000-384000 Hz and bufferSize in 16-8192 frames");
        return false;
    }
    return true;
}

// The editor under a notice line (shown only when there is something to say).
class MainContent : public juce::Component
{
public:
    MainContent(std::unique_ptr<juce::AudioProcessorEditor> editor, juce::String notice)
        : mEditor(std::move(editor)), mNotice(std::move(notice))
    {
        if (mEditor != nullptr)
            addAndMakeVisible(*mEditor);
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
        g.drawFittedText(mNotice, getLocalBounds().removeFromTop(kNoticeHeight).reduced(8, 2),
                         juce::Justification::centredLeft, 1);
    }
    void childBoundsChanged(juce::Component*) override { Fit(); }
    juce::AudioProcessorEditor* GetEditor() const { return mEditor.get(); }

private:
    void Fit()
    {
        const int top = mNotice.isEmpty() ? 0 : kNoticeHeight;
        const int width = mEditor != nullptr ? mEditor->getWidth() : 640;
        const int height = mEditor != nullptr ? mEditor->getHeight() : 200;
        if (mEditor != nullptr)
            mEditor->setTopLeftPosition(0, top);
        setSize(std::max(width, 320), height + top);
    }

    std::unique_ptr<juce::AudioProcessorEditor> mEditor;
    juce::String mNotice;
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
    void timerCallback() override
    {
        if (FocusEditor() || ++mFocusTries >= kFocusTries)
            stopTimer();
    }
    void activeWindowStatusChanged() override
    {
        juce::DocumentWindow::activeWindowStatusChanged();
        if (isActiveWindow())
            FocusEditor();
    }

    int mFocusTries = 0;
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
// the asked seconds of sound have played.
class QuitWatch : public juce::Timer
{
public:
    QuitWatch(PluginPlayer& player, double rate, double seconds) : mPlayer(player), mRate(rate), mSeconds(seconds)
    {
        startTimer(kQuitCheckMs);
    }
    void timerCallback() override
    {
        const bool played = mSeconds > 0.0 && static_cast<double>(mPlayer.PlayedFrames()) >= mSeconds * mRate;
        if (gQuitAsked || played || mPlayer.TakeFull()) {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

private:
    PluginPlayer& mPlayer;
    double mRate;
    double mSeconds;
};

int Run(const Options& options)
{
    const std::string bundle = options.bundle.empty() ? DefaultBundle() : options.bundle;
    if (!juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(bundle.c_str())).isDirectory()) {
        Error("no plug-in bundle at " + bundle);
        return 1;
    }
    std::unique_ptr<juce::XmlElement> setup;
    if (!options.settingsPath.empty() && !ReadSettings(options.settingsPath, setup))
        return 1;
    if (!Zeph::HostTool::XWindow::Open()) {
        Error("no X display");
        return 1;
    }

    // The sound: the asked device, else no device (with a notice saying why).
    juce::AudioDeviceManager devices;
    juce::String notice;
    juce::String failure;
    if (!options.noAudio) {
        // JUCE's own device types only (ALSA here): the null device is no sound card.
        failure = devices.initialise(0, 2, setup.get(), true);
        if (failure.isEmpty() && devices.getCurrentAudioDevice() == nullptr)
            failure = "no sound card found";
    }
    if (options.noAudio || failure.isNotEmpty()) {
        if (failure.isNotEmpty())
            notice = "No audio device (" + failure + "): the editor works, nothing is heard.";
        devices.closeAudioDevice();
        devices.addAudioDeviceType(CreateNullDeviceType());
        devices.setCurrentAudioDeviceType(kNullDeviceType, false);
        juce::AudioDeviceManager::AudioDeviceSetup null;
        null.outputDeviceName = kNullDeviceType;
        null.sampleRate = setup != nullptr ? setup->getDoubleAttribute("sampleRate", 48000.0) : 48000.0;
        null.bufferSize = setup != nullptr ? setup->getIntAttribute("bufferSize", 256) : 256;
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

    PluginPlayer player(*instance);
    if (!options.renderPath.empty())
        player.KeepTake(options.seconds, rate);
    // The machine's MIDI inputs, each into the player's inbox.
    std::vector<std::unique_ptr<juce::MidiInput>> inputs;
    for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices()) {
        if (auto input = juce::MidiInput::openDevice(info.identifier, &player)) {
            input->start();
            std::printf("midi-input\t%s\n", info.name.toRawUTF8());
            inputs.push_back(std::move(input));
        }
    }

    auto window = std::make_unique<MainWindow>(
        std::make_unique<MainContent>(std::unique_ptr<juce::AudioProcessorEditor>(instance->createEditorIfNeeded()), notice));
    devices.addAudioCallback(&player);
    const auto windowId = reinterpret_cast<unsigned long>(window->getPeer() != nullptr ? window->getPeer()->getNativeHandle() : nullptr);
    std::printf("ready\t%d\t%lu\t%.0f\t%d\t%s\t%s\t%s\n", static_cast<int>(getpid()), windowId, rate, block,
                devices.getCurrentAudioDeviceType().toRawUTF8(), device->getName().toRawUTF8(),
                juce::File::getSpecialLocation(juce::File::currentApplicationFile).getFileNameWithoutExtension().toRawUTF8());
    std::fflush(stdout);

    std::signal(SIGTERM, AskToQuit);
    std::signal(SIGINT, AskToQuit);
    {
        QuitWatch watch(player, rate, options.seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    int result = 0;
    if (!options.shotPath.empty() && !WriteShot(windowId, options.shotPath)) {
        Error("the window's pixels could not be written to " + options.shotPath);
        result = 1;
    }
    devices.removeAudioCallback(&player);
    devices.closeAudioDevice();
    for (auto& input : inputs)
        input->stop();
    inputs.clear();
    if (player.DroppedMidi() > 0)
        std::printf("notice\t%d MIDI messages dropped (the inbox was full)\n", player.DroppedMidi());
    window.reset();
    instance->releaseResources();
    if (!options.renderPath.empty()) {
        std::string error;
        if (!player.WriteTake(options.renderPath, static_cast<int>(rate), error)) {
            Error("the take could not be written: " + error);
            result = 1;
        } else {
            std::printf("rendered\t%s\t%zu\t%.0f\n", options.renderPath.c_str(), player.KeptFrames(), rate);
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
