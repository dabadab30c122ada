#include "PluginEditor.h"

#include "HostMeasures.h"
#include "PluginAccess.h"
#include "PluginConsole.h"
#include "PluginRender.h"
#include "PluginState.h"
#include "XWindowAccess.h"

#include "render/WavFile.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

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
// Set on the thread that runs the steps: there a pause is a sleep, the message thread dispatches.
thread_local bool tOffMessageThread = false;

void Pump(int milliseconds)
{
    if (tOffMessageThread) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, milliseconds)));
        return;
    }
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

Frame Capture(unsigned long window)
{
    Frame frame;
    if (!XWindow::Capture(window, frame.width, frame.height, frame.pixels))
        frame = Frame{};
    return frame;
}

Frame Capture(juce::Component& window)
{
    return Capture(WindowOf(window));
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
Frame WaitForSettledFrame(unsigned long window, double timeoutSeconds, const Frame* differentFrom = nullptr)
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

Frame WaitForSettledFrame(juce::Component& window, double timeoutSeconds, const Frame* differentFrom = nullptr)
{
    return WaitForSettledFrame(WindowOf(window), timeoutSeconds, differentFrom);
}

// The steps' thread's place, for a time-out's record: the step's number (0 before the first, -1
// after the last) and its stage name once the step has one.
thread_local int tStep = 0;
thread_local const std::string* tStage = nullptr;
double gMessageTimeoutSeconds = 30.0;

// Runs `call` on the message thread and waits for it, at most the message time-out: a modal loop
// of the plug-in's (a menu it shows synchronously) runs JUCE's own dispatch, which does not serve
// the host's queue, so the call may never come. Then a "timeout" record names the step and what
// waited, and the process ends with status 4 at once: the call, still queued, refers to the
// waiting caller's locals, and the message thread is held by the plug-in.
void RunOnMessageThread(const std::function<void()>& call, const char* what = "a call")
{
    if (!tOffMessageThread) {
        call();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    juce::MessageManager::callAsync([&call, done] {
        call();
        done->set_value();
    });
    if (finished.wait_for(std::chrono::duration<double>(gMessageTimeoutSeconds)) == std::future_status::ready)
        return;
    const std::string step = tStep < 0 ? std::string("end") : "step" + std::to_string(tStep);
    const std::string stage = tStage != nullptr && !tStage->empty() ? *tStage : step;
    std::printf("timeout\t%s\t%s\t%s\t%.1f\n", stage.c_str(), step.c_str(), what, gMessageTimeoutSeconds);
    std::printf("error\tthe message thread did not answer within %.1f s (%s, %s): a modal loop of the plug-in's holds it\n",
                gMessageTimeoutSeconds, stage.c_str(), what);
    std::fflush(stdout);
    std::_Exit(4);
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

// Plays the plug-in in real time on an audio thread of its own while steps send it MIDI, as a
// host plays a track while its user works in the editor: one block per block period, silence in,
// the output dropped. Messages cross to the audio thread through a fixed ring; the thread counts
// the messages it delivered.
class LiveAudio
{
public:
    LiveAudio(juce::AudioPluginInstance& instance, double rate, int block)
        : mInstance(instance), mRate(rate), mBlock(block)
    {
    }
    ~LiveAudio() { Stop(); }

    void Start()
    {
        if (mThread.joinable())
            return;
        mRunning = true;
        mThread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        mRunning = false;
        if (mThread.joinable())
            mThread.join();
    }
    bool Running() const { return mThread.joinable(); }

    // The messages laid one after another in `bytes` (each of `sizes` bytes, one to three) reach
    // one block together. False when the ring has no room for them all.
    bool Send(const std::vector<unsigned char>& bytes, const std::vector<std::size_t>& sizes)
    {
        const auto count = static_cast<int>(sizes.size());
        if (count == 0 || mFifo.getFreeSpace() < count)
            return false;
        int start1 = 0;
        int size1 = 0;
        int start2 = 0;
        int size2 = 0;
        mFifo.prepareToWrite(count, start1, size1, start2, size2);
        if (size1 + size2 != count)
            return false;
        std::size_t at = 0;
        for (int k = 0; k < count; ++k) {
            const std::size_t size = sizes[static_cast<std::size_t>(k)];
            if (size == 0 || size > 3 || at + size > bytes.size())
                return false;
            Message& message = mRing[static_cast<std::size_t>(k < size1 ? start1 + k : start2 + k - size1)];
            message.size = static_cast<int>(size);
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size),
                      message.bytes);
            at += size;
        }
        mFifo.finishedWrite(count);
        mSent += count;
        return true;
    }
    // Every message sent has reached a processed block.
    bool Delivered() const { return mDelivered.load() == mSent; }
    std::size_t RecordedFrames() const { return mRecordedFrames.load(); }
    // The blocks processed so far: a value the host takes now reaches the block of this index.
    std::size_t Blocks() const { return mBlocks.load(); }
    int BlockFrames() const { return mBlock; }
    double Rate() const { return mRate; }

    // Keeps the output of every block from now on, up to `seconds` (the memory is taken here, not
    // on the audio thread). Call before Start.
    void Record(double seconds)
    {
        const auto frames = static_cast<std::size_t>(seconds * mRate);
        mRecorded[0].assign(frames, 0.0f);
        mRecorded[1].assign(frames, 0.0f);
        mRecordedFrames = 0;
    }
    // The recorded frames as a stereo WAV file; false when it cannot be written. Call after Stop.
    bool WriteRecording(const std::string& path, std::size_t& frames, std::string& error) const
    {
        frames = mRecordedFrames.load();
        const std::vector<float> left(mRecorded[0].begin(), mRecorded[0].begin() + static_cast<std::ptrdiff_t>(frames));
        const std::vector<float> right(mRecorded[1].begin(), mRecorded[1].begin() + static_cast<std::ptrdiff_t>(frames));
        return Demo::WriteStereoWav(path, left, right, static_cast<int>(mRate), error);
    }

private:
    struct Message
    {
        unsigned char bytes[3] = {0, 0, 0};
        int size = 0;
    };
    static constexpr int kCapacity = 256;

    void Run()
    {
        juce::AudioBuffer<float> buffer(std::max(2, mInstance.getTotalNumOutputChannels()), mBlock);
        juce::MidiBuffer midi;
        midi.ensureSize(kCapacity * 4);
        const auto period = std::chrono::duration<double>(mBlock / mRate);
        auto next = Clock::now();
        while (mRunning) {
            midi.clear();
            int start1 = 0;
            int size1 = 0;
            int start2 = 0;
            int size2 = 0;
            mFifo.prepareToRead(mFifo.getNumReady(), start1, size1, start2, size2);
            for (int k = 0; k < size1 + size2; ++k) {
                const Message& message = mRing[static_cast<std::size_t>(k < size1 ? start1 + k : start2 + k - size1)];
                midi.addEvent(message.bytes, message.size, 0);
            }
            mFifo.finishedRead(size1 + size2);
            buffer.clear();
            mInstance.processBlock(buffer, midi);
            mBlocks.fetch_add(1);
            mDelivered += size1 + size2;
            const std::size_t at = mRecordedFrames.load();
            const std::size_t room = mRecorded[0].size() - std::min(at, mRecorded[0].size());
            const auto take = std::min(room, static_cast<std::size_t>(mBlock));
            for (std::size_t channel = 0; channel < 2 && take > 0; ++channel)
                std::copy_n(buffer.getReadPointer(static_cast<int>(std::min<std::size_t>(channel, static_cast<std::size_t>(buffer.getNumChannels() - 1)))),
                            take, mRecorded[channel].begin() + static_cast<std::ptrdiff_t>(at));
            mRecordedFrames = at + take;
            next += std::chrono::duration_cast<Clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
    }

    juce::AudioPluginInstance& mInstance;
    const double mRate;
    const int mBlock;
    juce::AbstractFifo mFifo{kCapacity};
    std::array<Message, kCapacity> mRing{};
    int mSent = 0; // message thread
    std::atomic<int> mDelivered{0};
    std::array<std::vector<float>, 2> mRecorded; // sized by Record before the thread starts
    std::atomic<std::size_t> mRecordedFrames{0};
    std::atomic<std::size_t> mBlocks{0};
    std::atomic<bool> mRunning{false};
    std::thread mThread;
};

std::string Hex(const std::vector<unsigned char>& bytes)
{
    std::string text;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof(pair), "%02X", byte);
        text += pair;
    }
    return text;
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

// The whole process's CPU (percent of a core) over `seconds` in which nothing is done, and the
// drawing that reached `window` meanwhile: what the window shows is drawn by the server for it,
// so each drawing the editor sends (a software repaint or an OpenGL frame) is damage to it.
// `counted` is false where the server does not count damage. Either thread (off the message
// thread the loop keeps running on its own).
struct IdleMeasure
{
    double seconds = 0.0;
    double cpuPercent = 0.0;
    bool counted = false;
    XWindow::DamageCount damage;
};
IdleMeasure MeasureIdle(unsigned long window, double seconds)
{
    IdleMeasure measure;
    Pump(200);
    measure.counted = XWindow::StartDamageCount(window);
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    const int total = static_cast<int>(seconds * 1000.0);
    constexpr int kSlice = 100;
    for (int done = 0; done < total; done += kSlice) {
        Pump(std::min(kSlice, total - done));
        XWindow::PollDamage(measure.damage);
    }
    measure.seconds = MillisecondsSince(start) / 1000.0;
    measure.cpuPercent = 100.0 * (ProcessCpuSeconds() - cpuStart) / measure.seconds;
    XWindow::StopDamageCount();
    return measure;
}

// Waits until `window` has got no drawing for `quietSeconds` in a row (what the last change asked
// for is drawn and nothing draws on), at most `seconds`. False, with `reports` -1, where the server
// counts no damage.
bool WaitForStillWindow(unsigned long window, double seconds, double quietSeconds, double& waitedMs, long& reports)
{
    const auto start = Clock::now();
    waitedMs = 0.0;
    reports = -1;
    if (!XWindow::StartDamageCount(window))
        return false;
    XWindow::DamageCount damage;
    auto lastDrawing = Clock::now();
    bool still = false;
    while (!still && MillisecondsSince(start) < seconds * 1000.0) {
        Pump(20);
        const long before = damage.reports;
        XWindow::PollDamage(damage);
        if (damage.reports != before)
            lastDrawing = Clock::now();
        still = MillisecondsSince(lastDrawing) >= quietSeconds * 1000.0;
    }
    XWindow::StopDamageCount();
    waitedMs = MillisecondsSince(start);
    reports = damage.reports;
    return still;
}

// How a step's wait for a settled frame went.
struct Settled
{
    bool met = false;
    double ms = 0.0;
    int rounds = 0; // frames asked of the plug-in
};

// Waits, at most `bound` seconds, until the editor has drawn since the step and nothing is
// pending, so that what is read next is a settled frame:
// - the step's events handled: a one-pixel expose sent after them has been painted (the editor's
//   loop handles its events in order, and paints an expose with every repaint asked before it);
// - a frame asked of the plug-in (IEditorFrameQuery, answered on its own message thread, which a
//   menu's modal loop keeps serving) drawn: the repaints pending in its windows painted, and under
//   OpenGL a frame rendered after the request and handed to the display;
// - after that frame, `quiet` seconds without drawing: no damage to the window in software, no
//   further OpenGL frame (and the frame's own damage come) under OpenGL. Drawing meanwhile (a
//   change that came later: a timer's, a posted update's) asks for another frame.
// A step that changes nothing costs the expose's round trip and one quiet span. A plug-in without
// the query is waited for by damage alone, a server without DAMAGE by two equal captures. Either
// thread.
Settled SettleEditor(unsigned long window, EditorFrames& frames, double bound, double quiet)
{
    const auto start = Clock::now();
    const auto remainingMs = [&] { return bound * 1000.0 - MillisecondsSince(start); };
    Settled result;
    XWindow::Handled(window, 1, 1, static_cast<int>(std::clamp(remainingMs(), 1.0, 3000.0)));
    if (!XWindow::StartDamageCount(window)) {
        result.met = !WaitForSettledFrame(window, std::max(0.0, remainingMs() / 1000.0)).Empty();
        result.ms = MillisecondsSince(start);
        return result;
    }
    XWindow::DamageCount damage;
    while (!result.met && remainingMs() > 0.0) {
        XWindow::PollDamage(damage);
        const long beforeRequest = damage.reports;
        int ticket = 0;
        int drawn = 0;
        int openGLFrames = -1;
        if (frames.Request(ticket)) {
            ++result.rounds;
            while (frames.Drawn(drawn, openGLFrames) && drawn < ticket && remainingMs() > 0.0)
                Pump(5);
            if (drawn < ticket)
                break;
        }
        XWindow::PollDamage(damage);
        const long afterFrame = damage.reports;
        const auto quietStart = Clock::now();
        bool disturbed = false;
        while (!disturbed && MillisecondsSince(quietStart) < quiet * 1000.0 && remainingMs() > 0.0) {
            Pump(10);
            XWindow::PollDamage(damage);
            if (openGLFrames >= 0) {
                int nowDrawn = 0;
                int nowFrames = -1;
                disturbed = frames.Drawn(nowDrawn, nowFrames) && nowFrames != openGLFrames;
            } else {
                disturbed = damage.reports != afterFrame;
            }
        }
        if (disturbed || MillisecondsSince(quietStart) < quiet * 1000.0)
            continue;
        // Under OpenGL the frame's swap is the damage it made: it has reached the server.
        result.met = openGLFrames < 0 || damage.reports > beforeRequest;
    }
    XWindow::StopDamageCount();
    result.ms = MillisecondsSince(start);
    return result;
}

// Runs the steps in order, off the message thread, as a user's hands are: the message thread
// keeps dispatching meanwhile, also while the plug-in runs a modal loop of its own (a menu), so
// that a step can click into what that loop shows. Steps that are the host's own work
// (automation) run on the message thread. Answers the program's exit status.
// The edit gestures and value changes the plug-in told the host of, per parameter, from before
// the editor opened on.
GestureTally gWatchedGestures;

// The watched parameters' values (normalized and as text), read on the message thread; -1 for a
// title the plug-in does not have. Then the gestures the host saw on each so far.
void PrintWatched(juce::AudioPluginInstance& instance, const char* stage, const EditorOptions& options)
{
    const auto gestures = gWatchedGestures.Taken();
    for (const std::string& title : options.watchTitles) {
        const auto counts = gestures.find(title);
        const GestureTally::Counts seen = counts != gestures.end() ? counts->second : GestureTally::Counts{};
        std::printf("param-gesture\t%s\t%s\t%d\t%d\t%d\n", stage, title.c_str(), seen.begins, seen.performs, seen.ends);
    }
    for (const std::string& title : options.watchTitles) {
        juce::AudioProcessorParameter* parameter = FindParameter(instance, title);
        float value = -1.0f;
        double held = -1.0;
        juce::String text = "missing";
        if (parameter != nullptr)
            RunOnMessageThread(
                [&] {
                    value = parameter->getValue();
                    text = parameter->getCurrentValueAsText();
                    held = HeldValue(instance, title);
                },
                "watch");
        // Last: the value the plug-in's controller holds (also one the engine reported).
        std::printf("param\t%s\t%s\t%.4f\t%s\t%.4f\n", stage, title.c_str(), value, text.toRawUTF8(), held);
    }
}

// A text on one record's field: line breaks, tabs and backslashes escaped.
std::string EscapedText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// Counts the plug-in's requests that the host read its values again: what a preset's or a state's
// load ends with. Called on the message thread, read on the steps' thread.
struct LoadCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged || details.parameterInfoChanged)
            count.fetch_add(1);
    }
    std::atomic<int> count{0};
};

