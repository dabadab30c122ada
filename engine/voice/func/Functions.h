#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/voice/func/ZephFunction.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kestova::Processor {

// A voice's four function generators. Parameters: 107 per function, function k (1..4) from
// 107 (k - 1). Inputs 0..3 modulate the rates of functions 1..4, inputs 4..7 their amounts;
// output k is function k+1's scaled value (first value of the block). The unscaled curves go
// to a scratch buffer of four block-length slices. Functions run in order 1..4.
class Functions : public dsp::ModuleContainer<ZephFunction, ZephFunction, ZephFunction, ZephFunction>
{
public:
    static constexpr std::uint32_t kFunctionCount = 4;
    static constexpr std::uint32_t kParametersPerFunction = ZephFunction::kParameterCount;
    static constexpr std::uint32_t kInputCount = 2 * kFunctionCount;
    static constexpr std::uint32_t kOutputCount = kFunctionCount;

    Functions();

    // 0..3 restarts that function, -1 all four; only functions whose "KeyTrig" is on restart.
    // Any other index does nothing.
    void RetriggerFunction(std::int32_t index);

    ZephFunction& GetFunction(std::uint32_t index) { return *mFunctions[index]; }

    // Parking: after a block in which each of the four functions ran a steady held block (see
    // ZephFunction::IsSteadyHeld) or may coast (ZephFunction::CanCoast), a block with the same
    // frames, tempo, transport, song position and amount inputs, the same rate inputs for the
    // coasting functions, and no write to this voice's functions since (`writes` unchanged: the
    // owner counts them), is that block again: a held function's reference position moves and
    // its held scaled value is re-written; a coasting one steps, its scaled output 0, and its
    // render waits for FinishCoasting. Answers false, touching nothing, when the block must run.
    bool TryParkedBlock(const dsp::ProcessContext& context, std::uint64_t writes);
    // After a block that ran: parks the voice when each function held steadily or may coast.
    void NoteBlockRan(const dsp::ProcessContext& context, std::uint64_t writes);
    void Unpark() { mParked = false; }
    bool IsParked() const { return mParked; }
    // Parked with at least one function coasting.
    bool IsCoasting() const { return mParked && mCoasting != 0; }
    // Parked with function k (0..3) coasting.
    bool IsCoasting(std::uint32_t k) const { return mParked && ((mCoasting >> k) & 1u) != 0; }
    // Renders what coasted blocks left out (each coasting function's last value, feedback
    // parameters and unscaled curve), as the blocks would have; before anything reads, writes,
    // runs or copies this voice's functions. Stays parked.
    void FinishCoasting();
    // The same for function k (0..3) alone.
    void FinishCoasting(std::uint32_t k) { mFunctions[k]->GetGenerator().FinishCoasting(mSlices[k]); }
    // Whether functions may coast (on by default; off: every block of a function that does not
    // hold runs, for tests and benchmarks).
    void SetCoastingAllowed(bool allowed)
    {
        if (!allowed && IsCoasting()) {
            FinishCoasting();
            Unpark();
        }
        mCoastingAllowed = allowed;
    }
    // The first-sample bits of amount input k (4 + k) that the parked voice was parked with.
    std::uint32_t ParkedAmountBits(std::uint32_t k) const { return mParkedAmountBits[k]; }
    // The same for rate input k (k), read only while function k coasts.
    std::uint32_t ParkedRateBits(std::uint32_t k) const { return mParkedRateBits[k]; }
    // Function index's unscaled curve of the last block (first value).
    const float* GetUnscaled(std::uint32_t index) const { return mSlices[index]; }
    // The longest block the scratch holds (a longer one is refused).
    std::uint32_t GetBlockLength() const { return mSliceLength; }
    // Becomes a copy of `other`'s running state (another voice's functions, same set-up): every
    // function's state, the last block's curves and the parking record. Allocates nothing.
    void CopyStateFrom(const Functions& other);

    // As the container's; the coasted blocks' renders come first.
    void SetSampleRate(float sampleRate) override
    {
        FinishCoasting();
        ModuleContainer::SetSampleRate(sampleRate);
    }
    void Reset(bool markAllChanged) override
    {
        FinishCoasting();
        ModuleContainer::Reset(markAllChanged);
    }
    void Clear() override
    {
        FinishCoasting();
        ModuleContainer::Clear();
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool /*markAllChanged*/) override {}
    bool UpdateParameters(const dsp::ProcessContext& /*context*/) override { return true; }
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    void LayOutScratch(std::uint32_t blockLength);

    std::array<ZephFunction*, kFunctionCount> mFunctions{};
    std::vector<float> mScratch; // 4 x block length floats and alignment room
    std::array<float*, kFunctionCount> mSlices{};
    std::uint32_t mSliceLength = 0;

    bool mParked = false;
    std::uint64_t mParkedWrites = 0;
    std::uint32_t mParkedFrames = 0;
    float mParkedTempo = 0.0f;
    float mParkedSongPosition = 0.0f;
    std::array<std::uint32_t, kFunctionCount> mParkedAmountBits{};
    std::array<std::uint32_t, kFunctionCount> mParkedRateBits{};
    std::uint32_t mCoasting = 0; // bit k: function k coasts while parked
    bool mCoastingAllowed = true;
};

} // namespace Kestova::Processor
