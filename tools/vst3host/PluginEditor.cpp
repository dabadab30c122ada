#include "PluginEditor.h"

#include "PluginRender.h"
#include "XWindowAccess.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace juce {
// JUCE's Linux message loop: dispatches one batch of events, sleeping until one arrives unless
// asked to return at once.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Zeph::HostTool {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the message loop for about `milliseconds`, sleeping between events as a desktop host's
// loop does (JUCE's runDispatchLoopUntil polls every millisecond, which would be measured as
// the editor's idle cost).
void Pump(int milliseconds)
{
    auto done = std::make_shared<bool>(false);
    juce::Timer::callAfterDelay(std::max(1, milliseconds), [done] { *done = true; });
    while (!*done)
        juce::dispatchNextMessageOnSystemQueue(false);
}

unsigned long WindowOf(juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool Empty() const { return pixels.empty(); }
    std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool operator==(const Frame& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

Frame Capture(juce::Component& window)
{
    Frame frame;
    if (!XWindow::Capture(WindowOf(window), frame.width, frame.height, frame.pixels))
        frame = Frame{};
    return frame;
}

// The host paints its own part black: a frame shows the editor once anything else is there.
bool ShowsEditor(const Frame& frame)
{
    for (std::uint32_t pixel : frame.pixels)
        if ((pixel & 0xFFFFFFu) != 0)
            return true;
    return false;
}

// Waits until the window shows the editor and two captures agree; an empty frame on timeout.
Frame WaitForSettledFrame(juce::Component& window, double timeoutSeconds, const Frame* differentFrom = nullptr)
{
    const auto start = Clock::now();
    Frame last;
    while (MillisecondsSince(start) < timeoutSeconds * 1000.0) {
        Pump(15);
        Frame frame = Capture(window);
        const bool changed = differentFrom == nullptr || !(frame == *differentFrom);
        if (!frame.Empty() && ShowsEditor(frame) && changed && frame == last)
            return frame;
        last = std::move(frame);
    }
    return {};
}

bool WritePng(const Frame& frame, const std::string& path)
{
    juce::Image image(juce::Image::ARGB, frame.width, frame.height, false);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            image.setPixelAt(x, y, juce::Colour(frame.At(x, y)));
    juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(path.c_str()));
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, stream);
}

void PrintProbes(const Frame& frame, const char* stage, const EditorOptions& options)
{
    for (const auto& [x, y] : options.probes) {
        if (frame.Contains(x, y))
            std::printf("pixel\t%s\t%d\t%d\t%06X\n", stage, x, y, frame.At(x, y) & 0xFFFFFFu);
        else
            std::printf("pixel\t%s\t%d\t%d\tnone\n", stage, x, y);
    }
}

juce::AudioProcessorParameter* FindParameter(juce::AudioPluginInstance& instance, const std::string& title)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName(1024).toStdString() == title)
            return parameter;
    return nullptr;
}

// Counts the host's view of one parameter's edits (any thread).
class GestureCounter : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int, float) override { ++performs; }
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }

    std::atomic<int> begins{0};
    std::atomic<int> performs{0};
    std::atomic<int> ends{0};
};

// Spectral centroid (Hz) of the last 4096 frames of a held A2, rendered on a thread of its own
// as an audio thread would.
double HeldNoteCentroid(juce::AudioPluginInstance& instance, double rate)
{
    constexpr int kBlock = 512;
    constexpr int kWindow = 4096;
    const int blocks = static_cast<int>(rate * 1.0) / kBlock;
    std::vector<float> tail;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(std::max(2, instance.getTotalNumOutputChannels()), kBlock);
        for (int block = 0; block < blocks + 40; ++block) {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100)), 0);
            if (block == blocks)
                midi.addEvent(juce::MidiMessage::noteOff(1, 45), 0);
            buffer.clear();
            instance.processBlock(buffer, midi);
            if (block < blocks && block >= blocks - kWindow / kBlock)
                tail.insert(tail.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        }
    });
    audio.join();
    if (tail.size() < static_cast<std::size_t>(kWindow))
        return 0.0;
    double weighted = 0.0;
    double total = 0.0;
    for (int bin = 1; bin < kWindow / 2; ++bin) {
        double re = 0.0;
        double im = 0.0;
        for (int n = 0; n < kWindow; ++n) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * n / (kWindow - 1));
            const double phase = 2.0 * juce::MathConstants<double>::pi * bin * n / kWindow;
            re += hann * tail[static_cast<std::size_t>(n)] * std::cos(phase);
            im -= hann * tail[static_cast<std::size_t>(n)] * std::sin(phase);
        }
        const double magnitude = std::sqrt(re * re + im * im);
        weighted += magnitude * bin * rate / kWindow;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The plug-in's editor in a top-level window of its own.
