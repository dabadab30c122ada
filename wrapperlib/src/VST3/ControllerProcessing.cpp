/*
 * Runs the audio side of the controller: it builds the engines, their mixer and the data manager,
 * feeds host blocks to them and carries engine values back into parameters. Process cuts blocks
 * that are too long or, offline, hold program changes into pieces for ProcessBlock, which mixes,
 * fades and adds load tails. A preset load marks its slot in mHold and waits until the audio path
 * has counted enough frames; offline rendering and RunBetweenBlocks release the slot by hand, as
 * no audio runs meanwhile. InitProcessing has to precede SetupProcessing, which sets rates and
 * publishes stream addresses.
 */
#include "wrapperlib/src/VST3/ControllerProcessing.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace Kestova::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// How long an offline block waits, at most, for the message thread to finish the program and bank
// changes of the blocks before it (a preset load on a busy machine takes a few hundred ms; a host
// whose UI thread never returns to its loop gets today's real-time behaviour after this).
constexpr std::chrono::seconds kOfflineEventBound{10};

constexpr const char* kSetupFunction = "Kestova::WrapperLib::BaseController::setupProcessing";
constexpr const char* kInitFunction = "Kestova::WrapperLib::BaseController::InitProcessing";
// Positions in the slot's tables of framework parameters.
constexpr std::int32_t kMandatoryMultiCore = 21;
constexpr std::int32_t kCpuReservedInternalParam = 6;
// Audio needed before a waiting slot is released: 50 ms.
constexpr double kHoldSeconds = 0.05;
// The fade that ends the voices a load silences: 10 ms, well inside the hold.
constexpr double kLoadFadeSeconds = 0.01;
// A hold lasts 50 to 100 ms of audio, then the load disables the slot: a state left held longer
// than this (a load that never came) no longer keeps the output faded.
constexpr double kLoadFadeGiveUpSeconds = 1.0;
// Program changes one offline block is cut at; later ones in the same block are finished at its end.
constexpr std::size_t kMaxLoadCuts = 64;
// The rate the output taps are made for at initialisation (Hz).
constexpr float kUsualSampleRate = 48000.0f;

std::string Location(const char* file, int line, const char* function)
{
    return std::string(file) + ":" + std::to_string(line) + " [ " + function + " ] ";
}

// The state takes the low 32 bits and the held frames the high 32. In one atomic word the two
// change together, so a new state is not seen with an old count. A waiting slot with 1024 frames
// is 1024 * 2^32 + kHoldWaiting.
std::uint64_t PackHold(std::uint32_t state, std::uint32_t count)
{
    return static_cast<std::uint64_t>(state) | (static_cast<std::uint64_t>(count) << 32);
}

std::uint32_t HoldStateOf(std::uint64_t word) { return static_cast<std::uint32_t>(word & 0xFFFFFFFFu); }
std::uint32_t HoldCountOf(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

bool IsSlotValid(std::int32_t slot) { return slot >= 0 && slot < PlugInsManager::kMaxSlots; }

// Every sample of every output channel of the block, 0 … numSamples - 1, set to zero.
void WriteSilence(ProcessData& data) noexcept
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    const auto frames = static_cast<std::size_t>(data.numSamples);
    for (int32 bus = 0; bus < data.numOutputs; ++bus) {
        AudioBusBuffers& buffers = data.outputs[bus];
        for (int32 channel = 0; channel < buffers.numChannels; ++channel) {
            // The 32- and 64-bit pointers share storage in AudioBusBuffers, so symbolicSampleSize
            // decides which one may be read. A host may leave out the buffers of a bus or a
            // channel; those are passed over.
            if (data.symbolicSampleSize == kSample64) {
                if (buffers.channelBuffers64 != nullptr && buffers.channelBuffers64[channel] != nullptr)
                    std::memset(buffers.channelBuffers64[channel], 0, frames * sizeof(Sample64));
            } else if (buffers.channelBuffers32 != nullptr && buffers.channelBuffers32[channel] != nullptr) {
                std::memset(buffers.channelBuffers32[channel], 0, frames * sizeof(Sample32));
            }
        }
    }
}

// The engine writes the first output bus when it has one or two channels, every one with a
// buffer; whatever else the host gave is silenced after each block.
bool EngineWritesFirstBus(const ProcessData& data) noexcept
{
    if (data.outputs == nullptr || data.numOutputs < 1)
        return false;
    const AudioBusBuffers& bus = data.outputs[0];
    // With no channel, more than two, or a missing buffer, the first bus is not taken as written,
    // and ProcessBlock then silences the whole block rather than just the buses after the first.
    if (bus.numChannels < 1 || bus.numChannels > 2)
        return false;
    for (int32 channel = 0; channel < bus.numChannels; ++channel) {
        const bool present = data.symbolicSampleSize == kSample64
                                 ? bus.channelBuffers64 != nullptr && bus.channelBuffers64[channel] != nullptr
                                 : bus.channelBuffers32 != nullptr && bus.channelBuffers32[channel] != nullptr;
        if (!present)
            return false;
    }
    return true;
}

// Silence on every output bus from `firstBus` on.
void WriteSilenceFrom(ProcessData& data, int32 firstBus) noexcept
{
    if (firstBus >= data.numOutputs || data.outputs == nullptr)
        return;
    // A shallow copy that starts further on: the channel memory is the host's own, while the
    // host's ProcessData stays unchanged. With three buses and firstBus 1, buses 1 and 2 are
    // silenced.
    ProcessData rest = data;
    rest.outputs = data.outputs + firstBus;
    rest.numOutputs = data.numOutputs - firstBus;
    WriteSilence(rest);
}

float ReadFloat(const void* bytes)
{
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

} // namespace

// The tail buffers get their full kTailFrames here, so that CaptureLoadTail and AddLoadTail, which
// run inside processing and are noexcept, write into existing memory and need no allocation of
// their own.
ControllerProcessing::ControllerProcessing(IProcessingOwner& owner) : mOwner(owner)
{
    for (auto& hold : mHold)
        hold.store(PackHold(kHoldIdle, 0));
    for (auto& channel : mTail)
        channel.assign(kTailFrames, 0.0f);
    for (auto& channel : mTailScratch)
        channel.assign(kTailFrames, 0.0f);
    mTailSilence.assign(kTailFrames, 0.0f);
    mTailSink.assign(kTailFrames, 0.0f);
}

ControllerProcessing::~ControllerProcessing() { Release(); }

