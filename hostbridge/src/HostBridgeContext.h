#pragma once

// The algorithm context the host fills before each call of the process function: eleven
// pointer-sized fields, declared to the host in this order.

#include "hostbridge/src/aax/AAX_Host.h"

#include <cstdint>

class HostBridge_Parameters;

struct HostBridge_AlgorithmContext
{
    std::int32_t* mBypassP;           // 0: data-in port, the "MasterBypassID" packet (0 = off)
    float* mSampleRateP;              // 1: sample rate
    AAX_IMIDINode* mMIDINodeInP;      // 2: MIDI input of this block
    AAX_IMIDINode* mMIDINodeOutP;     // 3: MIDI output (not written)
    AAX_IMIDINode* mTransportNodeP;   // 4: transport
    float** mInputPP;                 // 5: input channels
    float** mOutputPP;                // 6: output channels: the main pair, then the stems
    void* mAuxInputP;                 // 7: private data, cleared before processing
    std::int32_t* mBufferLengthP;     // 8: frames of this block
    void* mReservedP;                 // 9: private data, zero
    HostBridge_Parameters** mInstanceP; // 10: private data holding the instance object
};

static_assert(sizeof(HostBridge_AlgorithmContext) == 11 * sizeof(void*));

// What the host's transport says for this block; the defaults where a field is not given.
struct HostBridge_Transport
{
    double tempo = 120.0;
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::int64_t ticks = 0;  // 960,000 per quarter note
    std::int64_t sample = 0; // the block's first sample on the timeline
    bool playing = false;

    double QuarterNotes() const { return static_cast<double>(ticks) * (1.0 / 960000.0); }
};

// Reads the context's transport; false (and `transport` untouched) when the context has none.
inline bool ReadHostTransport(const HostBridge_AlgorithmContext& context, HostBridge_Transport& transport)
{
    AAX_ITransport* source = context.mTransportNodeP != nullptr ? context.mTransportNodeP->GetTransport() : nullptr;
    if (source == nullptr)
        return false;
    source->GetCurrentTempo(&transport.tempo);
    source->GetCurrentMeter(&transport.numerator, &transport.denominator);
    source->GetCurrentTickPosition(&transport.ticks);
    source->GetCurrentNativeSampleLocation(&transport.sample);
    source->IsTransportPlaying(&transport.playing);
    return true;
}