// Every parameter value the host took while the steps ran (the plug-in's edits, its restarts'
// values, the host's own automation), each with the live block it reaches first: written as a
// parameter script (`--params`), it replays them as host automation into a fresh instance. A
// restart makes the host read every value again: only those that changed are changes (the rest,
// replayed, would be moves of their own: a preset selector's value sent again).
class HostEditLog : public juce::AudioProcessorListener
{
public:
    explicit HostEditLog(const LiveAudio& live) : mLive(live) {}
    // Message thread, before the log listens: the values the host holds.
    void Start(juce::AudioProcessor& processor)
    {
        const std::lock_guard lock(mLock);
        mHeld.clear();
        for (auto* parameter : processor.getParameters())
            mHeld.push_back(parameter->getValue());
    }
    void audioProcessorParameterChanged(juce::AudioProcessor* processor, int index, float value) override
    {
        if (processor == nullptr || index < 0 || index >= processor->getParameters().size())
            return;
        const juce::String title = processor->getParameters()[index]->getName(128);
        const std::lock_guard lock(mLock);
        const auto at = static_cast<std::size_t>(index);
        if (at < mHeld.size()) {
            if (mHeld[at] == value)
                return;
            mHeld[at] = value;
        }
        mEdits.push_back({mLive.Blocks(), title.toStdString(), value});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    // "SECONDS<TAB>TITLE<TAB>norm<TAB>VALUE" lines, SECONDS the start of the edit's block.
    bool Write(const std::string& path) const
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr)
            return false;
        const std::lock_guard lock(mLock);
        for (const Edit& edit : mEdits)
            std::fprintf(file, "%.9f\t%s\tnorm\t%.9g\n",
                         static_cast<double>(edit.block) * mLive.BlockFrames() / mLive.Rate(), edit.title.c_str(),
                         static_cast<double>(edit.value));
        return std::fclose(file) == 0;
    }

