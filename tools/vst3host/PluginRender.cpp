#include "PluginRender.h"

#include "PluginAccess.h"
#include "PluginState.h"
#include "XWindowAccess.h"

#include "render/ListenChecks.h"
#include "render/WavFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace Zeph::HostTool {

namespace {

// Whether the controller's copy of each titled parameter is the host's own value.
bool ControllerHoldsHostValues(juce::AudioPluginInstance& instance, const std::vector<std::string>& titles)
{
    for (const std::string& title : titles)
        for (auto* parameter : instance.getParameters())
            if (parameter->getName(256).toStdString() == title) {
                if (std::abs(parameter->getValue() - HeldValue(instance, title)) > 1e-6)
                    return false;
                break;
            }
    return true;
}

// A transport that plays from the first sample at a fixed tempo in 4/4. The render thread moves
// it before each block; the plug-in reads it inside processBlock on the same thread.
class SteadyPlayHead final : public juce::AudioPlayHead
{
public:
    SteadyPlayHead(double rate, double tempo) : mRate(rate), mTempo(tempo) {}

    void MoveTo(juce::int64 sample) { mSample = sample; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = static_cast<double>(mSample) / mRate;
        const double quarters = seconds * mTempo / 60.0;
        info.setTimeInSamples(mSample);
        info.setTimeInSeconds(seconds);
        info.setBpm(mTempo);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
        info.setPpqPosition(quarters);
        info.setPpqPositionOfLastBarStart(4.0 * std::floor(quarters / 4.0));
        info.setBarCount(static_cast<juce::int64>(std::floor(quarters / 4.0)));
        info.setIsPlaying(true);
        return info;
    }

private:
    double mRate;
    double mTempo;
    juce::int64 mSample = 0;
};

// A parameter change resolved on the message thread: the sample it lands on and its value.
struct Automation
{
    juce::int64 sample = 0;
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalized = 0.0f;
};

// Counts the host's display updates that follow a plug-in's restart (new parameter values).
struct HostRestarts : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged || details.parameterInfoChanged)
            count.fetch_add(1);
    }
    std::atomic<int> count{0};
};

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
    double processSeconds = 0.0; // time spent inside processBlock
    bool failed = false;
};

// Resolves every change of the score by title; false with "error" records for unknown titles.
bool ResolveAutomation(juce::AudioPluginInstance& instance, const Score& score, double rate,
                       std::vector<Automation>& automation)
{
    std::map<juce::String, juce::AudioProcessorParameter*> byTitle;
    for (auto* parameter : instance.getParameters())
        byTitle.emplace(parameter->getName(1024).toLowerCase(), parameter); // the first of a title wins
    bool ok = true;
    for (const ParameterChange& change : score.parameters) {
        const auto found = byTitle.find(juce::String::fromUTF8(change.title.c_str()).toLowerCase());
        if (found == byTitle.end()) {
            std::printf("error\tparameter\t%s\tno parameter has this title\n", change.title.c_str());
            ok = false;
            continue;
        }
        Automation entry;
        entry.sample = static_cast<juce::int64>(std::llround(change.seconds * rate));
        entry.parameter = found->second;
        entry.normalized = change.isText ? found->second->getValueForText(juce::String::fromUTF8(change.text.c_str()))
                                         : static_cast<float>(change.normalized);
        entry.normalized = std::clamp(entry.normalized, 0.0f, 1.0f);
        std::printf("automate\t%.6f\t%s\t%.6f\t%s\n", change.seconds, change.title.c_str(),
                    static_cast<double>(entry.normalized),
                    found->second->getText(entry.normalized, 256).toRawUTF8());
        automation.push_back(entry);
    }
    return ok;
}

