#pragma once

// A host block longer than the mixer takes, handed out as consecutive pieces of at most
// kMaxPieceFrames: each piece's buffers point into the host's, its parameter points and events
// are those of its frames (offsets made piece-relative), and its process context stands where
// the piece starts. Output events get the piece's start added back. Fixed capacity; nothing here
// allocates after construction. Audio thread only.

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kestova::WrapperLib {

class HostBlockPieces
{
public:
    static constexpr std::int32_t kMaxPieceFrames = 4096;
    static constexpr std::int32_t kMaxBuses = 16;
    static constexpr std::int32_t kMaxChannels = 64; // over all buses of one direction

    HostBlockPieces();
    HostBlockPieces(const HostBlockPieces&) = delete;
    HostBlockPieces& operator=(const HostBlockPieces&) = delete;

    // Whether `host` fits (its buses and channels); false: it cannot be split here.
    bool Fits(const Steinberg::Vst::ProcessData& host) const;
    // The piece of `host` from frame `start` (at most kMaxPieceFrames); valid until the next call.
    Steinberg::Vst::ProcessData& Piece(Steinberg::Vst::ProcessData& host, std::int32_t start);
    // The same for the frames [start, end) (at most kMaxPieceFrames of them). Pieces are asked for
    // in order from frame 0; points and events before the block go to the first piece, those past
    // its end to the one that ends the block.
    Steinberg::Vst::ProcessData& Piece(Steinberg::Vst::ProcessData& host, std::int32_t start, std::int32_t end);
    // After the last piece: the host's output silence flags, set where every piece was silent.
    void FinishOutputs(Steinberg::Vst::ProcessData& host) const;

    // Queues or events beyond the fixed capacity, since construction.
    std::uint64_t Dropped() const { return mDropped; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::IParamValueQueue* host = nullptr;
        Steinberg::int32 first = 0;
        Steinberg::int32 count = 0;
        Steinberg::int32 start = 0;
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override { return count; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    class Changes final : public Steinberg::Vst::IParameterChanges
    {
    public:
        std::vector<Queue> queues;
        Steinberg::int32 count = 0;
        Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                     Steinberg::int32&) override
        {
            return nullptr;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    // The host's input events of the piece (indices into its list), or its output list with
    // the piece's start added to what is added.
    class Events final : public Steinberg::Vst::IEventList
    {
    public:
        Steinberg::Vst::IEventList* host = nullptr;
        std::vector<Steinberg::int32> indices;
        Steinberg::int32 count = 0;
        Steinberg::int32 start = 0;
        bool output = false;
        Steinberg::int32 PLUGIN_API getEventCount() override;
        Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
        Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    void PointBuses(const Steinberg::Vst::AudioBusBuffers* from, Steinberg::int32 count,
                    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses>& to, std::array<void*, kMaxChannels>& channels,
                    std::int32_t start, std::int32_t sampleBytes);
    void SplitChanges(Steinberg::Vst::IParameterChanges* host, std::int32_t start, std::int32_t end, bool last);
    void SplitEvents(Steinberg::Vst::IEventList* host, std::int32_t start, std::int32_t end, bool last);

    Steinberg::Vst::ProcessData mPiece{};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mInputs{};
    std::array<Steinberg::Vst::AudioBusBuffers, kMaxBuses> mOutputs{};
    std::array<void*, kMaxChannels> mInputChannels{};
    std::array<void*, kMaxChannels> mOutputChannels{};
    std::array<std::uint64_t, kMaxBuses> mSilentEverywhere{};
    Changes mChanges;
    Events mEvents;
    Events mOutputEvents;
    Steinberg::Vst::ProcessContext mContext{};
    std::uint64_t mDropped = 0;
};

} // namespace Kestova::WrapperLib