// A failed engine load is logged and turns the result false without stopping the rest, so the
// objects exist for later calls. Without a slot, a handler or processor info it returns early, and
// the plug-in then has just its stereo output and MIDI input.
bool ControllerProcessing::InitProcessing(SingleComponentEffect& effect)
{
    // Running again replaces the buses as well as the objects.
    effect.removeAllBusses();
    // The declared lists are kept in step with the audio buses added to the effect, in the same
    // order, since SetBusArrangements compares a host's proposal with these lists and not with the
    // effect.
    effect.addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
    mDeclaredInputs.clear();
    mDeclaredOutputs.assign(1, SpeakerArr::kStereo);
    effect.addEventInput(STR16("Midi In"), 0);

    // The engines load on the worker either way, so that an engine is made on the same kind of
    // thread whether or not the controller started the load early.
    if (!mSlotsLoader.IsStarted())
        StartEngineLoad();
    // Queues only for the slots an engine can take: slot 0 and the two part slots (a sound's
    // parts play there even when the description has one processor), not the block's fourth.
    // Made while the engines load: the manager needs none of them.
    auto processData = std::make_unique<ProcessDataManager>(static_cast<std::uint32_t>(PlugInsManager::kMaxSlots));
    // Take comes before Release, because Release also discards what the loader still holds; the
    // other way round the newly loaded engines would be thrown away.
    EngineSlotsLoader::Result loaded = mSlotsLoader.Take();
    Release();
    mPlugInsManager = std::move(loaded.slots);
    mProcessDataManager = std::move(processData);
    // Made after the load: the mixer hands its memory hook to the engines already made.
    mMixer = std::make_unique<PlugInsMixer>(mProcessDataManager.get(), mPlugInsManager.get());

    bool result = true;
    if (!loaded.initialised) {
        result = false;
        CLog::LogMessage("init", LOG_ERROR, "mPlugInsManager->Init(this) failed: ",
                         Location(__FILE__, __LINE__, kInitFunction));
    }
    if (!loaded.loaded) {
        result = false;
        CLog::LogMessage("init", LOG_ERROR, "mPlugInsManager->LoadPlugInsFactories() failed: ",
                         Location(__FILE__, __LINE__, kInitFunction));
    }
    mProcessDataManager->SetUp(&mOwner);
    // The output taps' rings (about 150 KB, some 50 us to make) are made here, before any set-up,
    // for the rate hosts most often play at: a set-up at that rate then keeps them, and only
    // another rate makes new ones while processing is stopped.
    mOutputTaps->SetSampleRate(kUsualSampleRate);
    mMixer->SetCpuParamId(static_cast<std::int32_t>(mOwner.GetReservedInternalParamId(0, kCpuReservedInternalParam)));

    if (mPlugInsManager->GetSlotCount() < 1) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id");
        return result;
    }
    PlugInHandler* handler = mPlugInsManager->GetHandler(0);
    if (handler == nullptr)
        return result;
    const Processor::ProcessorInfo* info = handler->GetInfo();
    const std::int32_t streams = info != nullptr && info->mFeedbacksNb > 0 ? info->mFeedbacksNb : 0;
    // Rate 0 until the host's set-up: each stream holds a single value meanwhile.
    mProcessDataManager->SetUpFeedbackStreams(0, static_cast<std::uint32_t>(streams), 0.0f);
    if (info == nullptr)
        return result;

    const bool hasAudioInput = info->mInputsNb > 0;
    if (hasAudioInput) {
        effect.addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain);
        mDeclaredInputs.push_back(SpeakerArr::kStereo);
    }
    if (info->mSideChainInputsNb > 0) {
        // The side chain is a main bus for a VST2 wrapper host, and in the stand-alone host when
        // there is no other audio input; elsewhere it is auxiliary. Under the host bridge it has
        // one channel, otherwise two.
        const SpeakerArrangement arrangement = mOwner.IsHostBridgeHost() ? SpeakerArr::kMono : SpeakerArr::kStereo;
        const bool main = mOwner.IsVST2WrapperHost() || (mOwner.IsStandaloneHost() && !hasAudioInput);
        effect.addAudioInput(STR16("Sidechain"), arrangement, main ? kMain : kAux);
        mDeclaredInputs.push_back(arrangement);
    }
    if (info->mNoOutputMidi != 0)
        effect.addEventOutput(STR16("Midi Out"), 0, kMain);
    return result;
}

void ControllerProcessing::StartEngineLoad()
{
    mSlotsLoader.Start(mEngineFolder, &mOwner);
}

// Called by the destructor and by InitProcessing, so it has to work with nothing made yet.
// Processing stops before the objects are deleted, and the mixer goes before the engines because
// it holds a plain pointer to their manager.
void ControllerProcessing::Release()
{
    mSlotsLoader.Discard();
    if (mMixer != nullptr)
        mMixer->SetProcessing(false);
    // The manager's timer goes first, so nothing pumps engine outputs from slots being deleted.
    mProcessDataManager.reset();
    mMixer.reset();
    mPlugInsManager.reset();
}

tresult ControllerProcessing::SetBusArrangements(const SpeakerArrangement* inputs, int32 numIns,
                                                 const SpeakerArrangement* outputs, int32 numOuts) const
{
    // Every bus is looked at: a host that proposes other buses than these must not be told yes.
    const auto matches = [](const SpeakerArrangement* given, int32 count,
                            const std::vector<SpeakerArrangement>& declared) {
        if (count < 0 || static_cast<std::size_t>(count) != declared.size() || (count > 0 && given == nullptr))
            return false;
        for (std::size_t bus = 0; bus < declared.size(); ++bus) {
            // An arrangement has one bit per speaker, so comparing popcounts compares channel
            // counts: stereo has two bits and matches other two-channel layouts, while mono, with
            // one, is refused in its place.
            if (std::popcount(given[bus]) != std::popcount(declared[bus]))
                return false;
        }
        return true;
    };
    return matches(inputs, numIns, mDeclaredInputs) && matches(outputs, numOuts, mDeclaredOutputs) ? kResultTrue
                                                                                                  : kResultFalse;
}

// A refused set-up leaves mSetup as it was, but the given rate still goes to the mixer, the
// feedback streams and the taps. The stream addresses are published last, once the rates are in
// place.
void ControllerProcessing::SetupProcessing(const ProcessSetup& setup, bool accepted)
{
    const std::string location = Location(__FILE__, __LINE__, kSetupFunction);
    CLog::LogMessage("init", LOG_NOTICE, location);
    if (accepted)
        mSetup = setup;
    else
        CLog::LogMessage("init", LOG_ERROR, location, "AudioEffect::setupProcessing failed ");

    const auto rate = static_cast<float>(setup.sampleRate);
    mSampleRate.store(setup.sampleRate);
    mOffline.store(setup.processMode == kOffline, std::memory_order_relaxed);
    if (mMixer != nullptr)
        mMixer->SetUpProcessing(rate);
    else
        CLog::LogMessage("init", LOG_ERROR, location, "No plugin mixer at this stage ");

    if (mProcessDataManager != nullptr) {
        for (std::uint32_t list = 0; list < static_cast<std::uint32_t>(ProcessDataManager::kQueueSlots); ++list) {
            for (auto& stream : mProcessDataManager->GetFeedbackStreams(list)) {
                if (stream != nullptr)
                    stream->SetSampleRate(rate);
            }
        }
    }

    // Processing is stopped here: the taps' buffers may be replaced.
    mOutputTaps->SetSampleRate(rate);
    ConnectOutputTaps();

    try {
        // Slot 0 is connected in any case, a part just when it has an instrument.
        // ConnectParameterStreams throws when two parameters claim one stream; that ends the
        // remaining connections but not the set-up.
        ConnectParameterStreams(0);
        if (mPlugInsManager != nullptr) {
            InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
            for (std::int32_t slot = 1; slot < mPlugInsManager->GetSlotCount(); ++slot) {
                if (registry.GetInstrumentIndexForSlot(slot) >= 0)
                    ConnectParameterStreams(slot);
            }
        }
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, error.what());
    }
}

