/*
 * Times the same copying engine along two paths and reports both as nanoseconds per frame, so
 * different block sizes compare directly. Rebuffered passes host blocks to a handler that is given
 * CopyFactory, while DirectEngineCall makes the engine calls itself in 44-frame steps. Both take
 * their audio from a Buffers object and count the frames since the last event to decide when a
 * block carries the next. The handler is initialised and given its sample rate before the first
 * block goes in.
 */
#include "wrapperlib/src/KestovaProcessor/EngineFloatMode.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// What re-blocking costs per frame. An engine with 44-frame blocks (44.1 kHz) is driven through
// the plug-in handler with host blocks of 1, 32, 64, 441 and 4096 frames, against the reference:
// the same engine called directly, one engine block at a time, as a host with matching blocks
// would (float mode, BeginProcessBlock, EndParameterChanges, ProcessV4). Both carry one
// parameter change and one MIDI event per 441 frames. The engine copies its two inputs to its
// two outputs, so the ratio shows the re-blocker's own work at its largest; a real engine's
// block costs far more and dilutes it.

namespace {

using namespace Kestova::Processor;
using Kestova::WrapperLib::PlugInHandler;

constexpr std::int32_t kEngineBlock = 44;
constexpr std::int32_t kMaxHostBlock = 4096;

class CopyEngine final : public IProcessor_V5
{
public:
    // The 8 parameters here, the mask 7 below and the size of mValues belong together: change one
    // and the others must follow. The same goes for the block size, which GetInfo,
    // GetBlockSizeForSampleRate and GetLatency report alike.
    CopyEngine()
    {
        mInfoV5.mParameterNumber = 8;
        mInfoV5.mOutputsNb = 2;
        mInfoV5.mInputsNb = 2;
        mInfoV5.mBlockSize = kEngineBlock;
        mInfoV5.mVersion = 5;
    }
    ProcessorInfo* GetInfo() override { return &mInfoV5; }
    bool Process(void*) override { return false; }
    bool SetUpProcessing(const float*) override { return true; }
    bool Init(IProcessorHandler* handler, void*) override
    {
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    // The mask wraps the index into the eight values, so index 9 reads slot 1 and no index fails.
    bool GetParameter(std::uint32_t index, float* value) override
    {
        *value = mValues[index & 7];
        return true;
    }
    bool SetParameter(std::uint32_t index, float value) override
    {
        mValues[index & 7] = value;
        return true;
    }
    bool GetParameterInfo(std::uint32_t index, ParamInfo* info) override
    {
        info->mName[0] = static_cast<char>('a' + index);
        return index < 8;
    }
    std::int32_t GetInterfaceVersion() override { return 5; }
    std::int32_t GetParameterCount() override { return 8; }
    bool Reserved16() override { return true; }
    bool PushMidiEvent(const KestovaMIDIPacket* packet) override
    {
        mLastNote = packet->mData1;
        return true;
    }
    bool Reserved18() override { return true; }
    bool Reserved19() override { return true; }
    bool Reserved20() override { return true; }
    bool BeginProcessBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(ParameterPacket**, std::int32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputMessages(DataMessage**, std::int32_t* count) override
    {
        *count = 0;
        return false;
    }
    bool GetOutputMidiEvents(KestovaMIDIPacket**, std::int32_t* count) override
    {
        *count = 0;
        return false;
    }
    std::int32_t GetBlockSizeForSampleRate(float) override { return kEngineBlock; }
    bool ProcessV3(void*) override { return false; }
    // Copies as many channels as there are outputs, so there must be at least as many inputs, and
    // memcpy needs the two sides not to overlap. Buffers meets both with separate vectors.
    bool ProcessV4(KestovaProcessData* data) override
    {
        for (std::uint32_t c = 0; c < data->mOutputsNb; ++c)
            std::memcpy(data->mOutputs[c], data->mInputs[c], static_cast<std::size_t>(data->mFrames) * sizeof(float));
        return true;
    }
    std::int32_t GetLatency() override { return kEngineBlock; }
    std::int32_t GetAdditionalLatency() override { return 0; }

private:
    float mValues[8] = {};
    std::uint8_t mLastNote = 0;
};

class CopyFactory final : public IProcessorFactory
{
public:
    std::int32_t GetInterfaceVersion() override { return 5; }
    IProcessor* CreateProcessor() override { return new CopyEngine; }
};

// Holds the largest host block per channel; shorter blocks use the front of the same memory. The
// pointer arrays aim into the vectors, so resizing a vector or copying the struct would leave them
// on the wrong storage.
struct Buffers
{
    Buffers()
    {
        for (std::size_t c = 0; c < 2; ++c) {
            in[c].assign(kMaxHostBlock, 0.25f);
            out[c].assign(kMaxHostBlock, 0.0f);
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
    }
    std::vector<float> in[2], out[2];
    float* inPointers[2] = {};
    float* outPointers[2] = {};
};

// Frames per run: a multiple of the engine block and of every host block size but 4096.
constexpr std::int64_t kFramesPerRun = 441 * 44 * 32;

void Rebuffered(benchmark::State& state)
{
    const auto hostBlock = static_cast<std::int32_t>(state.range(0));
    // Declared before the handler and so destroyed after it, which keeps the factory pointer valid
    // for the handler's whole life.
    CopyFactory factory;
    PlugInHandler handler("Copy", &factory);
    handler.Init(false);
    const float rate = 44100.0f;
    handler.SetUpProcessing(&rate);
    Buffers buffers;
    ParameterPacket change{3, 0, 0.5f};
    KestovaMIDIPacket note{0x90, 60, 100, 0, 0, 3};
    std::int64_t frames = 0;
    std::int64_t sinceEvent = 0;
    for (auto _ : state) {
        std::int64_t done = 0;
        // The step is a whole host block, so a size that does not divide the run overshoots: 4096
        // takes 152 blocks, 622,592 frames instead of 620,928. That is why the frames are counted
        // from done.
        for (; done < kFramesPerRun; done += hostBlock) {
            KestovaProcessData data;
            data.mInputs = buffers.inPointers;
            data.mInputsNb = 2;
            data.mOutputs = buffers.outPointers;
            data.mOutputsNb = 2;
            data.mFrames = hostBlock;
            // Events go in with the first block after 441 frames have passed, so the gap rounds up
            // to whole blocks: 14 blocks of 32 make 448 frames.
            if (sinceEvent >= 441) {
                data.mParameterChanges = &change;
                data.mParameterChangesNb = 1;
                data.mMidiEvents = &note;
                data.mMidiEventsNb = 1;
                sinceEvent = 0;
            }
            handler.Process(&data);
            sinceEvent += hostBlock;
        }
        frames += done;
        benchmark::DoNotOptimize(buffers.out[0].data());
    }
    // Frames times 1e-9 per second, inverted, is nanoseconds per frame: 620,928 frames in 1 ms
    // give about 1.61.
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames) * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DirectEngineCall(benchmark::State& state)
{
    CopyEngine engine;
    engine.Init(nullptr, nullptr);
    Buffers buffers;
    ParameterPacket change{3, 0, 0.5f};
    KestovaMIDIPacket note{0x90, 60, 100, 0, 0, 3};
    KestovaProcessData block;
    block.mInputs = buffers.inPointers;
    block.mInputsNb = 2;
    block.mOutputs = buffers.outPointers;
    block.mOutputsNb = 2;
    block.mFrames = kEngineBlock;
    IProcessor_V5* processor = &engine;
    // Hides from the optimiser which object the pointer refers to, so the calls below stay virtual
    // instead of being resolved and inlined.
    benchmark::DoNotOptimize(processor);
    std::int64_t frames = 0;
    std::int64_t sinceEvent = 0;
    for (auto _ : state) {
        for (std::int64_t done = 0; done < kFramesPerRun; done += kEngineBlock) {
            Kestova::WrapperLib::ScopedEngineFloatMode floatMode;
            processor->BeginProcessBlock();
            // Decided once for both events, since the parameter goes in before EndParameterChanges
            // and the note after it. With 44-frame steps an event is due after 11 blocks, or 484
            // frames.
            const bool withEvent = sinceEvent >= 441;
            if (withEvent)
                processor->SetParameter(change.mIndex, change.mValue);
            processor->EndParameterChanges();
            if (withEvent) {
                processor->PushMidiEvent(&note);
                sinceEvent = 0;
            }
            processor->ProcessV4(&block);
            sinceEvent += kEngineBlock;
        }
        frames += kFramesPerRun;
        benchmark::DoNotOptimize(buffers.out[0].data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(frames) * 1e-9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(DirectEngineCall)->Unit(benchmark::kMicrosecond);
// The argument arrives as state.range(0); a size above kMaxHostBlock would run past the buffers.
BENCHMARK(Rebuffered)->Arg(1)->Arg(32)->Arg(64)->Arg(441)->Arg(4096)->Unit(benchmark::kMicrosecond);
