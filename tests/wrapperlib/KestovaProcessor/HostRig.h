/*
 * Lets a test play the host for one PlugInHandler: it builds the handler on a fake engine,
 * allocates the channel buffers and hands out block records that point into them. Construction
 * runs Init, SetUpProcessing and ResetBuffers in that order and keeps the first two results as
 * flags, so a test can also examine a failed start. After that, Run() processes one block, or
 * Block() returns the record for a test to alter first. A separate guard switches the working
 * folder for the length of a scope.
 */
#pragma once

// A plug-in handler driving an in-process fake engine, with host-side buffers and lists, and a
// log recorder that keeps whole lines (level included).

#include "fixtures/FakeEngine.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ZephTest {

using Kestova::WrapperLib::PlugInHandler;

class HostRig
{
public:
    // Length of every channel buffer. Block() does not check its frame count against it, so
    // callers must stay at or below 8192.
    static constexpr std::int32_t kHostFrames = 8192;

    explicit HostRig(const FakeEngineSettings& settings, float sampleRate = 44100.0f, bool legacyInfo = false)
        : mSettings(settings), mFactory(mSettings, "FakeEngine")
    {
        handler = std::make_unique<PlugInHandler>("FakeEngine", &mFactory);
        // Read before Init, so it is the engine that the factory made while the handler was being
        // constructed.
        engine = mFactory.lastCreated;
        initialised = handler->Init(legacyInfo);
        // SetUpProcessing is skipped when Init failed, which leaves setUp false as well.
        setUp = initialised && handler->SetUpProcessing(&sampleRate);
        handler->ResetBuffers();
        // Clamps a negative channel count to zero; converted directly, -1 would become a huge
        // size.
        const auto channels = [](std::int32_t n) { return static_cast<std::size_t>(n > 0 ? n : 0); };
        inputs.assign(channels(settings.inputs), std::vector<float>(kHostFrames, 0.0f));
        sideChains.assign(channels(settings.sideChains), std::vector<float>(kHostFrames, 0.0f));
        outputs.assign(channels(settings.outputs), std::vector<float>(kHostFrames, 0.0f));
        feedbacks.assign(channels(settings.feedbacks), std::vector<float>(kHostFrames, 0.0f));
        // Pointers are collected only once the buffers have their final size. Resizing a channel
        // later would leave its pointer dangling.
        for (auto& channel : inputs)
            inputPointers.push_back(channel.data());
        for (auto& channel : sideChains)
            sideChainPointers.push_back(channel.data());
        for (auto& channel : outputs)
            outputPointers.push_back(channel.data());
        for (auto& channel : feedbacks)
            feedbackPointers.push_back(channel.data());
        hostOutputMidi.resize(16);
    }

    // A host block record over the rig's buffers and the given lists.
    KestovaProcessData Block(std::int32_t frames, std::vector<ParameterPacket>* parameters = nullptr,
                             std::vector<KestovaMIDIPacket>* midi = nullptr)
    {
        KestovaProcessData data;
        data.mFrames = frames;
        // A bus without channels is passed as null with a count of zero.
        data.mInputs = inputPointers.empty() ? nullptr : inputPointers.data();
        data.mInputsNb = static_cast<std::uint32_t>(inputPointers.size());
        data.mOutputs = outputPointers.data();
        data.mOutputsNb = static_cast<std::uint32_t>(outputPointers.size());
        data.mFeedbacks = feedbackPointers.empty() ? nullptr : feedbackPointers.data();
        data.mFeedbacksNb = static_cast<std::uint32_t>(feedbackPointers.size());
        data.mSideChainInputs = sideChainPointers.empty() ? nullptr : sideChainPointers.data();
        data.mSideChainInputsNb = static_cast<std::uint32_t>(sideChainPointers.size());
        data.mSampleRate = 44100.0f;
        data.mTempo = 120.0f;
        if (parameters != nullptr) {
            // The record points into the caller's list, which must outlive it and must not grow in
            // the meantime.
            data.mParameterChanges = parameters->data();
            data.mParameterChangesNb = static_cast<std::uint32_t>(parameters->size());
        }
        if (midi != nullptr) {
            data.mMidiEvents = midi->data();
            data.mMidiEventsNb = static_cast<std::uint32_t>(midi->size());
        }
        return data;
    }

    bool Run(std::int32_t frames, std::vector<ParameterPacket>* parameters = nullptr,
             std::vector<KestovaMIDIPacket>* midi = nullptr)
    {
        KestovaProcessData data = Block(frames, parameters, midi);
        return handler->Process(&data);
    }

    FakeEngineSettings mSettings;
    // Declared after the settings it is built from and before the handler that receives its
    // address, so the handler is destroyed first.
    FakeEngineFactory mFactory;
    std::unique_ptr<PlugInHandler> handler;
    // Not owned by the rig.
    FakeEngine* engine = nullptr;
    bool initialised = false;
    bool setUp = false;
    std::vector<std::vector<float>> inputs, sideChains, outputs, feedbacks;
    std::vector<float*> inputPointers, sideChainPointers, outputPointers, feedbackPointers;
    std::vector<KestovaMIDIPacket> hostOutputMidi;
};

// The log of the categories a test names, with each line's level.
using LineRecorder = ZephTest::LogCapture;

class ScopedCurrentFolder
{
public:
    // The old folder is saved before the switch. The working folder belongs to the whole process,
    // so other threads see the change too.
    explicit ScopedCurrentFolder(const std::filesystem::path& folder) : mPrevious(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(mPrevious); }
    // A copy would restore the folder a second time, at the end of its own scope.
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path mPrevious;
};

} // namespace ZephTest