private:
    struct Edit
    {
        std::size_t block;
        std::string title;
        float value;
    };
    const LiveAudio& mLive;
    mutable std::mutex mLock;
    std::vector<Edit> mEdits;
    std::vector<float> mHeld; // the host's value of each parameter, by index
};

// `reopenEditor` closes the editor and opens a new one on the message thread, answering the new
// window (0 when none opened).
int RunSteps(const EditorOptions& options, juce::AudioPluginInstance& instance, unsigned long window, Frame& frame,
             LiveAudio& live, EditorFrames& frames, const std::function<unsigned long()>& reopenEditor)
{
    constexpr double kRate = 48000.0;
    const auto pump = [] { Pump(20); };
    // A step's change is looked for once the plug-in has handled the step's events and painted
    // what they did: a loop busy with them (a page being built on a loaded machine) paints nothing
    // meanwhile, and two equal captures would pass for a settled screen. The editor's top left
    // corner is where no menu lies.
    // The step's wait for a settled frame (see SettleEditor), then the frame its probes read.
    std::optional<Settled> settled;
    std::size_t recordedAtFrame = 0;
    const auto capture = [&] {
        if (Frame now = Capture(window); !now.Empty()) {
            frame = std::move(now);
            recordedAtFrame = live.RecordedFrames();
        }
    };
    const auto settle = [&] {
        settled = SettleEditor(window, frames, options.settleTimeoutSeconds, options.settleQuietSeconds);
        capture();
    };
    using Step = EditorOptions::Step;
    std::size_t lastAutomation = options.steps.size();
    bool sendsMidi = false;
    for (std::size_t k = 0; k < options.steps.size(); ++k) {
        lastAutomation = options.steps[k].kind == Step::Kind::kAutomate ? k : lastAutomation;
        sendsMidi = sendsMidi || options.steps[k].kind == Step::Kind::kMidi;
    }
    sendsMidi = sendsMidi || !options.recordPath.empty();
    if (!options.recordPath.empty())
        live.Record(60.0);
    if (sendsMidi)
        live.Start();
    std::map<Step::Kind, int> counts;
    // What each widget showed when a text or wait-text record last read it: a wait for a change
    // counts from there.
    std::map<std::string, std::string> textsRead;
    LoadCounter loads;
    HostEditLog edits(live);
    RunOnMessageThread([&] {
        instance.addListener(&loads);
        if (!options.hostEditsPath.empty()) {
            edits.Start(instance);
            instance.addListener(&edits);
        }
    });
    struct RemoveLoads
    {
        juce::AudioPluginInstance& instance;
        LoadCounter& loads;
        HostEditLog& edits;
        ~RemoveLoads()
        {
            RunOnMessageThread([this] {
                instance.removeListener(&loads);
                instance.removeListener(&edits);
            });
        }
    } removeLoads{instance, loads, edits};
    // The plug-in's console, once a step speaks to it; unregistered before the plug-in goes.
    PluginConsole console;
    struct WithdrawConsole
    {
        PluginConsole& console;
        ~WithdrawConsole()
        {
            RunOnMessageThread([this] { console.Withdraw(); });
        }
    } withdrawConsole{console};
    // Past the steps (however they end) a time-out's record names the end, not a step.
    struct LeaveSteps
    {
        ~LeaveSteps()
        {
            tStep = -1;
            tStage = nullptr;
        }
    } leaveSteps;
    // The loads counted when the step before began and when this one began.
    int loadsBeforeLastStep = 0;
    int loadsBeforeStep = 0;
    // The top-level windows shown with the editor alone (its own, the host's, none of a menu's).
    std::vector<unsigned long> topLevels = XWindow::ShownTopLevels();
    // JUCE's menus take a release that comes within 250 ms of their window's creation for no
    // choice. So a click, a press or a tap waits until every other window shown (a menu, its
    // submenu) has been seen for 300 ms: a hand is never quicker than that.
    std::map<unsigned long, Clock::time_point> windowsSeen;
    const auto letMenusSettle = [&] {
        const auto now = Clock::now();
        std::map<unsigned long, Clock::time_point> seen;
        std::optional<Clock::time_point> youngest;
        for (unsigned long shown : XWindow::ShownTopLevels()) {
            if (std::find(topLevels.begin(), topLevels.end(), shown) != topLevels.end())
                continue;
            const auto before = windowsSeen.find(shown);
            const Clock::time_point first = before != windowsSeen.end() ? before->second : now;
            seen.emplace(shown, first);
            youngest = youngest ? std::max(*youngest, first) : first;
        }
        windowsSeen = std::move(seen);
        while (youngest && Clock::now() - *youngest < std::chrono::milliseconds(300))
            Pump(5);
    };
    int shownWidth = frame.width;
    int shownHeight = frame.height;
    for (std::size_t k = 0; k < options.steps.size(); ++k) {
        const Step& step = options.steps[k];
        loadsBeforeLastStep = loadsBeforeStep;
        loadsBeforeStep = loads.count.load();
        const int number = ++counts[step.kind];
        const std::string ordinal = std::to_string(number);
        std::string stage;
        tStep = static_cast<int>(k) + 1;
        tStage = &stage;
        settled.reset();
        bool probe = true;
        std::string error;
        switch (step.kind) {
        case Step::Kind::kClick:
        case Step::Kind::kRightClick:
            stage = (step.kind == Step::Kind::kClick ? "click" : "right-click") + ordinal;
            letMenusSettle();
            if (!XWindow::Press(window, step.kind == Step::Kind::kClick ? 1 : 3, step.x, step.y, 0, 0, pump))
                error = "no XTEST extension";
            else
                settle();
            break;
        case Step::Kind::kDrag: {
            stage = number == 1 ? std::string("dragged") : "dragged" + ordinal;
            auto* parameter = options.dragTitle.empty() ? nullptr : FindParameter(instance, options.dragTitle);
            GestureCounter counter;
            const bool centroid = parameter != nullptr && number == 1;
            if (parameter != nullptr) {
                parameter->addListener(&counter);
                std::printf("value\t%s\t%.4f\n", number == 1 ? "before-drag" : ("before-" + stage).c_str(),
                            parameter->getValue());
            }
            if (centroid) {
                live.Stop();
                std::printf("centroid\tbefore-drag\t%.1f\n", HeldNoteCentroid(instance, kRate));
            }
            if (!XWindow::Press(window, 1, step.x, step.y, step.dx, step.dy, pump)) {
                error = "no XTEST extension";
                break;
            }
            settle();
            PrintProbes(frame, stage.c_str(), options);
            probe = false;
            if (parameter != nullptr) {
                Pump(50);
                parameter->removeListener(&counter);
                std::printf("gesture\t%d\t%d\t%d\n", counter.begins.load(), counter.performs.load(), counter.ends.load());
                std::printf("value\t%s\t%.4f\n", stage.c_str(), parameter->getValue());
            }
            if (centroid) {
                std::printf("centroid\tdragged\t%.1f\n", HeldNoteCentroid(instance, kRate));
                if (sendsMidi)
                    live.Start();
            }
            break;
        }
        case Step::Kind::kPress:
        case Step::Kind::kRelease: {
            const bool down = step.kind == Step::Kind::kPress;
            stage = (down ? "press" : "lift") + ordinal;
            letMenusSettle();
            if (!XWindow::Button(window, 1, step.x, step.y, down, pump))
                error = "no XTEST extension";
            else
                settle();
            break;
        }
        case Step::Kind::kTap:
            stage = "tap" + ordinal;
            letMenusSettle();
            if (!XWindow::Tap(window, step.x, step.y, pump))
                error = "no XTEST extension";
            else
                settle();
            break;
        case Step::Kind::kDrop: {
            stage = "drop" + ordinal;
            XWindow::DropReport report;
            // Over the target, before the drop: the window as the drag shows it.
            const auto hover = [&] {
                Pump(100);
                Frame over = WaitForSettledFrame(window, std::min(options.settleTimeoutSeconds, 3.0), &frame);
                PrintProbes(over.Empty() ? frame : over, ("drop-hover" + ordinal).c_str(), options);
            };
            if (!XWindow::Drop(window, step.x, step.y, step.paths, pump, hover, report)) {
                error = "no display for the drop";
                break;
            }
            std::printf("drop\t%s\t%s\t%d\t%d\t%d\n", stage.c_str(), report.target != 0 ? "target" : "none",
                        report.accepted ? 1 : 0, report.dataRequests, report.finished ? 1 : 0);
            settle();
            break;
        }
        case Step::Kind::kMove:
            stage = "move" + ordinal;
            if (!XWindow::Move(window, step.x, step.y, pump))
                error = "no XTEST extension";
            else
                settle();
            break;
        case Step::Kind::kKey:
            stage = "key" + ordinal;
            if (XWindow::Key(step.text, static_cast<XWindow::KeyAction>(step.keyAction), pump, error))
                settle();
            break;
        case Step::Kind::kType:
            stage = "type" + ordinal;
            if (XWindow::Type(step.text, pump, error))
                settle();
            break;
        case Step::Kind::kMidi: {
            stage = "midi" + ordinal;
            if (step.delay > 0.0)
                Pump(static_cast<int>(step.delay * 1000.0));
            if (!live.Send(step.bytes, step.messageSizes)) {
                error = "cannot send MIDI " + Hex(step.bytes);
                break;
            }
            const auto sent = Clock::now();
            while (!live.Delivered() && MillisecondsSince(sent) < 2000.0)
                Pump(5);
            if (!live.Delivered()) {
                error = "the audio thread took no MIDI";
                break;
            }
            std::printf("midi\t%s\t%s\n", stage.c_str(), Hex(step.bytes).c_str());
            // What a note shows may keep moving (a fading mark): the probes read the window a
            // moment after the message, without waiting for it to settle.
            Pump(150);
            capture();
            break;
        }
        case Step::Kind::kAutomate: {
            auto* parameter = FindParameter(instance, step.text);
            if (parameter == nullptr) {
                error = "no parameter " + step.text;
                break;
            }
            RunOnMessageThread([parameter, &step] { parameter->setValueNotifyingHost(step.value); }, "automate");
            probe = k == lastAutomation;
            if (probe) {
                stage = "automated";
                settle();
                std::printf("value\tautomated\t%.4f\n", parameter->getValue());
            }
            break;
        }
        case Step::Kind::kReport: {
            auto* parameter = FindParameter(instance, step.text);
            if (parameter == nullptr) {
                error = "no parameter " + step.text;
                break;
            }
            probe = false;
            float value = 0.0f;
            std::string text;
            RunOnMessageThread(
                [parameter, &value, &text] {
                    value = parameter->getValue();
                    text = parameter->getCurrentValueAsText().toStdString();
                },
                "report");
            std::printf("report\t%d\t%s\t%.4f\t%s\n", number, step.text.c_str(), value, text.c_str());
            break;
        }
        case Step::Kind::kText: {
            stage = "text" + ordinal;
            probe = false;
            std::string shown;
            bool found = false;
            RunOnMessageThread([&] { found = EditorText(instance, step.text, shown); }, "text");
            if (!found) {
                error = "no widget " + step.text + " in the editor";
                break;
            }
            std::printf("text\t%s\t%s\t%s\n", stage.c_str(), step.text.c_str(), EscapedText(shown).c_str());
            textsRead[step.text] = shown;
            break;
        }
        case Step::Kind::kOpenGLState: {
            stage = "opengl" + ordinal;
            probe = false;
            // A frame drawn after everything the steps before asked: the state it found.
            settle();
            int samples = 0;
            int swapInterval = 0;
            if (frames.OpenGLState(samples, swapInterval))
                std::printf("opengl\t%s\t%d\t%d\n", stage.c_str(), samples, swapInterval);
            else
                std::printf("opengl\t%s\tsoftware\n", stage.c_str());
            break;
        }
        case Step::Kind::kWaitText: {
            // What a widget shows once the editor got to a change (a menu's choice is applied
            // after the menu has closed), not a pause that stands in for it.
            // Without a text to wait for, any text other than the one last read of that widget (any
            // but an empty one when none was read): a value the editor formats late, not known
            // beforehand.
            stage = "wait-text" + ordinal;
            probe = false;
            const auto start = Clock::now();
            const bool change = step.paths.empty();
            const auto before = textsRead.find(step.text);
            const std::string previous = before != textsRead.end() ? before->second : std::string();
            std::string shown;
            bool found = false;
            bool met = false;
            for (;;) {
                RunOnMessageThread([&] { found = EditorText(instance, step.text, shown); }, "wait-text");
                met = found && (change ? shown != previous : shown == step.paths.front());
                if (met || MillisecondsSince(start) >= step.delay * 1000.0)
                    break;
                Pump(20);
            }
            if (!found) {
                error = "no widget " + step.text + " in the editor";
                break;
            }
            std::printf("wait-text\t%s\t%.1f\t%d\t%s\n", stage.c_str(), MillisecondsSince(start), met ? 1 : 0,
                        EscapedText(shown).c_str());
            textsRead[step.text] = shown;
            break;
        }
        case Step::Kind::kWaitHeld: {
            // A value the engine writes back reaches the controller from its own timer: the step
            // waits for the value, then for the frame that shows it.
            stage = "held" + ordinal;
            if (FindParameter(instance, step.text) == nullptr) {
                error = "no parameter " + step.text;
                break;
            }
            const auto start = Clock::now();
            double held = std::nan("");
            bool met = false;
            for (;;) {
                RunOnMessageThread([&] { held = HeldValue(instance, step.text); }, "wait-held");
                const bool same = std::abs(held - step.value) <= 0.0005;
                met = !std::isnan(held) && (step.keyAction == 1 ? !same : same);
                if (met || MillisecondsSince(start) >= step.delay * 1000.0)
                    break;
                Pump(20);
            }
            std::printf("held\t%s\t%.1f\t%d\t%.4f\n", stage.c_str(), MillisecondsSince(start), met ? 1 : 0, held);
            if (met)
                settle();
            else
                capture();
            break;
        }
        case Step::Kind::kWaitPixel: {
            // What the window shows, not how long it took: a view drawn late (an OpenGL frame on a
            // busy display) is waited for until it shows what the step looks for.
            stage = "wait-pixel" + ordinal;
            const auto wanted = static_cast<std::uint32_t>(std::stoul(step.text, nullptr, 16));
            const auto near = [&](std::uint32_t pixel) {
                for (int shift : {0, 8, 16}) {
                    const int a = static_cast<int>((pixel >> shift) & 0xFFu);
                    const int b = static_cast<int>((wanted >> shift) & 0xFFu);
                    if (std::abs(a - b) > step.velocity)
                        return false;
                }
                return true;
            };
            // Only the pixel is read while it waits; the whole window once it shows the colour
            // (or the time is up), and the step ends on a frame that shows it.
            const auto start = Clock::now();
            bool met = false;
            std::uint32_t seen = 0;
            for (;;) {
                std::uint32_t pixel = 0;
                const bool timeUp = MillisecondsSince(start) >= step.delay * 1000.0;
                if (timeUp || (XWindow::CapturePixel(window, step.x, step.y, pixel) && near(pixel & 0xFFFFFFu))) {
                    if (Frame now = Capture(window); !now.Empty()) {
                        frame = std::move(now);
                        if (frame.Contains(step.x, step.y)) {
                            seen = frame.At(step.x, step.y) & 0xFFFFFFu;
                            met = near(seen);
                        }
                    }
                }
                if (met || timeUp)
                    break;
                Pump(20);
            }
            std::printf("wait-pixel\t%s\t%.1f\t%d\t%06X\n", stage.c_str(), MillisecondsSince(start), met ? 1 : 0,
                        static_cast<unsigned>(seen));
            break;
        }
        case Step::Kind::kWaitWindow: {
            stage = "wait-window" + ordinal;
            const auto start = Clock::now();
            const auto another = [&topLevels] {
                for (unsigned long shown : XWindow::ShownTopLevels())
                    if (std::find(topLevels.begin(), topLevels.end(), shown) == topLevels.end())
                        return true;
                return false;
            };
            bool found = another();
            while (!found && MillisecondsSince(start) < step.delay * 1000.0) {
                Pump(5);
                found = another();
            }
            std::printf("window\t%s\t%.1f\n", stage.c_str(), MillisecondsSince(start));
            if (!found)
                error = "no other window showed within " + std::to_string(step.delay) + " s";
            probe = false;
            break;
        }
        case Step::Kind::kWaitLoad: {
            // The load a click or key of the step before started: it may have ended while that
            // step settled.
            stage = "wait-load" + ordinal;
            probe = false;
            const auto start = Clock::now();
            bool met = loads.count.load() > loadsBeforeLastStep;
            while (!met && MillisecondsSince(start) < step.delay * 1000.0) {
                Pump(5);
                met = loads.count.load() > loadsBeforeLastStep;
            }
            std::printf("load\t%s\t%.1f\t%d\n", stage.c_str(), MillisecondsSince(start), met ? 1 : 0);
            // What the load changed on screen is drawn before the next step reads it.
            if (met)
                settle();
            break;
        }
        case Step::Kind::kWait:
            // A hold: the frame as it is when the time is up (a step that waits for a state names it).
            stage = "wait" + ordinal;
            Pump(static_cast<int>(step.delay * 1000.0));
            capture();
            break;
        case Step::Kind::kWaitNewer: {
            // A picture newer than the last one in that area: a moving view whose first frame
            // after a stall already shows the next step's state is not taken twice.
            stage = "newer" + ordinal;
            const Frame before = frame;
            // A change a viewer sees: more than 12 on a channel, not a gradient's rounding.
            const auto Visibly = [](std::uint32_t a, std::uint32_t b) {
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 12)
                        return true;
                return false;
            };
            const auto differing = [&](const Frame& now) {
                int count = 0;
                for (int y = step.y; y < step.y + step.dy; ++y)
                    for (int x = step.x; x < step.x + step.dx; ++x)
                        if (!before.Contains(x, y) || !now.Contains(x, y) || Visibly(before.At(x, y), now.At(x, y)))
                            ++count;
                return count;
            };
            const auto start = Clock::now();
            int changed = 0;
            for (;;) {
                if (Frame now = Capture(window); !now.Empty()) {
                    changed = differing(now);
                    frame = std::move(now);
                }
                if (changed >= step.velocity || MillisecondsSince(start) >= step.delay * 1000.0)
                    break;
                Pump(20);
            }
            std::printf("newer\t%s\t%.1f\t%d\t%d\n", stage.c_str(), MillisecondsSince(start),
                        changed >= step.velocity ? 1 : 0, changed);
            break;
        }
        case Step::Kind::kWaitStill: {
            stage = "still" + ordinal;
            double waitedMs = 0.0;
            long reports = 0;
            const bool still = WaitForStillWindow(window, step.delay, step.value, waitedMs, reports);
            std::printf("still\t%s\t%.1f\t%d\t%ld\n", stage.c_str(), waitedMs, still ? 1 : 0, reports);
            break;
        }
        case Step::Kind::kIdle: {
            stage = "idle-step" + ordinal;
            const IdleMeasure idle = MeasureIdle(window, step.delay);
            std::printf("idle-step\t%s\t%.2f\t%.3f\t%ld\n", stage.c_str(), idle.seconds, idle.cpuPercent,
                        idle.counted ? idle.damage.reports : -1L);
            break;
        }
        case Step::Kind::kLevel: {
            stage = "level" + ordinal;
            const bool wasLive = live.Running();
            live.Stop();
            double centroid = 0.0;
            const double level = StruckNoteLevel(instance, kRate, step.velocity, centroid);
            std::printf("level\t%s\t%d\t%.2f\t%.1f\n", stage.c_str(), step.velocity, level, centroid);
            if (wasLive)
                live.Start();
            break;
        }
        case Step::Kind::kScreenShot: {
            stage = "screen" + ordinal;
            Frame screen;
            if (!XWindow::CaptureScreen(screen.width, screen.height, screen.pixels)) {
                error = "cannot read the screen";
                break;
            }
            PrintProbes(screen, stage.c_str(), options);
            probe = false;
            if (!WritePng(screen, step.shotPath)) {
                error = "cannot write " + step.shotPath;
                break;
            }
            continue;
        }
        case Step::Kind::kReopenEditor: {
            stage = "reopened" + ordinal;
            const unsigned long opened = reopenEditor();
            if (opened == 0) {
                error = "the editor did not open again";
                break;
            }
            window = opened;
            Frame now = WaitForSettledFrame(window, step.delay);
            if (now.Empty()) {
                error = "the reopened editor showed no frame within " + std::to_string(step.delay) + " s";
                break;
            }
            frame = std::move(now);
            settle();
            topLevels = XWindow::ShownTopLevels();
            break;
        }
        case Step::Kind::kSetState: {
            probe = false;
            bool loaded = false;
            RunOnMessageThread([&] { loaded = LoadStateFile(instance, step.shotPath); }, "set-state");
            if (!loaded)
                error = "cannot give the state " + step.shotPath;
            break;
        }
        case Step::Kind::kConsole: {
            stage = "console" + ordinal;
            probe = false;
            bool announced = false;
            GestureTally tally;
            RunOnMessageThread([&] {
                announced = console.Announce(instance);
                instance.addListener(&tally);
            });
            std::string reply;
            if (!announced)
                error = "the plug-in has no stand-alone host interface";
            else if (console.Command(step.text, 10.0, reply, error)) {
                // The edits a command made reach the host on the message thread, after its reply.
                const auto start = Clock::now();
                const auto settled = [&] {
                    const auto taken = tally.Taken();
                    return !taken.empty() && std::all_of(taken.begin(), taken.end(), [](const auto& entry) {
                        return entry.second.ends >= entry.second.begins;
                    });
                };
                while (!settled() && MillisecondsSince(start) < 1000.0)
                    Pump(20);
                std::printf("console\t%s\t%s\n", stage.c_str(), EscapedText(reply).c_str());
                for (const auto& [title, counts] : tally.Taken())
                    std::printf("console-gesture\t%s\t%s\t%d\t%d\t%d\n", stage.c_str(), title.c_str(), counts.begins,
                                counts.performs, counts.ends);
            }
            RunOnMessageThread([&] { instance.removeListener(&tally); });
            break;
        }
        case Step::Kind::kShot:
            stage = "shot" + ordinal;
            capture();
            break;
        }
        if (settled)
            std::printf("settle\t%s\t%.1f\t%d\t%d\n", stage.c_str(), settled->ms, settled->met ? 1 : 0, settled->rounds);
        if (!error.empty()) {
            std::printf("error\t%s\n", error.c_str());
            return 1;
        }
        if (!frame.Empty() && (frame.width != shownWidth || frame.height != shownHeight)) {
            shownWidth = frame.width;
            shownHeight = frame.height;
            std::printf("size\t%s\t%d\t%d\n", stage.c_str(), shownWidth, shownHeight);
        }
        if (probe)
            PrintProbes(frame, stage.c_str(), options);
        if (!stage.empty())
            PrintWatched(instance, stage.c_str(), options);
        // The frames recorded now, and those recorded when the frame the step's probes read was
        // captured.
        if (!options.recordPath.empty() && !stage.empty()) {
            std::printf("recorded\t%s\t%zu\n", stage.c_str(), live.RecordedFrames());
            std::printf("captured\t%s\t%zu\n", stage.c_str(), recordedAtFrame);
        }
        if (!step.shotPath.empty() && !WritePng(frame, step.shotPath)) {
            std::printf("error\tcannot write %s\n", step.shotPath.c_str());
            return 1;
        }
    }
    live.Stop();
    if (!options.hostEditsPath.empty() && !edits.Write(options.hostEditsPath)) {
        std::printf("error\tcannot write %s\n", options.hostEditsPath.c_str());
        return 1;
    }
    if (!options.recordPath.empty()) {
        std::size_t frames = 0;
        std::string error;
        if (!live.WriteRecording(options.recordPath, frames, error)) {
            std::printf("error\tcannot write %s: %s\n", options.recordPath.c_str(), error.c_str());
            return 1;
        }
        std::printf("record\t%s\t%zu\n", options.recordPath.c_str(), frames);
    }
    return 0;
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

    if (!options.loadStatePath.empty() && !LoadStateFile(*instance, options.loadStatePath))
        return 1;
    if (!options.watchTitles.empty())
        instance->addListener(&gWatchedGestures);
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
    gMessageTimeoutSeconds = options.messageTimeoutSeconds;
    EditorFrames frames(*instance);
    {
        // The first frame's probes read a settled frame too (a page still filling in draws on).
        const Settled first = SettleEditor(WindowOf(*editor), frames, options.settleTimeoutSeconds, options.settleQuietSeconds);
        if (Frame now = Capture(*editor); !now.Empty())
            frame = std::move(now);
        std::printf("settle\topen\t%.1f\t%d\t%d\n", first.ms, first.met ? 1 : 0, first.rounds);
    }
    std::printf("size\t%d\t%d\n", frame.width, frame.height);
    // How the editor draws: whether libGL is in the process (the host itself names none) and how
    // many windows the editor's window holds.
    std::printf("drawing\t%d\t%d\n", LibraryLoaded("libGL.so") ? 1 : 0, XWindow::CountDescendants(WindowOf(*editor)));
    PrintProbes(frame, "open", options);
    PrintWatched(*instance, "open", options);
    if (!options.screenshotPath.empty() && !WritePng(frame, options.screenshotPath)) {
        std::printf("error\tcannot write %s\n", options.screenshotPath.c_str());
        return 1;
    }

    std::printf("host-name\t%s\n", juce::File::getSpecialLocation(juce::File::currentApplicationFile)
                                         .getFileNameWithoutExtension()
                                         .toRawUTF8());
    const unsigned long window = WindowOf(*editor);
    LiveAudio live(*instance, kRate, 512);
    const auto reopenEditor = [&]() -> unsigned long {
        unsigned long opened = 0;
        RunOnMessageThread([&] {
            editor.reset();
            editor = OpenEditor(*instance, options.scale);
            opened = editor != nullptr ? WindowOf(*editor) : 0;
        });
        return opened;
    };
    std::atomic<bool> stepsDone{false};
    std::atomic<bool> loopBack{false};
    int stepsResult = 0;
    std::thread hands([&] {
        tOffMessageThread = true;
        stepsResult = RunSteps(options, *instance, window, frame, live, frames, reopenEditor);
        stepsDone = true;
        // Wakes the message loop below; a modal loop of the plug-in's keeps it from returning
        // until that loop ends.
        juce::MessageManager::callAsync([] {});
        for (int tries = 0; tries < 5 && !loopBack; ++tries) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (loopBack)
                break;
            std::string ignored;
            std::printf("note\tEscape closes what the plug-in still shows\n");
            XWindow::Key("Escape", XWindow::KeyAction::kTap, [] { Pump(20); }, ignored);
        }
    });
    while (!stepsDone)
        juce::dispatchNextMessageOnSystemQueue(false);
    loopBack = true;
    hands.join();
    if (stepsResult != 0)
        return stepsResult;
    if (!options.saveStatePath.empty() && !SaveStateFile(*instance, options.saveStatePath))
        return 1;

    if (options.reopen > 0) {
        const auto reopen = [&] {
            editor.reset();
            Pump(10);
            editor = OpenEditor(*instance, options.scale);
            Frame reopened = editor != nullptr ? WaitForSettledFrame(*editor, options.timeoutSeconds) : Frame{};
            if (reopened.Empty())
                return false;
            frame = std::move(reopened);
            return true;
        };
        // One round first, so the memory measured after the rounds is not the first reopen's
        // (what a second opening sets up once for the process: an OpenGL driver's caches).
        if (!reopen()) {
            std::printf("error\tthe first reopening showed no frame\n");
            return 1;
        }
        // An open editor's footprint is not the same from one opening to the next: under load an
        // OpenGL opening may hold a block of some 36 MB in a driver thread's heap for its whole
        // life, or not, by how its first frames fell, and openings in a row may all hold it or
        // take turns. A leak raises the lowest, the middle and the highest reading from the first
        // half of the rounds (the one before them included) to the second; that block, held by
        // one half's openings in turn and by none of the other's, moves one or two of them. So all
        // three are printed for both halves.
        std::vector<long> readings{ResidentKilobytes()};
        for (int round = 1; round <= options.reopen; ++round) {
            const auto start = Clock::now();
            if (!reopen()) {
                std::printf("error\treopen %d showed no frame\n", round);
                return 1;
            }
            const double milliseconds = MillisecondsSince(start);
            readings.push_back(ResidentKilobytes());
            std::printf("reopen\t%d\t%.1f\t%ld\t%ld\n", round, milliseconds, readings.back(), ThreadCount());
        }
        const auto secondHalf = readings.begin() + static_cast<std::ptrdiff_t>((readings.size() + 1) / 2);
        const auto [firstLow, firstHigh] = std::minmax_element(readings.begin(), secondHalf);
        const auto [secondLow, secondHigh] = std::minmax_element(secondHalf, readings.end());
        const auto middle = [](std::vector<long> half) {
            std::sort(half.begin(), half.end());
            return half[half.size() / 2];
        };
        std::printf("rss_kb\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\n", *firstLow, *secondLow, *firstHigh, *secondHigh,
                    middle({readings.begin(), secondHalf}), middle({secondHalf, readings.end()}));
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
        const auto measure = [&options](juce::Component& window, const char* name) {
            const IdleMeasure idle = MeasureIdle(WindowOf(window), options.idleSeconds);
            if (idle.counted)
                std::printf("%s-paints\t%ld\t%lld\n", name, idle.damage.reports, idle.damage.pixels);
            return std::make_pair(idle.seconds, idle.cpuPercent);
        };
        const auto open = measure(*editor, "idle");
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
            const auto reference = measure(empty, "idle-reference");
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
        frames.Release();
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
    frames.Release();
    instance->releaseResources();
    instance.reset();
    XWindow::Close();
    std::printf("closed\n");
    return 0;
}

} // namespace Zeph::HostTool
