#pragma once

// Runs an engine that works in blocks of one fixed size on host blocks of any length. Input
// frames collect in FIFOs until an engine block is full; the host gets the previous engine
// block's output, so output lags input by exactly one engine block. Parameter changes are
// sampled at engine-block starts (with the last value of a ramp carried over), MIDI events are
// re-timed into the engine block they fall in.
//
// Threads: Init, SetBlockSize, Reset, ClearOutput and Terminate run while the slot is not processed; Process
// runs on the one thread that processes the slot and never allocates or locks. The drop counters
// are written there and read by any thread.

#include "basictools/memory/ResidentMemory.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Kestova::WrapperLib {

class Rebufferizer
{
public:
    // Told on the processing thread, after an engine block's parameter changes, that the engine
    // wants memory made (an effect type the changes, or values given since, selected); must not
    // allocate or lock.
    class MemoryHook
    {
    public:
        virtual void OnMemoryWanted(Processor::IProcessor_V6& engine) = 0;
        // The processing thread's own: ask before every engine block, not only before those with
        // parameter changes (a host's offline render, which waits for what it asks).
        bool mAskEveryBlock = false;

    protected:
        ~MemoryHook() = default;
    };
    // Controller's thread, while the engine is not processed; null: nobody is told.
    void SetMemoryHook(MemoryHook* hook) { mMemoryHook = hook; }

    static constexpr std::int32_t kMaxFrames = 4096;        // FIFO length; block sizes stay below it
    static constexpr std::uint32_t kMaxListEntries = 16384; // per list of one engine block
    static constexpr std::int32_t kMaxChannels = 64;         // per channel kind, refused above

    // What the re-blocking loop needs of the engine.
    class EngineCalls
    {
    public:
        // The engine's current value of a parameter (its engine index).
        virtual float LookupParameter(std::uint32_t index) = 0;
        // Runs the engine on one full engine block.
        virtual void RunBlock(Processor::KestovaProcessData& block) = 0;

    protected:
        ~EngineCalls() = default;
    };

    // Totals since construction; each only grows.
    struct Drops
    {
        std::uint64_t parameterPackets = 0; // did not fit an engine block's or the carried list
        std::uint64_t midiEvents = 0;       // did not fit an engine block's MIDI list
        std::uint64_t outputMidiEvents = 0; // engine output MIDI that did not fit the host's list
        std::uint64_t engineExceptions = 0; // engine blocks that ended in an exception
    };

    Rebufferizer() = default;
    virtual ~Rebufferizer() = default;
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Sizes every FIFO and list for the info's channel counts. False (nothing kept) for negative
    // counts or more than kMaxChannels of a kind.
    bool Init(const Processor::ProcessorInfo& info);
    void Reset();
    // Zeroes the engine output not yet handed to the host (what an engine that has just been
    // reset to a new patch no longer plays) and nothing else: the fill position stays, so the
    // engine blocks keep starting at the same host frames as if nothing had happened, and a
    // patch loaded between host blocks renders as it would have in an instance that had it all
    // along.
    void ClearOutput();
    // 1 to kMaxFrames - 1 frames; anything else is logged and refused (the old size stays).
    bool SetBlockSize(std::int32_t frames);
    bool Terminate();

    // Where the next host block lies in the song, when the host's transport says: its first
    // frame's project sample and the musical position there (quarter notes). While such a
    // position is given, engine blocks start where the project sample is a multiple of the
    // block size, so a song renders the same wherever the host started processing; blocks
    // whose boundaries lie elsewhere (the transport started or moved) are realigned at the
    // second host block of a steady roll (position = last position + last frame count).
    // Without it (no transport, or stopped) the blocks run on from wherever they stood. Set on
    // the processing thread before Process; one host block consumes it.
    struct SongPosition
    {
        bool known = false;
        std::int64_t sample = 0;
        double quarters = 0.0;
    };
    void SetSongPosition(const SongPosition& position) { mSongPosition = position; }
    // Frames the last realignment skipped (positive) or repeated (negative) of the engine
    // output not yet handed to the host; totals of realignments since construction.
    std::int32_t GetLastRealignment() const { return mLastRealignment; }
    std::uint64_t GetRealignments() const { return mRealignments; }

    // One host block through an engine of interface version 4 (ProcessV4) or 3 (ProcessV3).
    bool ProcessV4(Processor::KestovaProcessData& data, Processor::IProcessor* processor);
    bool ProcessV3(Processor::KestovaProcessData& data, Processor::IProcessor* processor);