// Offline blocks that fit go to ProcessOffline, which cuts them at load events; the others go to
// ProcessBlock whole or in pieces. A block of 2.5 times kMaxPieceFrames gives two full pieces and
// one of half the length. A failing piece makes the result false, but the later ones are still
// played.
tresult ControllerProcessing::Process(ProcessData& data) noexcept
{
    mOffline.store(data.processMode == kOffline, std::memory_order_relaxed);
    mProcessThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    KeepBlockLayout(data);
    if (data.processMode == kOffline && mProcessDataManager != nullptr && data.numSamples > 0 && mPieces->Fits(data))
        return ProcessOffline(data);
    tresult result = kResultOk;
    if (data.numSamples <= HostBlockPieces::kMaxPieceFrames) {
        result = ProcessBlock(data);
    } else {
        // Offline bounces come in long blocks: the mixer takes them a piece at a time.
        if (!mPieces->Fits(data)) {
            mProcessCalled.store(true, std::memory_order_relaxed);
            WriteSilence(data);
            CLog::LogMessage("process", LOG_ERROR, "a block of ", data.numSamples,
                             " frames with more buses or channels than it can be split into was answered with silence");
            return kResultFalse;
        }
        for (int32 start = 0; start < data.numSamples; start += HostBlockPieces::kMaxPieceFrames)
            if (ProcessBlock(mPieces->Piece(data, start)) != kResultOk)
                result = kResultFalse;
        mPieces->FinishOutputs(data);
    }
    if (data.processMode == kOffline)
        FinishControllerEventsOffline();
    return result;
}

// Makes a load take effect at its own frame. With cuts at 100 and 300 in a block of 512, frames
// 0-99 are played, the load events of frames 0-100 are queued and waited for, frames 100-299 are
// played, the events of 101-300 follow, then frames 300-511 and the remaining events. Frame 100 is
// thus rendered after its own program change.
tresult ControllerProcessing::ProcessOffline(ProcessData& data) noexcept
{
    ProcessDataManager& manager = *mProcessDataManager;
    std::array<int32, kMaxLoadCuts> cuts{};
    std::int32_t count = data.inputEvents != nullptr
                             ? manager.FindProgramChangeFrames(*data.inputEvents, data.numSamples, cuts.data(),
                                                               static_cast<std::int32_t>(cuts.size()))
                             : 0;
    // A controller the MIDI configuration assigns to a preset-loading button loads at its own frame too.
    if (data.inputParameterChanges != nullptr)
        count = manager.AddMappedLoadFrames(*data.inputParameterChanges, data.numSamples, cuts.data(), count,
                                            static_cast<std::int32_t>(cuts.size()));
    tresult result = kResultOk;
    bool pieced = false;
    int32 played = 0; // frames played so far
    int32 queued = 0; // frames whose load events are queued
    manager.SetLoadEventsQueuedByCaller(true);
    // Lets FinishControllerEventsOffline capture a tail with this block's layout and time. It is
    // cleared before returning, because the host's data is valid for this call alone.
    mOfflineBlock = &data;
    for (std::int32_t i = 0; i < count; ++i) {
        const int32 cut = cuts[static_cast<std::size_t>(i)];
        if (ProcessFrames(data, played, cut, pieced) != kResultOk)
            result = kResultFalse;
        played = cut;
        manager.QueueLoadEvents(data.inputEvents, data.inputParameterChanges, queued, cut + 1, queued == 0,
                                cut + 1 >= data.numSamples);
        queued = cut + 1;
        mOfflineCut = cut;
        FinishControllerEventsOffline();
    }
    if (ProcessFrames(data, played, data.numSamples, pieced) != kResultOk)
        result = kResultFalse;
    // A cut on the last frame has queued everything already: cut 511 of 512 sets queued to 512.
    // The two flags passed along say whether the range begins at the block's start and whether it
    // reaches its end.
    if (queued < data.numSamples)
        manager.QueueLoadEvents(data.inputEvents, data.inputParameterChanges, queued, data.numSamples, queued == 0,
                                true);
    manager.SetLoadEventsQueuedByCaller(false);
    if (pieced)
        mPieces->FinishOutputs(data);
    mOfflineCut = data.numSamples;
    FinishControllerEventsOffline();
    mOfflineBlock = nullptr;
    return result;
}

tresult ControllerProcessing::ProcessFrames(ProcessData& data, int32 start, int32 end, bool& pieced) noexcept
{
    if (end <= start)
        return kResultOk;
    // An uncut block of ordinary length goes to the engine in the host's own structure. Once a
    // piece has been made the rest is pieced too, and `pieced` tells ProcessOffline to call
    // FinishOutputs.
    if (start == 0 && end == data.numSamples && end <= HostBlockPieces::kMaxPieceFrames && !pieced)
        return ProcessBlock(data);
    pieced = true;
    tresult result = kResultOk;
    for (int32 from = start; from < end; from += HostBlockPieces::kMaxPieceFrames) {
        const int32 to = std::min(end, from + HostBlockPieces::kMaxPieceFrames);
        if (ProcessBlock(mPieces->Piece(data, from, to)) != kResultOk)
            result = kResultFalse;
    }
    return result;
}

// Keeps the shape of the last block for RunBetweenBlocks, which may have to render a tail when the
// host's structures are gone. Buses and context are copied and the pointers turned to the copies.
// The channel pointers inside are still the host's and must not be followed later; CaptureLoadTail
// replaces them before it renders.
void ControllerProcessing::KeepBlockLayout(const ProcessData& data) noexcept
{
    if (data.numInputs < 0 || data.numOutputs < 0 || data.numInputs > HostBlockPieces::kMaxBuses
        || data.numOutputs > HostBlockPieces::kMaxBuses) {
        // An empty layout has no frames, which makes CaptureLoadTail return at once.
        mLastBlock = ProcessData{};
        return;
    }
    mLastBlock = data;
    if (data.inputs != nullptr)
        std::copy_n(data.inputs, data.numInputs, mLastInputs.begin());
    if (data.outputs != nullptr)
        std::copy_n(data.outputs, data.numOutputs, mLastOutputs.begin());
    mLastBlock.inputs = data.inputs != nullptr ? mLastInputs.data() : nullptr;
    mLastBlock.outputs = data.outputs != nullptr ? mLastOutputs.data() : nullptr;
    if (data.processContext != nullptr)
        mLastContext = *data.processContext;
    mLastBlock.processContext = data.processContext != nullptr ? &mLastContext : nullptr;
    mLastBlock.inputEvents = nullptr;
    mLastBlock.outputEvents = nullptr;
    mLastBlock.inputParameterChanges = nullptr;
    mLastBlock.outputParameterChanges = nullptr;
}