std::unique_ptr<juce::AudioProcessorEditor> OpenEditor(juce::AudioPluginInstance& instance, float scale)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    if (scale != 1.0f)
        editor->setScaleFactor(scale);
    editor->setTopLeftPosition(20, 20);
    editor->addToDesktop(0);
    editor->setVisible(true);
    editor->toFront(false);
    return editor;
}

} // namespace

int RunEditor(const EditorOptions& options)
{
    if (!XWindow::Open()) {
        std::printf("error\tno X display\n");
        return 1;
    }
    juce::VST3PluginFormat format;
    const auto found = FindPlugins(format, options.where);
    const juce::PluginDescription* description = ChoosePlugin(found, options.plugin);
    if (description == nullptr)
        return 1;
    // The host's own fds (its message queue, its display) before the plug-in comes.
    juce::Desktop::getInstance().getDisplays();
    const std::vector<int> hostFds = juce::LinuxEventLoopInternal::getRegisteredFds();
    constexpr double kRate = 48000.0;
    auto instance = CreatePlugin(format, *description, kRate, 512);
    if (instance == nullptr)
        return 1;

    XWindow::ParkPointer();
    const auto openStart = Clock::now();
    auto editor = OpenEditor(*instance, options.scale);
    if (editor == nullptr) {
        std::printf("error\tthe plug-in has no editor\n");
        return 1;
    }
    Frame frame = WaitForSettledFrame(*editor, options.timeoutSeconds);
    if (frame.Empty()) {
        std::printf("error\tno frame within %.1f s\n", options.timeoutSeconds);
        return 1;
    }
    std::printf("open\t%.1f\n", MillisecondsSince(openStart));
    std::printf("size\t%d\t%d\n", frame.width, frame.height);
    PrintProbes(frame, "open", options);
    if (!options.screenshotPath.empty() && !WritePng(frame, options.screenshotPath)) {
        std::printf("error\tcannot write %s\n", options.screenshotPath.c_str());
        return 1;
    }

    for (std::size_t k = 0; k < options.clicks.size(); ++k) {
        const EditorOptions::Click& click = options.clicks[k];
        if (!XWindow::Drag(WindowOf(*editor), click.x, click.y, 0, [] { Pump(20); })) {
            std::printf("error\tno XTEST extension\n");
            return 1;
        }
        Frame changed = WaitForSettledFrame(*editor, 3.0, &frame);
        if (!changed.Empty())
            frame = std::move(changed);
        const std::string stage = "click" + std::to_string(k + 1);
        PrintProbes(frame, stage.c_str(), options);
        if (!click.shotPath.empty() && !WritePng(frame, click.shotPath)) {
            std::printf("error\tcannot write %s\n", click.shotPath.c_str());
            return 1;
        }
    }

    for (const auto& [title, value] : options.earlierAutomation) {
        auto* parameter = FindParameter(*instance, title);
        if (parameter == nullptr) {
            std::printf("error\tno parameter %s\n", title.c_str());
            return 1;
        }
        parameter->setValueNotifyingHost(value);
    }
    if (!options.automateTitle.empty()) {
        auto* parameter = FindParameter(*instance, options.automateTitle);
        if (parameter == nullptr) {
            std::printf("error\tno parameter %s\n", options.automateTitle.c_str());
            return 1;
        }
        parameter->setValueNotifyingHost(options.automateValue);
        Frame changed = WaitForSettledFrame(*editor, 3.0, &frame);
        if (!changed.Empty())
            frame = std::move(changed);
        std::printf("value\tautomated\t%.4f\n", parameter->getValue());
        PrintProbes(frame, "automated", options);
    }

    if (options.dragX >= 0) {
        auto* parameter = options.dragTitle.empty() ? nullptr : FindParameter(*instance, options.dragTitle);
        GestureCounter counter;
        if (parameter != nullptr) {
            parameter->addListener(&counter);
            std::printf("value\tbefore-drag\t%.4f\n", parameter->getValue());
            std::printf("centroid\tbefore-drag\t%.1f\n", HeldNoteCentroid(*instance, kRate));
        }
        if (!XWindow::Drag(WindowOf(*editor), options.dragX, options.dragY, options.dragDy, [] { Pump(20); })) {
            std::printf("error\tno XTEST extension\n");
            return 1;
        }
        Frame changed = WaitForSettledFrame(*editor, 3.0, &frame);
        if (!changed.Empty())
            frame = std::move(changed);
        PrintProbes(frame, "dragged", options);
        if (parameter != nullptr) {
            Pump(50);
            parameter->removeListener(&counter);
            std::printf("gesture\t%d\t%d\t%d\n", counter.begins.load(), counter.performs.load(), counter.ends.load());
            std::printf("value\tdragged\t%.4f\n", parameter->getValue());
            std::printf("centroid\tdragged\t%.1f\n", HeldNoteCentroid(*instance, kRate));
        }
    }

    if (options.reopen > 0) {
        // One round first, so the memory measured after the rounds is not the first reopen's.
        const long before = ResidentKilobytes();
        for (int round = 1; round <= options.reopen; ++round) {
            const auto start = Clock::now();
            editor.reset();
            Pump(10);
            editor = OpenEditor(*instance, options.scale);
            Frame reopened = editor != nullptr ? WaitForSettledFrame(*editor, options.timeoutSeconds) : Frame{};
            if (reopened.Empty()) {
                std::printf("error\treopen %d showed no frame\n", round);
                return 1;
            }
            frame = std::move(reopened);
            std::printf("reopen\t%d\t%.1f\n", round, MillisecondsSince(start));
        }
        std::printf("rss_kb\t%ld\t%ld\n", before, ResidentKilobytes());
    }

    if (options.reference) {
        // The same steps for an empty host window of the editor's size that paints itself grey:
        // what a window costs to show in this process and on this X server.
        const auto bounds = editor->getBounds();
        struct Plain : juce::Component
        {
            void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::grey); }
        };
        const auto start = Clock::now();
        Plain plain;
        plain.setOpaque(true);
        plain.setBounds(bounds.withPosition(bounds.getX() + 20, bounds.getY() + 20));
        plain.addToDesktop(0);
        plain.setVisible(true);
        if (WaitForSettledFrame(plain, options.timeoutSeconds).Empty()) {
            std::printf("error\tthe reference window showed no frame\n");
            return 1;
        }
        std::printf("open-reference\t%.1f\n", MillisecondsSince(start));
    }

    if (options.idleSeconds > 0.0) {
        // The same wait with the editor closed is the reference: the plug-in's and the host's
        // own timers.
        const auto measure = [&options] {
            Pump(200);
            const double cpuStart = ProcessCpuSeconds();
            const auto start = Clock::now();
            Pump(static_cast<int>(options.idleSeconds * 1000.0));
            const double wall = MillisecondsSince(start) / 1000.0;
            return std::make_pair(wall, 100.0 * (ProcessCpuSeconds() - cpuStart) / wall);
        };
        const auto open = measure();
        std::printf("idle\t%.2f\t%.3f\n", open.first, open.second);
        // The reference: an empty host window of the same size in place of the editor (what
        // the host's own window costs: JUCE's peers run a display-rate timer each).
        const auto bounds = editor->getBounds();
        editor.reset();
        {
            juce::Component empty;
            empty.setOpaque(true);
            empty.setBounds(bounds);
            empty.addToDesktop(0);
            empty.setVisible(true);
            const auto reference = measure();
            std::printf("idle-reference\t%.2f\t%.3f\n", reference.first, reference.second);
        }
        editor = OpenEditor(*instance, options.scale);
        if (editor == nullptr || WaitForSettledFrame(*editor, options.timeoutSeconds).Empty()) {
            std::printf("error\tthe editor did not reopen after the idle measure\n");
            return 1;
        }
    }

    if (!options.finalShotPath.empty()) {
        Frame last = Capture(*editor);
        if (last.Empty() || !WritePng(last, options.finalShotPath)) {
            std::printf("error\tcannot write %s\n", options.finalShotPath.c_str());
            return 1;
        }
    }
    if (options.releaseWithEditorOpen) {
        // The window stays (and is never deleted: JUCE's window tells its processor when it
        // goes); the plug-in must leave nothing behind in the host's loop.
        [[maybe_unused]] juce::AudioProcessorEditor* kept = editor.release();
        instance->releaseResources();
        instance.reset();
        Pump(500);
        const std::vector<int> after = juce::LinuxEventLoopInternal::getRegisteredFds();
        int left = 0;
        for (int fd : after)
            left += std::find(hostFds.begin(), hostFds.end(), fd) == hostFds.end() ? 1 : 0;
        std::printf("runloop\t%zu\t%zu\t%d\n", hostFds.size(), after.size(), left);
        XWindow::Close();
        std::printf("closed\n");
        std::fflush(stdout);
        return 0;
    }
    editor.reset();
    Pump(20);
    instance->releaseResources();
    instance.reset();
    XWindow::Close();
    std::printf("closed\n");
    return 0;
}

} // namespace Zeph::HostTool