// The audio thread's loop: parameter changes land at the start of the block that holds their
// sample, MIDI events at their own sample.
Take Play(juce::AudioPluginInstance& instance, SteadyPlayHead& playHead, const Score& score,
          const std::vector<Automation>& automation, const RenderOptions& options,
          const std::function<void(bool, bool)>& afterBlock = {},
          const std::function<void(bool)>& beforeBlock = {})
{
    Take take;
    const auto total = static_cast<juce::int64>(std::llround(options.seconds * options.rate));
    take.left.reserve(static_cast<std::size_t>(total));
    take.right.reserve(static_cast<std::size_t>(total));
    juce::AudioBuffer<float> buffer(std::max(2, std::max(instance.getTotalNumOutputChannels(),
                                                         instance.getTotalNumInputChannels())),
                                    options.block);
    juce::MidiBuffer midi;
    std::size_t nextChange = 0;
    int nextEvent = 0;
    for (juce::int64 position = -options.preRoll; position < total; position += options.block) {
        const juce::int64 end = position + options.block;
        for (; nextChange < automation.size() && automation[nextChange].sample < end; ++nextChange)
            automation[nextChange].parameter->setValue(automation[nextChange].normalized);
        midi.clear();
        for (; nextEvent < score.midi.getNumEvents(); ++nextEvent) {
            const juce::MidiMessage& message = score.midi.getEventPointer(nextEvent)->message;
            const auto sample = static_cast<juce::int64>(std::llround(message.getTimeStamp() * options.rate));
            if (sample >= end)
                break;
            midi.addEvent(message, static_cast<int>(std::max<juce::int64>(0, sample - position)));
        }
        // Read before the call: the plug-in's output MIDI replaces the buffer's events.
        bool controllers = false;
        bool mayLoad = false;
        for (const auto event : midi) {
            const juce::MidiMessage message = event.getMessage();
            controllers = controllers || message.isController();
            mayLoad = mayLoad || message.isProgramChange() || (message.isController() && message.getControllerValue() > 0);
        }
        if (beforeBlock)
            beforeBlock(mayLoad);
        buffer.clear();
        playHead.MoveTo(position);
        const auto start = std::chrono::steady_clock::now();
        instance.processBlock(buffer, midi);
        take.processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int frames = static_cast<int>(std::min<juce::int64>(options.block, total - position));
        const int before = static_cast<int>(std::clamp<juce::int64>(-position, 0, frames)); // pre-roll frames
        const float* left = buffer.getReadPointer(0);
        const float* right = buffer.getReadPointer(1);
        take.left.insert(take.left.end(), left + before, left + frames);
        take.right.insert(take.right.end(), right + before, right + frames);
        if (afterBlock)
            afterBlock(controllers, mayLoad);
    }
    return take;
}

double ToDecibels(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY;
}

} // namespace

juce::OwnedArray<juce::PluginDescription> FindPlugins(juce::VST3PluginFormat& format, const juce::String& where)
{
    juce::OwnedArray<juce::PluginDescription> found;
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(where);
    // A bundle is named "<name>.vst3"; the per-user folder "~/.vst3" is a folder to scan.
    if (root.hasFileExtension(".vst3") && !root.getFileName().startsWithChar('.')) {
        format.findAllTypesForFile(found, root.getFullPathName());
        return found;
    }
    for (const auto& identifier : format.searchPathsForPlugins(juce::FileSearchPath(root.getFullPathName()), true, false))
        format.findAllTypesForFile(found, identifier);
    return found;
}

const juce::PluginDescription* ChoosePlugin(const juce::OwnedArray<juce::PluginDescription>& found,
                                            const std::string& name)
{
    for (const auto* description : found)
        if (name.empty() || description->name == juce::String::fromUTF8(name.c_str()))
            return description;
    std::printf("error\tnothing found%s%s\n", name.empty() ? "" : "\tno plug-in named ", name.c_str());
    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> CreatePlugin(juce::VST3PluginFormat& format,
                                                        const juce::PluginDescription& description, double rate,
                                                        int block, bool offline)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, rate, block, error);
    if (instance == nullptr) {
        std::printf("error\tcreate\t%s\n", error.toRawUTF8());
        return nullptr;
    }
    instance->enableAllBuses();
    instance->setNonRealtime(offline);
    instance->setRateAndBufferSizeDetails(rate, block);
    instance->prepareToPlay(rate, block);
    return instance;
}