// Runs the call on the message thread and waits for it, or runs it right here when there is no
// other message thread to use or the post fails. An exception from the posted call is carried over
// and thrown again in the caller's thread.
void ControllerProcessing::RunBetweenBlocks(const std::function<void()>& call)
{
    // JUCE not started (or already gone): the caller's thread is the only one, as for any call.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || JuceMessageThread::UserCount() == 0 || messages->isThisTheMessageThread()) {
        call();
        return;
    }
    struct Job
    {
        const std::function<void()>* call = nullptr;
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    };
    // Ownership is shared because the posted lambda may still be finishing with the job when this
    // thread sees done and leaves.
    auto job = std::make_shared<Job>();
    job->call = &call;
    // The job is waited for whatever happens, so the caller's function outlives it.
    if (!juce::MessageManager::callAsync([job] {
            try {
                (*job->call)();
            } catch (...) {
                job->failure = std::current_exception();
            }
            job->done.store(true, std::memory_order_release);
        })) {
        call();
        return;
    }
    // The acquire pairs with the release store in the lambda, so `failure` is complete once done
    // is seen. No audio is processed by this thread while it waits, so a load that holds its slot
    // until audio has passed would not get on; the loop releases such holds itself, after
    // capturing the fade for slot 0.
    while (!job->done.load(std::memory_order_acquire)) {
        for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(mHold.size()); ++slot)
            if (GetHoldState(slot) == kHoldWaiting) {
                if (slot == 0)
                    CaptureLoadTail(&mLastBlock, mLastBlock.numSamples);
                ReleaseHold(slot);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (job->failure)
        std::rethrow_exception(job->failure);
}

// Renders about 10 ms more of the engines from silent inputs into its own buffers, fades that
// towards zero and leaves it in mTail for AddLoadTail. The voices a load cuts off thus still die
// away in the output. `at` is the offset of that moment from the start of the block.
void ControllerProcessing::CaptureLoadTail(const ProcessData* block, int32 at) noexcept
{
    if (block == nullptr || mMixer == nullptr || block->numSamples <= 0)
        return;
    double rate = mSampleRate.load(std::memory_order_relaxed);
    if (!(rate > 0.0) && mPlugInsManager != nullptr)
        rate = static_cast<double>(mPlugInsManager->GetSampleRate());
    // At 48000 Hz this is 480 frames; the clamp keeps at least one frame and no more than the
    // buffers hold.
    const auto frames = static_cast<int32>(std::clamp<double>(std::round(rate * kLoadFadeSeconds), 1.0, kTailFrames));

    // The block's buses, every input silent, the first output's two channels into the scratch.
    ProcessData scratch = *block;
    scratch.numSamples = frames;
    scratch.symbolicSampleSize = kSample32;
    scratch.inputEvents = nullptr;
    scratch.outputEvents = nullptr;
    scratch.inputParameterChanges = nullptr;
    scratch.outputParameterChanges = nullptr;
    std::size_t used = 0;
    for (int32 b = 0; b < block->numInputs && block->inputs != nullptr; ++b) {
        AudioBusBuffers& bus = mTailInputs[static_cast<std::size_t>(b)];
        bus = block->inputs[b];
        // Flags the channels as silent for the engines. They share one zero buffer, which is
        // refilled before rendering so that nothing written into it earlier is heard.
        bus.silenceFlags = ~uint64{0};
        float** channels = mTailInputChannels.data() + used;
        for (int32 c = 0; c < bus.numChannels; ++c)
            channels[c] = mTailSilence.data();
        used += static_cast<std::size_t>(std::max(bus.numChannels, 0));
        bus.channelBuffers32 = channels;
    }
    scratch.inputs = block->inputs != nullptr ? mTailInputs.data() : nullptr;
    used = 0;
    for (int32 b = 0; b < block->numOutputs && block->outputs != nullptr; ++b) {
        AudioBusBuffers& bus = mTailOutputs[static_cast<std::size_t>(b)];
        bus = block->outputs[b];
        bus.silenceFlags = 0;
        float** channels = mTailOutputChannels.data() + used;
        // The first bus's first two channels are kept; the other channels write into one common
        // sink whose content is not used.
        for (int32 c = 0; c < bus.numChannels; ++c)
            channels[c] = b == 0 && c < 2 ? mTailScratch[static_cast<std::size_t>(c)].data() : mTailSink.data();
        used += static_cast<std::size_t>(std::max(bus.numChannels, 0));
        bus.channelBuffers32 = channels;
    }
    scratch.outputs = block->outputs != nullptr ? mTailOutputs.data() : nullptr;
    if (block->processContext != nullptr) {
        mTailContext = *block->processContext;
        mTailContext.projectTimeSamples += at;
        mTailContext.continousTimeSamples += at;
        scratch.processContext = &mTailContext;
    }
    std::fill(mTailSilence.begin(), mTailSilence.end(), 0.0f);
    for (auto& channel : mTailScratch)
        std::fill(channel.begin(), channel.begin() + frames, 0.0f);
    // When nothing could be rendered, an earlier tail stays as it is and plays on. The false
    // argument keeps multi-core processing off for this short render.
    if (scratch.outputs == nullptr || scratch.numOutputs < 1 || scratch.outputs[0].numChannels < 1
        || scratch.outputs[0].numChannels > 2 || !mMixer->Process(scratch, false))
        return;

    // What is left of an earlier tail moves to the front; the new one, faded, adds onto it.
    const std::int32_t left = std::max(mTailLength - mTailRead, 0);
    // An earlier tail of 480 frames with 128 played has 352 left. Those move to the front, 480 new
    // frames are added with weights 1, 479/480 and so on down to 1/480, and the length becomes the
    // larger of the two, 480. A mono output feeds both tail channels through the std::min below.
    const std::int32_t outputs = scratch.outputs[0].numChannels;
    for (std::size_t c = 0; c < mTail.size(); ++c) {
        std::vector<float>& tail = mTail[c];
        std::copy(tail.begin() + mTailRead, tail.begin() + mTailRead + left, tail.begin());
        std::fill(tail.begin() + left, tail.end(), 0.0f);
        const std::vector<float>& played = mTailScratch[std::min<std::size_t>(c, static_cast<std::size_t>(outputs - 1))];
        for (int32 i = 0; i < frames; ++i)
            tail[static_cast<std::size_t>(i)] +=
                played[static_cast<std::size_t>(i)] * static_cast<float>(frames - i) / static_cast<float>(frames);
    }
    mTailRead = 0;
    mTailLength = std::max(left, frames);
}

