#pragma once

// Drives one engine processor exactly as the plug-in's engine host does: factory, Init, the block
// size written into the version-5 record, SetUpProcessing, then per engine block the denormal
// mode, BeginProcessBlock, parameter changes, EndParameterChanges, MIDI, ProcessV4 and, once per
// host block, the output lists. The factory may come from the loaded zephProcessor.so (the demo
// renderer) or be built in-process (the real-time benchmark); the driver does not care.
//
// Single-threaded: every call comes from the thread that renders.

#include "engine/interface/KestovaProcessorInterface.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zeph::Host {

using namespace Kestova::Processor;

class EngineHost
{
public:
    // Throws std::runtime_error when the factory is null or its processor cannot be set up.
    EngineHost(std::unique_ptr<IProcessorFactory> factory, float sampleRate) : mFactory(std::move(factory))
    {
        if (mFactory == nullptr)
            throw std::runtime_error("engine factory is missing");
        mProcessor.reset(mFactory->CreateProcessor());
        mEngine = dynamic_cast<IProcessor_V5*>(mProcessor.get());
        mPreparer = dynamic_cast<IProcessor_V6*>(mProcessor.get());
        if (mEngine == nullptr || !mEngine->Init(nullptr, nullptr))
            throw std::runtime_error("engine processor could not be created");

        // The host writes its copy of the record, with the block size for the rate, back into
        // the processor before setting it up.
        ProcessorInfo info = *mEngine->GetInfo();
        info.mBlockSize = mEngine->GetBlockSizeForSampleRate(sampleRate);
        std::memcpy(reinterpret_cast<char*>(static_cast<IProcessor*>(mEngine)) + 72, &info, sizeof(info));
        mEngine->SetUpProcessing(&sampleRate);

        mFrames = info.mBlockSize;
        mSampleRate = sampleRate;
        for (auto& channel : mChannels)
            channel.assign(static_cast<std::size_t>(mFrames), 0.0f);
        mOutputs[0] = mChannels[0].data();
        mOutputs[1] = mChannels[1].data();
        mData.mOutputs = mOutputs;
        mData.mOutputsNb = 2;
        mData.mFrames = mFrames;
        mData.mSampleRate = sampleRate;
        mData.mTempo = 120.0f;
    }

    ~EngineHost()
    {
        if (mEngine != nullptr)
            mEngine->Terminate();
    }

    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Engine index of the parameter with this name, looked up through the processor's parameter
    // infos as the host's parameter list does; nullopt when no parameter has it.
    std::optional<std::uint32_t> FindParameter(const std::string& name)
    {
        if (mIndexByName.empty())
            ReadParameterNames();
        const auto found = mIndexByName.find(name);
        if (found == mIndexByName.end())
            return std::nullopt;
        return found->second;
    }

    std::int32_t ParameterCount() { return mEngine->GetParameterCount(); }

    // Queues a write by name for the next block; false (nothing queued) when no parameter has
    // the name.
    bool SetParameterByName(const std::string& name, float normalized)
    {
        const std::optional<std::uint32_t> index = FindParameter(name);
        if (!index)
            return false;
        SetParameter(*index, normalized);
        return true;
    }

    // The normalized value the engine holds; nullopt when it does not answer for the index.
    std::optional<float> GetParameter(std::uint32_t index)
    {
        float value = 0.0f;
        if (!mEngine->GetParameter(index, &value))
            return std::nullopt;
        return value;
    }

    // The driven processor, for inspection by tools that built it in-process.
    IProcessor_V5& Processor() { return *mEngine; }

    void SetTempo(float beatsPerMinute) { mData.mTempo = beatsPerMinute; }
    void SetParameter(std::uint32_t index, float normalized) { mPendingParameters.push_back({index, 0, normalized}); }
    void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel = 0)
    {
        mPendingMidi.push_back({static_cast<std::uint8_t>(0x90 | (channel & 0x0F)), note, velocity, 0, 0, 3});
    }
    void NoteOff(std::uint8_t note, std::uint8_t channel = 0)
    {
        mPendingMidi.push_back({static_cast<std::uint8_t>(0x80 | (channel & 0x0F)), note, 0, 0, 0, 3});
    }

    // One engine block; pending parameter changes and MIDI go with it.
    void RunBlock()
    {
        const unsigned keepDenormals = _mm_getcsr() & ~(0x8000u | 0x0040u);
        _mm_setcsr(keepDenormals | 0x8000u | 0x0040u);
        mEngine->BeginProcessBlock();
        for (const ParameterPacket& change : mPendingParameters)
            mEngine->SetParameter(change.mIndex, change.mValue);
        mEngine->EndParameterChanges();
        // What the writes selected (an effect's delay memory) is made before the block, as the
        // plug-in's engine host makes it on its own thread between blocks; rendering alone, this
        // thread is that thread.
        if (!mPendingParameters.empty() && mPreparer != nullptr)
            mPreparer->PrepareMemory();
        for (const KestovaMIDIPacket& event : mPendingMidi)
            mEngine->PushMidiEvent(&event);
        mEngine->ProcessV4(&mData);
        _mm_setcsr(keepDenormals);
        mPendingParameters.clear();
        mPendingMidi.clear();

        ParameterPacket* parameters = nullptr;
        DataMessage* messages = nullptr;
        std::int32_t count = 0;
        mEngine->GetOutputParameters(&parameters, &count);
        mEngine->GetOutputMessages(&messages, &count);
    }

    std::int32_t Frames() const { return mFrames; }
    float SampleRate() const { return mSampleRate; }
    const float* Left() const { return mChannels[0].data(); }
    const float* Right() const { return mChannels[1].data(); }

private:
    void ReadParameterNames()
    {
        const auto count = static_cast<std::uint32_t>(mEngine->GetParameterCount());
        for (std::uint32_t index = 0; index < count; ++index) {
            ParamInfo info; // cleared for each query, as the host does
            std::int32_t identifier = 0;
            if (!mEngine->GetParameterInfoByIndex(index, &identifier, &info))
                continue;
            info.mName[sizeof(info.mName) - 1] = '\0';
            if (info.mName[0] != '\0')
                mIndexByName.emplace(info.mName, static_cast<std::uint32_t>(identifier));
        }
    }

    // Declared first so that the processor goes before the factory that made it.
    std::unique_ptr<IProcessorFactory> mFactory;
    std::unique_ptr<IProcessor> mProcessor;
    IProcessor_V5* mEngine = nullptr;
    IProcessor_V6* mPreparer = nullptr; // null for an engine without the extension
    std::int32_t mFrames = 0;
    float mSampleRate = 0.0f;
    std::vector<float> mChannels[2];
    float* mOutputs[2] = {};
    KestovaProcessData mData;
    std::vector<ParameterPacket> mPendingParameters;
    std::vector<KestovaMIDIPacket> mPendingMidi;
    std::unordered_map<std::string, std::uint32_t> mIndexByName;
};

} // namespace Zeph::Host