    // The re-blocking loop itself.
    bool Process(Processor::KestovaProcessData& data, EngineCalls& engine);

    std::int32_t GetBlockSize() const { return mInfo.mBlockSize; }
    std::int32_t GetFillPosition() const { return mFill; }
    const Processor::ProcessorInfo& GetInfo() const { return mInfo; }
    Drops GetDrops() const;

private:
    struct PacketList
    {
        Processor::ParameterPacket* packets;
        std::uint32_t& count;
    };

    bool processWith(Processor::KestovaProcessData& data, Processor::IProcessor* processor, bool version4);
    // A value given and taken back at one offset (a pulse, such as the one "Panic" gets) would
    // vanish in the sampling: the values before the last of such a group reach the list ahead
    // of the sampled value (with it, `withLast`, where nothing is sampled), each once per host
    // block; in the carried list they bear kPulseMark.
    void appendPulses(const Processor::ParameterPacket* run, std::uint32_t first, std::uint32_t last,
                      std::int64_t through, PacketList out, std::int32_t offsetMark, bool withLast);
    void appendPulses(const Processor::KestovaProcessData& host, PacketList out, std::int64_t through,
                      std::int32_t offsetMark, bool withLast);
    void splitParameterChanges(const Processor::KestovaProcessData& host, PacketList out, std::int32_t position,
                               std::int32_t span, std::int32_t offsetMark, EngineCalls& engine);
    void splitMidiEvents(const Processor::KestovaProcessData& host, std::int32_t chunkStart, std::int32_t chunkLength);
    void foldIntoCarried(const Processor::KestovaProcessData& host);
    void appendCarriedFor(const Processor::KestovaProcessData& host);
    bool appendParameter(PacketList list, const Processor::ParameterPacket& packet);
    const Processor::ParameterPacket* findCarried(std::uint32_t index) const;
    void collectOutputMidi(std::int32_t hostPosition);
    void captureBlockStart(const Processor::KestovaProcessData& host, std::int32_t hostPosition);
    void alignToSong(const Processor::KestovaProcessData& host);

    Processor::ProcessorInfo mInfo;
    bool mInitialised = false;

    std::vector<float> mOutputFifo; // channel c at c * kMaxFrames
    std::vector<float> mInputFifo;
    std::vector<float> mSideChainFifo;
    std::vector<float> mFeedbackFifo;
    std::vector<float*> mOutputPointers;
    std::vector<float*> mInputPointers;
    std::vector<float*> mSideChainPointers;
    std::vector<float*> mFeedbackPointers;

    ResidentVector<Processor::ParameterPacket> mCarried;
    std::uint32_t mCarriedCount = 0;
    ResidentVector<Processor::ParameterPacket> mBlockParameters;
    ResidentVector<Processor::KestovaMIDIPacket> mBlockMidi;
    ResidentVector<Processor::DataMessage> mBlockMessages;
    // Engine output MIDI of one host block, re-timed to host frames, handed to the host's record.
    ResidentVector<Processor::KestovaMIDIPacket> mHostOutputMidi;
    std::uint32_t mHostOutputMidiCount = 0;
    bool mCollectOutputMidi = false;

    Processor::KestovaProcessData mBlock;
    Processor::IProcessor* mCastFrom = nullptr;
    Processor::IProcessor_V3* mCastV3 = nullptr;
    Processor::IProcessor_V4* mCastV4 = nullptr;
    Processor::IProcessor_V6* mCastV6 = nullptr;
    MemoryHook* mMemoryHook = nullptr;
    std::int32_t mFill = 0;
    float mStartTempo = 0.0f;
    float mStartSongPosition = 0.0f;
    std::uint8_t mStartPlaying = 0;
    SongPosition mSongPosition;
    bool mRollKnown = false;      // the last host block had a position
    std::int64_t mRollNext = 0;   // where a steady roll puts the next block
    std::int32_t mLastRealignment = 0;
    static constexpr std::int32_t kPulseMark = -2;
    std::int64_t mPulsesThrough = -1; // host offsets up to this one gave their pulses this block
    std::uint64_t mRealignments = 0;

    std::atomic<std::uint64_t> mDroppedParameters{0};
    std::atomic<std::uint64_t> mDroppedMidi{0};
    std::atomic<std::uint64_t> mDroppedOutputMidi{0};
    std::atomic<std::uint64_t> mEngineExceptions{0};
};

} // namespace Kestova::WrapperLib
