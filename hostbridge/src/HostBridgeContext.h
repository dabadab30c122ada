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