// Spreads the tail over as many blocks as it needs: 480 frames go out in blocks of 128 as 128,
// 128, 128 and 96. The read position also moves on past a channel without a buffer, so the two
// channels stay together.
void ControllerProcessing::AddLoadTail(ProcessData& data) noexcept
{
    const std::int32_t frames = std::min(data.numSamples, mTailLength - mTailRead);
    if (frames <= 0 || data.outputs == nullptr || data.numOutputs < 1)
        return;
    AudioBusBuffers& bus = data.outputs[0];
    for (int32 c = 0; c < std::min(bus.numChannels, 2); ++c) {
        const float* tail = mTail[static_cast<std::size_t>(c)].data() + mTailRead;
        if (data.symbolicSampleSize == kSample64) {
            if (bus.channelBuffers64 == nullptr || bus.channelBuffers64[c] == nullptr)
                continue;
            for (std::int32_t i = 0; i < frames; ++i)
                bus.channelBuffers64[c][i] += static_cast<Sample64>(tail[i]);
        } else {
            if (bus.channelBuffers32 == nullptr || bus.channelBuffers32[c] == nullptr)
                continue;
            for (std::int32_t i = 0; i < frames; ++i)
                bus.channelBuffers32[c][i] += tail[i];
        }
    }
    // A host may skip channels that are flagged as silent, and this bus now carries the tail.
    bus.silenceFlags = 0;
    mTailRead += frames;
    if (mTailRead >= mTailLength)
        mTailRead = mTailLength = 0;
}

// Ramps the first output bus down while slot 0's hold is not idle, so that the load stops voices
// already faded out. The gain carries over between blocks and returns to 1 when the hold is idle.
// After more than a second of holding, 48000 frames at 48000 Hz, the fade gives up and the full
// level returns.
void ControllerProcessing::FadeForLoad(ProcessData& data) noexcept
{
    if (GetHoldState(0) == kHoldIdle) {
        mLoadGain = 1.0f;
        mLoadHeldFrames = 0;
        return;
    }
    double rate = mSampleRate.load(std::memory_order_relaxed);
    if (!(rate > 0.0))
        rate = 48000.0;
    mLoadHeldFrames += data.numSamples;
    if (static_cast<double>(mLoadHeldFrames) > rate * kLoadFadeGiveUpSeconds) {
        mLoadGain = 1.0f;
        return;
    }
    if (data.outputs == nullptr || data.numOutputs < 1)
        return;
    // At 48000 Hz the step is 1/480: a first block of 128 frames ends at a gain of about 0.73, and
    // zero is reached after 480 frames.
    const auto step = static_cast<float>(1.0 / std::max(rate * kLoadFadeSeconds, 1.0));
    AudioBusBuffers& bus = data.outputs[0];
    float gain = mLoadGain;
    for (int32 c = 0; c < bus.numChannels; ++c) {
        // Each channel starts from the gain the block began with; otherwise the second would go on
        // where the first ended and the two would differ in level.
        gain = mLoadGain;
        for (int32 i = 0; i < data.numSamples; ++i) {
            gain = std::max(gain - step, 0.0f);
            if (data.symbolicSampleSize == kSample64) {
                if (bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                    bus.channelBuffers64[c][i] *= gain;
            } else if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr) {
                bus.channelBuffers32[c][i] *= gain;
            }
        }
    }
    if (bus.numChannels < 1)
        gain = std::max(mLoadGain - step * static_cast<float>(data.numSamples), 0.0f);
    mLoadGain = gain;
}

// The parts' counterpart of FadeForLoad: it counts how long a part has been held and leaves the
// fading to the mixer, since in the output bus the parts can no longer be told apart. It has to
// run before the mixer for the mark to apply to the block at hand.
void ControllerProcessing::MarkFadingSlots(int32 frames) noexcept
{
    double rate = mSampleRate.load(std::memory_order_relaxed);
    if (!(rate > 0.0))
        rate = 48000.0;
    for (std::int32_t slot = 1; slot < static_cast<std::int32_t>(mPartHeldFrames.size()); ++slot) {
        std::int64_t& held = mPartHeldFrames[static_cast<std::size_t>(slot)];
        held = GetHoldState(slot) == kHoldIdle ? 0 : held + frames;
        // A hold left longer than a load takes (one that never came) no longer keeps the part faded.
        mMixer->SetSlotFading(slot, held > 0 && static_cast<double>(held) <= rate * kLoadFadeGiveUpSeconds);
    }
}

// Moves a waiting slot on to released and leaves other states alone. A failed exchange is not
// repeated: another thread has just changed the word, and its value stands.
void ControllerProcessing::ReleaseHold(std::int32_t slot) noexcept
{
    if (!IsSlotValid(slot))
        return;
    auto& hold = mHold[static_cast<std::size_t>(slot)];
    std::uint64_t word = hold.load(std::memory_order_acquire);
    if (HoldStateOf(word) == kHoldWaiting)
        hold.compare_exchange_strong(word, PackHold(kHoldReleased, 0), std::memory_order_acq_rel);
}