int RenderScore(const RenderOptions& options, const Score& score)
{
    // A window needs the display, and this host keeps X errors of its own windows to itself.
    if (options.withEditor && !XWindow::Open()) {
        std::printf("error\tno X display\n");
        return 1;
    }
    juce::VST3PluginFormat format;
    const auto found = FindPlugins(format, options.where);
    const juce::PluginDescription* description = ChoosePlugin(found, options.plugin);
    if (description == nullptr)
        return 1;
    auto instance = CreatePlugin(format, *description, options.rate, options.block, options.offline);
    if (instance == nullptr)
        return 1;
    if (!options.loadPresetPath.empty() && !LoadPresetFile(*instance, options.loadPresetPath))
        return 1;
    if (!options.loadStatePath.empty() && !LoadStateFile(*instance, options.loadStatePath))
        return 1;
    // What the host shows right after the load, before any message is dispatched.
    if (options.compareDisplay && CompareDisplayWithPlugin(*instance) < 0)
        return 1;
    if (!options.learnTitle.empty() && !ArmMidiLearn(*instance, options.learnTitle))
        return 1;
    if (!options.storePack.empty() && !GetStorePack(*instance, options.storePack, options.storeTimeoutSeconds))
        return 1;
    const double tempo = options.tempo > 0.0 ? options.tempo : score.tempo.value_or(120.0);
    SteadyPlayHead playHead(options.rate, tempo);
    instance->setPlayHead(&playHead);
    std::vector<Automation> automation;
    if (!ResolveAutomation(*instance, score, options.rate, automation)) {
        instance->releaseResources();
        return 1;
    }

    // The audio thread renders while this thread dispatches JUCE's messages. With MIDI learn
    // armed, the block that carries the first controllers waits until this thread has seen the
    // plug-in bind one (or given up), so the render does not depend on the machine's speed.
    Take take;
    std::atomic<bool> done{false};
    std::atomic<bool> learnAsked{false};
    std::atomic<bool> learnSettled{options.learnTitle.empty()};
    std::atomic<bool> loadAsked{false};
    std::atomic<bool> loadSettled{true};
    HostRestarts restarts;
    instance->addListener(&restarts);
    // A load may end while the block that asked for it is still inside the plug-in: the restarts
    // are counted from before that block.
    std::atomic<int> restartsAtAsk{0};
    const auto beforeBlock = [&](bool mayLoad) {
        if (options.waitForLoads && mayLoad)
            restartsAtAsk.store(restarts.count.load());
    };
    std::atomic<bool> laterAsked{false};
    std::atomic<bool> laterDone{options.laterPresetPath.empty()};
    std::atomic<bool> laterFailed{false};
    juce::int64 renderedFrames = 0;
    std::atomic<bool> traceAsked{false};
    std::atomic<juce::int64> tracedFrames{0};
    const auto laterAt = static_cast<juce::int64>(std::llround(options.laterPresetSeconds * options.rate));
    const auto afterBlock = [&](bool controllers, bool mayLoad) {
        renderedFrames += options.block;
        if (!options.traceTitles.empty()) {
            tracedFrames.store(renderedFrames);
            traceAsked.store(true);
            while (traceAsked.load())
                std::this_thread::yield();
        }
        if (!laterDone.load() && renderedFrames >= laterAt) {
            laterAsked.store(true);
            while (!laterDone.load())
                std::this_thread::yield();
        }
        if (options.waitForLoads && mayLoad) {
            loadSettled.store(false);
            loadAsked.store(true);
            while (!loadSettled.load())
                std::this_thread::yield();
        }
        if (learnSettled.load() || !controllers)
            return;
        learnAsked.store(true);
        while (!learnSettled.load())
            std::this_thread::yield();
    };
    // An editor opened as a desktop host opens it, and given time to show, before the first block.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (options.withEditor) {
        editor.reset(instance->createEditorIfNeeded());
        if (editor == nullptr) {
            std::printf("error\tthe plug-in has no editor\n");
            return 1;
        }
        editor->setTopLeftPosition(20, 20);
        editor->addToDesktop(0);
        editor->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        std::printf("editor\topen\t%d\t%d\n", editor->getWidth(), editor->getHeight());
    }
    // What the plug-in queued for the host while it started (restarts) is delivered before the
    // render, so a wait for a load counts only what follows it.
    if (options.waitForLoads) {
        PollEditController(*instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }
    // The traced parameters the host itself moves: their controller copies are waited for.
    std::vector<std::string> automatedTraces;
    for (const std::string& title : options.traceTitles)
        if (std::any_of(automation.begin(), automation.end(),
                        [&](const Automation& a) { return a.parameter->getName(256).toStdString() == title; }))
            automatedTraces.push_back(title);
    std::thread audio([&] {
        take = Play(*instance, playHead, score, automation, options, afterBlock, beforeBlock);
        done.store(true);
    });
    // A load or a learn is waited for by the clock, with a generous bound: a busy machine may take
    // seconds to load a preset after an install, and the render holds meanwhile.
    using WaitClock = std::chrono::steady_clock;
    constexpr auto kLoadBound = std::chrono::seconds(10);
    constexpr auto kLearnBound = std::chrono::seconds(10);
    // Zero while nothing is waited for.
    WaitClock::time_point loadWaitStart{};
    WaitClock::time_point learnWaitStart{};
    const auto waitedMs = [](WaitClock::time_point since) {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(WaitClock::now() - since).count());
    };
    while (!done.load()) {
        if (laterAsked.load() && !laterDone.load()) {
            laterFailed.store(!LoadPresetFile(*instance, options.laterPresetPath));
            PollEditController(*instance);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            laterDone.store(true);
        }
        const bool waitingForLoad = loadAsked.load() && !loadSettled.load();
        if (waitingForLoad)
            PollEditController(*instance);
        // While tracing, each block waits for about 5 ms of the message thread's dispatching: the
        // plug-in's own timers bring what its engine reported meanwhile.
        const bool tracing = !options.traceTitles.empty();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(tracing ? 5 : learnAsked.load() || waitingForLoad ? 2 : 20);
        if (traceAsked.load()) {
            // The controller's copy of a value the host moves follows once JUCE's host has handed it
            // over on this thread: waited for (at most a second a block), so that the record says
            // what the plug-in holds, not how busy the machine was.
            for (int waited = 0; waited < 1000 && !ControllerHoldsHostValues(*instance, automatedTraces); waited += 5)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            for (const std::string& title : options.traceTitles)
                std::printf("trace\t%lld\t%s\t%.9g\n", static_cast<long long>(tracedFrames.load()), title.c_str(),
                            HeldValue(*instance, title));
            traceAsked.store(false);
        }
        if (waitingForLoad) {
            if (loadWaitStart == WaitClock::time_point{})
                loadWaitStart = WaitClock::now();
            if (restarts.count.load() > restartsAtAsk) {
                std::printf("load\tsettled\t%d\n", waitedMs(loadWaitStart));
                loadWaitStart = {};
                loadSettled.store(true);
            } else if (WaitClock::now() - loadWaitStart > kLoadBound) {
                std::printf("load\tnot-settled\n");
                loadWaitStart = {};
                loadSettled.store(true);
            }
        }
        if (learnAsked.load() && !learnSettled.load()) {
            int controller = -1;
            int channel = -1;
            if (LearnedController(*instance, options.learnTitle, controller, channel)) {
                std::printf("learn\tbound\t%s\t%d\t%d\n", options.learnTitle.c_str(), controller, channel);
                learnSettled.store(true);
            } else if (learnWaitStart == WaitClock::time_point{}) {
                learnWaitStart = WaitClock::now();
            } else if (WaitClock::now() - learnWaitStart > kLearnBound) {
                std::printf("learn\tnot-bound\t%s\n", options.learnTitle.c_str());
                learnSettled.store(true);
            }
        }
    }
    audio.join();
    if (editor != nullptr) {
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    if (laterFailed.load())
        return 1;
    // What the host shows once the messages of the render were dispatched.
    if (options.compareDisplayAfter) {
        PollEditController(*instance);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        if (CompareDisplayWithPlugin(*instance) < 0)
            return 1;
    }
    instance->removeListener(&restarts);
    if (!options.savePresetPath.empty() && !SavePresetFile(*instance, options.savePresetPath))
        return 1;
    if (!options.saveStatePath.empty() && !SaveStateFile(*instance, options.saveStatePath))
        return 1;
    instance->releaseResources();
    instance->setPlayHead(nullptr);
    instance.reset();

    std::string error;
    if (!Demo::WriteStereoWav(options.wavPath, take.left, take.right, static_cast<int>(options.rate), error)) {
        std::printf("error\twav\t%s\n", error.c_str());
        return 1;
    }
    const Demo::TakeMeasures measures = Demo::Measure(take.left, take.right);
    const double audioSeconds = static_cast<double>(take.left.size()) / options.rate;
    std::printf("rendered\t%zu\t%.0f\n", take.left.size(), options.rate);
    // FNV-1a over the bits of both channels: takes compare by one record.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::vector<float>* channel : {&take.left, &take.right}) {
        for (const float v : *channel) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    std::printf("take\t%d\t%016llx\n", options.preRoll, static_cast<unsigned long long>(hash));
    std::printf("peak\t%.9g\nrms\t%.9g\n", static_cast<double>(measures.peak), measures.rms);
    // The file holds 24-bit samples, which cannot carry NaN or infinity: they are counted here.
    std::printf("nonfinite\t%zu\n", measures.nonFinite);
    std::printf("rtf\t%.6f\n", audioSeconds > 0.0 ? take.processSeconds / audioSeconds : 0.0);
    std::printf("wrote %s: %zu frames at %.0f Hz, stereo, 24-bit, blocks of %d\n", options.wavPath.c_str(),
                take.left.size(), options.rate, options.block);
    std::printf("peak %.4f (%.1f dBFS), RMS %.4f (%.1f dBFS)\n", static_cast<double>(measures.peak),
                ToDecibels(measures.peak), measures.rms, ToDecibels(measures.rms));
    std::printf("real-time factor %.4f (%.3f s inside the plug-in for %.3f s of audio)\n",
                audioSeconds > 0.0 ? take.processSeconds / audioSeconds : 0.0, take.processSeconds, audioSeconds);
    if (!options.check)
        return 0;

    const Demo::CheckResult checks = Demo::RunListenChecks(measures, options.rate);
    std::printf("largest step %.4f (click bound %.4f), DC %.2e / %.2e (bound %.1e)\n",
                static_cast<double>(measures.largestStep), Demo::ClickBound(measures.peak, options.rate),
                measures.mean[0], measures.mean[1], Demo::kDcBound);
    bool failed = !checks.failures.empty();
    for (const std::string& failure : checks.failures)
        std::printf("check\tfailed\t%s\n", failure.c_str());
    if (checks.silent) {
        std::printf("silent render: the plug-in produced no sound (peak below %.0e)\n",
                    static_cast<double>(Demo::kSilencePeak));
        if (options.requireSound) {
            std::printf("check\tfailed\tsound was required\n");
            failed = true;
        }
    }
    if (!failed)
        std::printf(checks.silent ? "check\tpassed\tlistening checks passed on a silent take\n"
                                  : "check\tpassed\tlistening checks passed\n");
    return failed ? 1 : 0;
}

} // namespace Zeph::HostTool
