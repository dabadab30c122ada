#pragma once

#include "engine/framework/EventQueue.h"

#include <cstdint>

namespace Kestova::dsp {

// What one block's processing receives: built per engine block by the processor adapter, or by
// a container for its members. The channel arrays belong to the host (or the container) and
// are valid only during the call.
struct ProcessContext
{
    float** mInputs = nullptr;
    float** mSideChainInputs = nullptr;
    float** mOutputs = nullptr;
    float** mFeedbacks = nullptr;
    EventQueue* mMidiInput = nullptr;
    EventQueue* mOutputEvents = nullptr; // modules may post output events here
    std::uint32_t mInputsNb = 0;
    std::uint32_t mSideChainInputsNb = 0;
    std::uint32_t mOutputsNb = 0;
    std::uint32_t mFeedbacksNb = 0;
    std::uint32_t mFrames = 0; // the processing block size, a multiple of 4
    float mTempo = 0.0f; // beats per minute
    float mSongPosition = 0.0f; // beats at the block's first frame
    bool mPlaying = false;
    std::uint32_t mTransportFlag = 0; // 1 when the host's transport state word equals 1
    // The synthesizer's change count (ZephProcessor::ChangeCount): the same nonzero count in two
    // blocks means that between them no parameter was written from outside a block, no MIDI
    // came, no voice started or stopped, nothing was reset and the frames, tempo, song position
    // and transport stayed. 0: not counted (every block may bring a change).
    std::uint64_t mChangeCount = 0;
};

} // namespace Kestova::dsp
