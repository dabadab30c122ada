#include "PluginLife.h"

#include "PluginRender.h"
#include "XWindowAccess.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace Zeph::HostTool {

namespace {

// Dispatches the message loop for about `milliseconds`, as a host's idle time does.
void Idle(int milliseconds)
{
    auto done = std::make_shared<bool>(false);
    juce::Timer::callAfterDelay(std::max(1, milliseconds), [done] { *done = true; });
    while (!*done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Plays blocks of the given sizes (a note on in the first, off in the last); false with an
// "error" record when an output sample is not finite or a block is larger than prepared.
bool PlayBlocks(juce::AudioPluginInstance& instance, std::initializer_list<int> sizes, int round, const char* stage)
{
    const int channels = std::max(2, std::max(instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()));
    int index = 0;
    const int last = static_cast<int>(sizes.size()) - 1;
    for (const int frames : sizes) {
        juce::AudioBuffer<float> buffer(channels, frames);
        buffer.clear();
        juce::MidiBuffer midi;
        if (index == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60 + round % 12, static_cast<juce::uint8>(100)), 0);
        if (index == last)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60 + round % 12), std::max(0, frames - 1));
        instance.processBlock(buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < frames; ++i)
                if (!std::isfinite(buffer.getSample(c, i))) {
                    std::printf("error\tround %d, %s: a sample that is not finite in a block of %d\n", round, stage, frames);
                    return false;
                }
        ++index;
    }
    return true;
}

// The editor in a top-level window for a moment, then closed.
bool ShowEditor(juce::AudioPluginInstance& instance, int round, int milliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance.createEditorIfNeeded());
    if (editor == nullptr) {
        std::printf("error\tround %d: no editor\n", round);
        return false;
    }
    editor->setTopLeftPosition(20, 20);
    editor->addToDesktop(0);
    editor->setVisible(true);
    Idle(milliseconds);
    editor.reset();
    Idle(10);
    return true;
}

// One instance's life, in the order a validating host drives it.
bool OneLife(juce::VST3PluginFormat& format, const juce::PluginDescription& description, int round)
{
    auto instance = CreatePlugin(format, description, 44100.0, 512);
    if (instance == nullptr)
        return false;
    // Activated at 44.1 kHz (CreatePlugin prepares), odd blocks, deactivated.
    if (!PlayBlocks(*instance, {512, 1, 7, 33, 256, 511}, round, "44.1 kHz"))
        return false;
    instance->releaseResources();
    // Rate and block changes, each an activation of its own.
    struct Setting
    {
        double rate;
        int block;
    };
    for (const Setting setting : {Setting{96000.0, 64}, Setting{192000.0, 2048}, Setting{22050.0, 1024}, Setting{48000.0, 480}}) {
        instance->setRateAndBufferSizeDetails(setting.rate, setting.block);
        instance->prepareToPlay(setting.rate, setting.block);
        if (!PlayBlocks(*instance, {setting.block, 3, setting.block / 2 + 1, setting.block}, round, "rate change"))
            return false;
        instance->releaseResources();
    }
    // The editor opened and closed twice, the second time while active.
    if (!ShowEditor(*instance, round, 150))
        return false;
    instance->prepareToPlay(48000.0, 480);
    if (!ShowEditor(*instance, round, 100) || !PlayBlocks(*instance, {480, 17}, round, "after the editor"))
        return false;
    // State: saved, restored, restored from a truncated copy and from noise; then saved again.
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    if (state.getSize() == 0) {
        std::printf("error\tround %d: an empty state\n", round);
        return false;
    }
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize() / 2));
    std::mt19937 random(static_cast<unsigned>(round) * 7919u + 1u);
    std::vector<char> noise(1 + random() % 4096);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    instance->setStateInformation(noise.data(), static_cast<int>(noise.size()));
    instance->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    juce::MemoryBlock again;
    instance->getStateInformation(again);
    if (again.getSize() == 0) {
        std::printf("error\tround %d: an empty state after restoring\n", round);
        return false;
    }
    if (!PlayBlocks(*instance, {480, 480, 5}, round, "after the state"))
        return false;
    instance->releaseResources();
    instance.reset();
    Idle(10);
    return true;
}

} // namespace

int Life(const juce::String& where, int rounds)
{
    // The host's X error handler before anything opens the display (see XWindow::Open).
    if (!XWindow::Open()) {
        std::printf("error\tno X display\n");
        return 1;
    }
    juce::VST3PluginFormat format;
    const auto found = FindPlugins(format, where);
    if (found.isEmpty()) {
        std::printf("error\tnothing found\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        if (!OneLife(format, *found[0], round))
            return 1;
        std::printf("life\t%d\n", round + 1);
        std::fflush(stdout);
    }
    std::printf("lived\t%d\n", rounds);
    return 0;
}

} // namespace Zeph::HostTool