// Holds the offline render back until the controller events queued so far are handled, so that a
// program change is in effect before more audio is made. The number is read once on entry, so
// events arriving during the wait do not lengthen it. On the message thread a wait would block the
// very work it waits for, so the events are delivered directly there.
void ControllerProcessing::FinishControllerEventsOffline() noexcept
{
    ProcessDataManager* manager = mProcessDataManager.get();
    if (manager == nullptr)
        return;
    const std::uint64_t queued = manager->GetQueuedControllerEventCount();
    // Events a wait already gave up on are not waited for again by every later block.
    if (std::max(manager->GetHandledControllerEventCount(), mOfflineGivenUpAt) >= queued)
        return;
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool direct = messages != nullptr && messages->isThisTheMessageThread();
    // Set before the wait is announced: a load that starts from here on holds its slot for it.
    mOfflineWaitReleasesHolds.store(!direct, std::memory_order_release);
    mFinishingOffline.store(true, std::memory_order_release);
    try {
        if (direct) {
            // A host that renders on its UI thread: the events are handed over here.
            manager->DeliverControllerEvents();
        } else {
            // The message thread's 20 ms tick hands them over; a load holds its slot for audio
            // that is not played meanwhile: released here, slot 0's once the voices the load
            // silences have played their fade into the tail.
            const auto deadline = std::chrono::steady_clock::now() + kOfflineEventBound;
            while (manager->GetHandledControllerEventCount() < queued) {
                for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(mHold.size()); ++slot)
                    if (GetHoldState(slot) == kHoldWaiting) {
                        if (slot == 0)
                            CaptureLoadTail(mOfflineBlock, mOfflineCut);
                        ReleaseHold(slot);
                    }
                if (std::chrono::steady_clock::now() > deadline) {
                    CLog::LogMessage("process", LOG_ERROR, "offline processing went on before the message thread ",
                                     "handled the program or bank change of an earlier block (",
                                     queued - manager->GetHandledControllerEventCount(), " events left)");
                    // With 5 events queued and 3 handled, later blocks return at once because
                    // max(3, 5) reaches 5. A sixth event makes them wait again, and then for all
                    // six.
                    mOfflineGivenUpAt = queued;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    } catch (...) {
    }
    // Reached after an exception as well, since the catch above swallows it. A flag left set would
    // announce to later loads a wait that is no longer there.
    mOfflineWaitReleasesHolds.store(false, std::memory_order_release);
    mFinishingOffline.store(false, std::memory_order_release);
}

// The order is mixing, silence where the engine wrote nothing, the load fade, then the tail. The
// tail comes after the fade because it has its own ramp and would otherwise be faded twice, or
// lost once the gain is 0. Both steps run on silenced output too, so a tail is still heard while a
// state is being restored.
tresult ControllerProcessing::ProcessBlock(ProcessData& data) noexcept
{
    mProcessCalled.store(true, std::memory_order_relaxed);
    if (data.numSamples <= 0)
        return kResultOk;
    try {
        if (mMixer == nullptr || mPlugInsManager == nullptr) {
            WriteSilence(data);
            return kResultOk;
        }
        bool processed = false;
        if (!mOwner.IsStateRestoring()) {
            MarkFadingSlots(data.numSamples);
            processed = mMixer->Process(data, mMultiCore.load(std::memory_order_relaxed));
            // Stands under the same condition as the mixing, so the frames silenced during a state
            // restore do not count towards a hold.
            AdvanceHoldStates(data.numSamples);
        }
        if (!processed || !mOwner.IsControllerInitialised() || !EngineWritesFirstBus(data))
            WriteSilence(data);
        else
            WriteSilenceFrom(data, 1);
        FadeForLoad(data);
        AddLoadTail(data);
        // What the host hears, the layered slots mixed in: the output views' taps.
        if (data.numOutputs > 0 && data.outputs != nullptr)
            mOutputTaps->Write(data.outputs[0].channelBuffers32, data.outputs[0].numChannels, data.numSamples);
        return kResultOk;
    } catch (...) {
        // Whatever the engine host left in the buffers is not played.
        WriteSilence(data);
        try {
            CLog::LogMessage("internal", LOG_ERROR, "assert fail  => false\nat file : ", __FILE__, ":", __LINE__,
                             "\nUnknown error in BaseProcessr process");
        } catch (...) {
        }
        return kResultFalse;
    }
}

// Counts a waiting slot's frames up to 50 ms and then releases it. At 48000 Hz the threshold is
// 2400: blocks of 512 bring the count to 512, 1024, 1536 and 2048, and the fifth, at 2560,
// releases the slot with its count back at 0.
void ControllerProcessing::AdvanceHoldStates(std::int32_t frames) noexcept
{
    if (mPlugInsManager == nullptr || frames <= 0)
        return;
    // The stored set-up's rate: the host's process context is optional.
    double rate = mSampleRate.load(std::memory_order_relaxed);
    if (!(rate > 0.0))
        rate = static_cast<double>(mPlugInsManager->GetSampleRate());
    const auto threshold = static_cast<std::int64_t>(rate * kHoldSeconds);
    const std::int32_t slots = std::min(mPlugInsManager->GetSlotCount(), PlugInsManager::kMaxSlots);
    for (std::int32_t slot = 0; slot < slots; ++slot) {
        auto& hold = mHold[static_cast<std::size_t>(slot)];
        std::uint64_t word = hold.load(std::memory_order_acquire);
        if (HoldStateOf(word) != kHoldWaiting)
            continue;
        const std::int64_t count = static_cast<std::int64_t>(HoldCountOf(word)) + frames;
        const std::uint64_t next = count >= threshold ? PackHold(kHoldReleased, 0)
                                                      : PackHold(kHoldWaiting, static_cast<std::uint32_t>(count));
        // A reset by the preset manager in between wins.
        hold.compare_exchange_strong(word, next, std::memory_order_acq_rel);
    }
}

// A processor of version 4 or later is asked for its latency; an older one, or one whose cast
// fails, is taken to lag by its block size. Negative values and a missing engine give 0.
uint32 ControllerProcessing::GetLatencySamples() const
{
    if (mPlugInsManager == nullptr)
        return 0;
    if (mPlugInsManager->GetSlotCount() < 1) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id");
        return 0;
    }
    PlugInHandler* handler = mPlugInsManager->GetHandler(0);
    if (handler == nullptr)
        return 0;
    const Processor::ProcessorInfo* info = handler->GetInfo();
    if (info == nullptr)
        return 0;
    std::int32_t latency = info->mBlockSize;
    if (info->mVersion >= 4) {
        if (auto* v4 = dynamic_cast<Processor::IProcessor_V4*>(handler->GetProcessor()))
            latency = v4->GetLatency();
    }
    return latency > 0 ? static_cast<uint32>(latency) : 0;
}

void ControllerProcessing::SetActive(bool active)
{
    if (mMixer != nullptr)
        mMixer->SetProcessing(active);
}

// Slot 0 stands for the whole instrument and binds the slots whose instrument kind is not 0;
// another slot binds just itself. Having nothing to bind counts as success.
bool ControllerProcessing::BindSlotParameters(std::int32_t slot)
{
    if (mPlugInsManager == nullptr || slot < 0 || slot >= PlugInsManager::kMaxSlots)
        return true;
    // Values are pushed to the engine unless a stored state is being applied.
    const std::int32_t flagBit = mOwner.IsStateRestoring() ? 0 : 1;
    const auto bind = [&](std::int32_t s) {
        const bool bound = mPlugInsManager->BindParameters(s, flagBit);
        if (mProcessDataManager != nullptr)
            mProcessDataManager->InitParamCache(static_cast<std::uint32_t>(s));
        return bound;
    };
    if (slot != 0)
        return mOwner.GetSlotInstrumentKind(slot) == 0 || bind(slot);
    bool result = true;
    for (std::int32_t s = 0; s < PlugInsManager::kMaxSlots; ++s) {
        // bind stands before result in the &&, so a slot that failed does not keep the following
        // ones from being bound.
        if (mOwner.GetSlotInstrumentKind(s) != 0)
            result = bind(s) && result;
    }
    return result;
}

// Slot 0 takes the parts with it. Before it is enabled, the multi-core setting is read again, so
// that the first block afterwards is mixed the way the parameter now says; this happens even when
// there is no mixer yet.
void ControllerProcessing::SetSlotDisabled(bool disabled, std::int32_t slot)
{
    if (!disabled && slot == 0) {
        const std::uint32_t multiCoreId = mOwner.GetMandatoryParamId(0, kMandatoryMultiCore);
        if (multiCoreId != kNoParamId) {
            bool changed = false;
            mMultiCore.exchange(mOwner.GetParamFloat(multiCoreId, changed) > 0.5f);
        }
    }
    if (mMixer == nullptr || mPlugInsManager == nullptr || !IsSlotValid(slot))
        return;
    mMixer->SetSlotDisabled(disabled, slot);
    if (slot == 0) {
        for (std::int32_t s = 1; s < mPlugInsManager->GetSlotCount(); ++s)
            mMixer->SetSlotDisabled(disabled, s);
    }
}

void ControllerProcessing::MakeStreamParametersTransient(InstrumentParamDesc& set, std::uint32_t paramIndex)
{
    ParamDescriptor& desc = set.GetDescriptor(paramIndex);
    constexpr std::uint32_t kSaved = kSavedInState | kSavedInPreset | kSavedInPrefFile | kSavedInPresetIfUserChangeMacro
                                     | kOptimizeSave | kResetOnLoad | kMidiAssignable;
    constexpr std::uint32_t kTransient = kIgnoreOnLoad | kNotSetModified | kHistoryIgnoreFromUI
                                         | kHistoryIgnoreFromProcessor;
    const std::uint32_t flags = (desc.mStorageFlags & ~kSaved) | kTransient;
    // Written once: later passes find the flags already right.
    if (flags != desc.mStorageFlags)
        desc.mStorageFlags = flags;
}

// Puts the address of a feedback stream into the parameter that asks for it. The parameter holds a
// plain address and keeps nothing alive, so this has to run again once InitProcessing has replaced
// the data manager that owns the streams; SetupProcessing does so. A slot without a description is
// left alone.
void ControllerProcessing::ConnectParameterStreams(std::int32_t slot)
{
    if (!IsSlotValid(slot))
        return;
    InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
    InstrumentParamDesc* set = nullptr;
    try {
        set = &registry.GetInstrumentParamDesc(slot);
    } catch (const std::out_of_range&) {
        return;
    }
    std::set<std::int32_t> usedStreams;
    for (const std::uint32_t paramIndex : set->GetStreamSet()) {
        const ParamDescriptor desc = set->GetDescriptor(paramIndex);
        if (!usedStreams.insert(desc.mStreamNumber).second)
            KESTOVA_THROW("Multiple streams define the same id for their \"stream\" attribute.");
        const bool isVst = (paramIndex & kInternalParamBit) == 0;
        if (registry.IsIndexOutOfRange(slot, paramIndex, isVst)) {
            CLog::LogMessage("parameters", LOG_ERROR, "Can't send engine value to controller: param ", paramIndex,
                             " doesn't exist in slot ", slot);
            return;
        }
        // A buffer address means nothing in another process: never saved, loaded or undone.
        MakeStreamParametersTransient(*set, paramIndex);
        if (mProcessDataManager == nullptr)
            continue;
        auto& streams = mProcessDataManager->GetFeedbackStreams(static_cast<std::uint32_t>(slot));
        // A description may ask for a stream the slot does not have: with two streams, numbers 0
        // and 1 are connected and number 2 is skipped.
        if (desc.mStreamNumber < 0 || static_cast<std::size_t>(desc.mStreamNumber) >= streams.size())
            continue;
        // The editor's views know the stream by its reading interface.
        JuceKestovaLib::ISampleStream* stream = streams[static_cast<std::size_t>(desc.mStreamNumber)].get();
        static_assert(sizeof(stream) == 8, "stream addresses travel as 8-byte values");
        ParamValue value;
        value.SetData(&stream, sizeof(stream));
        mOwner.SetParamValue(kOriginEngine, MakeParamId(slot, paramIndex), value);
    }
}

void ControllerProcessing::PrepareEngineMemory()
{
    if (mPlugInsManager != nullptr)
        mPlugInsManager->PrepareMemory();
}

void ControllerProcessing::PrepareForHostValue(const ParamDescriptor& desc, float normalized)
{
    if (mPlugInsManager == nullptr || !desc.mSentToEngine || desc.mEngineBinding < 0)
        return;
    mPlugInsManager->PrepareForParameter(0, desc, normalized);
}

// Does for the output taps what ConnectParameterStreams does for the engine's streams, but finds
// the parameters by name in slot 0. An instrument without one of these names is passed over
// quietly.
void ControllerProcessing::ConnectOutputTaps()
{
    InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
    for (std::uint32_t i = 0; i < OutputTaps::kStreamCount; ++i) {
        std::uint32_t index = 0;
        if (!registry.GetParamIndexFromName(0, kStreamParams[i], index))
            continue;
        JuceKestovaLib::ISampleStream* stream = &mOutputTaps->GetStream(i);
        static_assert(sizeof(stream) == 8, "stream addresses travel as 8-byte values");
        ParamValue value;
        value.SetData(&stream, sizeof(stream));
        if (!mOwner.SetParamValue(kOriginEngine, MakeParamId(0, index), value))
            CLog::LogMessage("parameters", LOG_ERROR, "the output stream parameter ", kStreamParams[i],
                             " takes no stream address");
    }
}

// The 128 keyboard-note parameters are expected to have consecutive ids, so key 60 is read at
// first + 60. The frequencies are sent when they differ from the last ones or when none were sent
// yet; without that flag, a first result equal to the stored initial value would not go out.
void ControllerProcessing::PublishScopeFrequencies()
{
    std::uint32_t index = 0;
    const std::uint32_t first = mOwner.GetMandatoryParamId(0, kMandatoryKeyboardNote);
    if (first == kNoParamId || !mOwner.GetParamDescProxy().GetParamIndexFromName(0, kScopeFrequenciesParam, index))
        return;
    std::array<bool, 128> held{};
    for (std::uint32_t key = 0; key < held.size(); ++key) {
        bool changed = false;
        held[key] = mOwner.GetParamFloat(first + key, changed) > 0.0f;
    }
    const auto frequencies = OutputTaps::HeldFrequencies(held);
    if (mFrequenciesPublished && frequencies == mPublishedFrequencies)
        return;
    ParamValue value;
    value.SetData(frequencies.data(), sizeof(frequencies));
    // Remembered only once the owner has taken the value, so a refused one is tried again on the
    // next call.
    if (mOwner.SetParamValue(kOriginEngine, MakeParamId(0, index), value)) {
        mPublishedFrequencies = frequencies;
        mFrequenciesPublished = true;
    }
}

void ControllerProcessing::PumpEngineOutputs()
{
    if (mOwner.IsPresetLoading() || mPlugInsManager == nullptr)
        return;
    PublishScopeFrequencies();
    const bool fresh = mPlugInsManager->TakeEngineListenerValues();
    InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
    for (std::int32_t slot = 0; slot < PlugInsManager::kMaxSlots; ++slot) {
        if (registry.GetInstrumentIndexForSlot(slot) < 0)
            continue;
        if (slot >= mPlugInsManager->GetSlotCount()) {
            CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id");
            continue;
        }
        PlugInHandler* handler = mPlugInsManager->GetHandler(slot);
        if (handler == nullptr)
            continue;
        // What the audio thread only counted (events the re-blocker's lists could not take,
        // engine blocks that threw) is logged here, once per tick with what is new.
        handler->ReportDroppedEvents();
        const EngineListenerLists& lists = mPlugInsManager->GetDeliveryListeners(slot);
        const bool visible = IsSlotGuiVisible(slot);
        for (std::size_t list = 0; list < lists.size(); ++list) {
            // The first list is delivered in any case, those from the second on just while the
            // slot's view is shown.
            if (list == 1 && !visible)
                break;
            for (const EngineListenerRecord& record : lists[list]) {
                if (record.value.HoldsData() && record.value.GetByteCount() != record.size) {
                    // Only the first `size` bytes of the record's block are the engine's value.
                    ParamValue trimmed;
                    trimmed.SetData(record.value.GetDataBytes(), std::min<std::uint64_t>(record.size,
                                                                                         record.value.GetByteCount()));
                    ApplyEngineOutputValue(*handler, slot, record.descriptorIndex, trimmed);
                } else {
                    ApplyEngineOutputValue(*handler, slot, record.descriptorIndex, record.value);
                }
            }
        }
    }
    // Traces move on only when new engine values came, so a tick without them adds no repeated
    // point.
    if (fresh)
        PublishFunctionTraces();
}

// Keeps the last kTraceWindow values of each traced function in a ring and publishes them as one
// block. Hiding slot 0's view ends the traces, and the next showing starts them anew instead of
// joining old values to new ones.
void ControllerProcessing::PublishFunctionTraces()
{
    if (!IsSlotGuiVisible(0)) {
        mTracesStarted = false;
        return;
    }
    if (!mTracesStarted)
        mTraceFilled.fill(false);
    mTracesStarted = true;
    InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
    std::vector<float> samples(kTraceWindow);
    for (std::int32_t k = 1; k <= kTracedFunctions; ++k) {
        const std::string prefix = "Func" + std::to_string(k);
        std::uint32_t source = 0;
        std::uint32_t trace = 0;
        if (!registry.GetParamIndexFromName(0, prefix + "_OutputValue", source)
            || !registry.GetParamIndexFromName(0, prefix + "_OutputTrace", trace))
            continue;
        const std::uint32_t sourceId = MakeParamId(0, source);
        bool changed = false;
        float value = 0.0f;
        if ((source & kInternalParamBit) != 0) {
            std::uint32_t size = 0;
            const void* data = nullptr;
            mOwner.GetParamData(sourceId, size, data, changed);
            if (data == nullptr || size < sizeof(float))
                continue;
            value = ReadFloat(data);
        } else {
            value = mOwner.GetParamFloat(sourceId, changed);
        }
        if (!std::isfinite(value))
            continue;
        const auto f = static_cast<std::size_t>(k - 1);
        std::array<float, kTraceWindow>& ring = mTraceValues[f];
        // The first value fills the whole ring, so a new trace begins as a flat line at that value
        // and not with leftovers.
        if (!mTraceFilled[f]) {
            ring.fill(value);
            mTraceFilled[f] = true;
        }
        // With a window of 4 and the newest value at 2, the next goes to 3 and is read out in the
        // order 0, 1, 2, 3; the one after goes to 0, and reading starts at 1.
        mTraceNewest[f] = (mTraceNewest[f] + 1) % kTraceWindow;
        ring[mTraceNewest[f]] = value;
        // Oldest first: from the one after the newest round to the newest.
        for (std::size_t i = 0; i < kTraceWindow; ++i)
            samples[i] = ring[(mTraceNewest[f] + 1 + i) % kTraceWindow];
        ParamValue block;
        block.SetData(samples.data(), samples.size() * sizeof(float));
        mOwner.SetParamValue(kOriginEngine, MakeParamId(0, trace), block);
    }
}

// Four-byte parameters are compared with their current value first, so an engine that repeats
// itself causes no parameter change; parameters of other sizes are set without a comparison.
void ControllerProcessing::ApplyEngineOutputValue(PlugInHandler& handler, std::int32_t slot, std::uint32_t engineParamId,
                                                  const ParamValue& value)
{
    InstrumentParamDescProxy& registry = mOwner.GetParamDescProxy();
    const bool isVst = (engineParamId & kInternalParamBit) == 0;
    if (registry.IsIndexOutOfRange(slot, engineParamId, isVst)) {
        CLog::LogMessage("parameters", LOG_ERROR, "Can't send engine value to controller: param ", engineParamId,
                         " doesn't exist in slot ", slot);
        return;
    }
    const std::uint32_t paramId = MakeParamId(slot, engineParamId);
    const ParamDescriptor& desc = registry.GetDescriptor(slot, engineParamId);
    if (desc.mDefaultValue.GetByteCount() != sizeof(float)) {
        mOwner.SetParamValue(kOriginEngine, paramId, value);
        return;
    }
    // The engine's value may come as a float or as raw bytes; fewer than four bytes count as 0
    // instead of being read past their end.
    float incoming = value.HoldsData() ? (value.GetByteCount() >= sizeof(float) ? ReadFloat(value.GetDataBytes()) : 0.0f)
                                       : value.GetFloat();
    // A parameter can have four bytes and still be a data one. Only true float parameters are
    // scaled from the engine's range, and the value is stored further down in the form the default
    // has, float or bytes.
    const bool floatParam = !desc.mDefaultValue.HoldsData();
    if (floatParam)
        incoming = handler.ScaleIProcessorValueToParam(desc, incoming);

    float current = 0.0f;
    bool changed = false;
    if (!isVst) {
        std::uint32_t size = 0;
        const void* data = nullptr;
        mOwner.GetParamData(paramId, size, data, changed);
        if (data == nullptr || size < sizeof(float))
            return;
        current = ReadFloat(data);
    } else {
        current = mOwner.GetParamFloat(paramId, changed);
    }
    if (current == incoming)
        return;
    if (floatParam) {
        mOwner.SetParamValue(kOriginEngine, paramId, ParamValue(incoming));
    } else {
        ParamValue bytes;
        bytes.SetData(&incoming, sizeof(incoming));
        mOwner.SetParamValue(kOriginEngine, paramId, bytes);
    }
}

std::int32_t ControllerProcessing::GetHoldState(std::int32_t slot) const
{
    if (!IsSlotValid(slot))
        return kHoldIdle;
    return static_cast<std::int32_t>(HoldStateOf(mHold[static_cast<std::size_t>(slot)].load(std::memory_order_acquire)));
}

// Grows while the slot is waiting and is 0 after a release, which packs the new state with a count
// of 0.
std::uint32_t ControllerProcessing::GetHeldFrames(std::int32_t slot) const
{
    if (!IsSlotValid(slot))
        return 0;
    return HoldCountOf(mHold[static_cast<std::size_t>(slot)].load(std::memory_order_acquire));
}

// Stores without comparing and starts the count at 0. If AdvanceHoldStates or ReleaseHold had read
// a different word just before, its exchange fails, so the state set here is not overwritten.
void ControllerProcessing::SetHoldState(std::int32_t slot, std::int32_t state)
{
    if (!IsSlotValid(slot))
        return;
    mHold[static_cast<std::size_t>(slot)].store(PackHold(static_cast<std::uint32_t>(state), 0),
                                                std::memory_order_release);
}

void ControllerProcessing::SetSlotGuiVisible(std::int32_t slot, bool visible)
{
    if (IsSlotValid(slot))
        mGuiVisible[static_cast<std::size_t>(slot)].store(visible);
}

bool ControllerProcessing::IsSlotGuiVisible(std::int32_t slot) const
{
    return IsSlotValid(slot) && mGuiVisible[static_cast<std::size_t>(slot)].load();
}

} // namespace Kestova::WrapperLib
