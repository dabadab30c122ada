#pragma once

// Drives one engine processor exactly as the plug-in's engine host does: factory, Init, the block
// size written into the version-5 record, SetUpProcessing, then per engine block the denormal
// mode, BeginProcessBlock, parameter changes, EndParameterChanges, MIDI, ProcessV4 and, once per
// host block, the output lists. The processor comes from the same factory the module exports.

#include "engine/factory/ZephProcessorFactory.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ZephBench {

using namespace Kestova::Processor;

class EngineHost
{
public:
    explicit EngineHost(float sampleRate) : mFactory(std::make_unique<ZephProcessorFactory>())
    {
        mProcessor.reset(mFactory->CreateProcessor());
        mEngine = dynamic_cast<IProcessor_V5*>(mProcessor.get());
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

    void SetParameter(std::uint32_t index, float normalized) { mPendingParameters.push_back({index, 0, normalized}); }
    void NoteOn(std::uint8_t note, std::uint8_t velocity) { mPendingMidi.push_back({0x90, note, velocity, 0, 0, 3}); }

    // One engine block; pending parameter changes and MIDI go with it.
    void RunBlock()
    {
        const unsigned keepDenormals = _mm_getcsr() & ~(0x8000u | 0x0040u);
        _mm_setcsr(keepDenormals | 0x8000u | 0x0040u);
        mEngine->BeginProcessBlock();
        for (const ParameterPacket& change : mPendingParameters)
            mEngine->SetParameter(change.mIndex, change.mValue);
        mEngine->EndParameterChanges();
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
    std::unique_ptr<IProcessorFactory> mFactory;
    std::unique_ptr<IProcessor> mProcessor;
    IProcessor_V5* mEngine = nullptr;
    std::int32_t mFrames = 0;
    float mSampleRate = 0.0f;
    std::vector<float> mChannels[2];
    float* mOutputs[2] = {};
    KestovaProcessData mData;
    std::vector<ParameterPacket> mPendingParameters;
    std::vector<KestovaMIDIPacket> mPendingMidi;
};

} // namespace ZephBench
