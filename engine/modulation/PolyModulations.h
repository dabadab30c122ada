#pragma once

#include "engine/modulation/AlignedFloats.h"
#include "engine/modulation/ModulationsBase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The matrix of S sources and D destinations for V voices plus the synthesizer as a whole.
//
// Buffers (16-byte aligned, sized at each sample-rate set-up, L = block length = 1):
// - source slots: global slot s at s * L, voice slot (v, s) at (v * S + s) * L;
// - destination records of L + 1 floats: element 0 is the modulated flag (kModulatedFlag when
//   some source drives the destination, else 0), elements 1..L the value. Consumers hold a
//   pointer to element 1 and add the value to the normalized value they modulate.
// A destination whose flag is 0 always holds the value 0 (its cells are all dead, and the
// block that made them dead recomputed it), so a consumer that does not read the flag gets
// the same result; only code that knows a pointer addresses a record may read element 0.
//
// Mono sources are shared by all voices (every voice table points at the global slot); mono
// destinations are evaluated once, from the focus voice's sources (or the global slots when
// there is none), into the global records. Per-voice destinations are evaluated only for the
// active voices. `Reserved` has no meaning and is kept for the instantiation's signature.
template <std::uint32_t S, std::uint32_t D, std::uint32_t V, std::uint32_t Reserved>
class PolyModulations : public ModulationsBase<S, D>
{
    static_assert(V >= 1 && V <= 32, "voice masks are 32 bits wide");
    using Base = ModulationsBase<S, D>;

public:
    using typename Base::DestinationMask;
    using typename Base::SourceMask;
    using Base::kAllDestinations;
    using Base::kModulatedFlag;
    static constexpr std::uint32_t kVoiceCount = V;
    using VoiceMask = std::uint32_t;

    // What an owner hands a container that builds the matrix from one argument.
    struct Setup
    {
        SourceMask continuousSources;
        MappingTools::MappedRange amountRange;
        SourceMask monoSources;
        DestinationMask monoDestinations;
        std::string name;
    };

    PolyModulations(SourceMask continuousSources, const MappingTools::MappedRange& amountRange, SourceMask monoSources,
                    DestinationMask monoDestinations, std::string name)
        : Base(continuousSources, amountRange, std::move(name)), mMonoSources(monoSources & Base::kAllSources),
          mMonoDestinations(monoDestinations & kAllDestinations)
    {
        PolyModulations::OnSampleRateChanged(44100.0f);
        this->Reset(true);
    }

    explicit PolyModulations(const Setup& setup)
        : PolyModulations(setup.continuousSources, setup.amountRange, setup.monoSources, setup.monoDestinations,
                          setup.name)
    {
    }

    bool IsDestinationModulated(std::uint32_t d) const override
    {
        return d < D && !mGlobalRecords.empty() && mGlobalRecords[d * (mLength + 1)] == kModulatedFlag;
    }

    // Switches source s between shared (every voice reads the global slot) and per voice.
    void SetSourceMono(std::uint32_t s, bool mono)
    {
        if (s >= S || IsSourceMono(s) == mono)
            return;
        if (mono)
            mMonoSources |= SourceMask{1} << s;
        else
            mMonoSources &= ~(SourceMask{1} << s);
        for (std::uint32_t v = 0; v < V; ++v)
            mVoiceTables[v][s] = mono ? mGlobalSlots[s] : VoiceSlot(v, s);
        mGlobalTable[s] = GlobalTableEntry(s);
        std::fill(mGlobalSlots[s], mGlobalSlots[s] + mLength, 0.0f);
        this->mChangedSources |= SourceMask{1} << s;
    }

    // A voice that starts sounding gets all its destinations at once; one that stops has its
    // per-voice source slots and destination values zeroed (the flags stay).
    void SetVoiceActive(std::uint32_t v, bool active)
    {
        if (v >= V || IsVoiceActive(v) == active)
            return;
        ++mVoiceRecordChanges;
        if (active) {
            mActiveVoices |= VoiceMask{1} << v;
            EvaluateVoice(mVoiceTables[v].data(), VoiceRecords(v), kAllDestinations, mLength);
            return;
        }
        mActiveVoices &= ~(VoiceMask{1} << v);
        for (std::uint32_t s = 0; s < S; ++s)
            if (!IsSourceMono(s))
                std::fill(VoiceSlot(v, s), VoiceSlot(v, s) + mLength, 0.0f);
        float* records = VoiceRecords(v);
        for (std::uint32_t d = 0; d < D; ++d)
            if (!IsDestinationMono(d))
                std::fill(records + d * (mLength + 1) + 1, records + (d + 1) * (mLength + 1), 0.0f);
    }

    // -1 (or any voice number outside 0..V-1) means no focus voice: mono destinations then read
    // the global slots.
    void SetFocusVoice(std::int32_t v)
    {
        const std::int32_t focus = v >= 0 && v < static_cast<std::int32_t>(V) ? v : -1;
        if (focus == mFocusVoice)
            return;
        mFocusVoice = focus;
        for (std::uint32_t s = 0; s < S; ++s)
            mGlobalTable[s] = GlobalTableEntry(s);
        EvaluateGlobal(mGlobalTable.data(), mGlobalSlots.data(), mGlobalRecords.data(), mMonoDestinations, mLength);
    }

    std::uint32_t GetBlockLength() const { return mLength; }
    SourceMask GetMonoSources() const { return mMonoSources; }
    DestinationMask GetMonoDestinations() const { return mMonoDestinations; }
    VoiceMask GetActiveVoices() const { return mActiveVoices; }
    // Counts the events that may change a voice's source slots or destination values: a voice
    // starting or stopping, a block that evaluated a voice, a rate change, and a write its owner
    // reports (NoteVoiceRecordWrite). While it stands still, every voice's destination values
    // keep their bits, and its source slots hold what their writers last wrote there (the
    // matrix writes them only when a voice stops).
    std::uint64_t VoiceRecordChanges() const { return mVoiceRecordChanges; }
    void NoteVoiceRecordWrite() { ++mVoiceRecordChanges; }
    std::int32_t GetFocusVoice() const { return mFocusVoice; }
    bool IsSourceMono(std::uint32_t s) const { return ((mMonoSources >> s) & 1u) != 0; }
    bool IsDestinationMono(std::uint32_t d) const { return ((mMonoDestinations >> d) & 1u) != 0; }
    bool IsVoiceActive(std::uint32_t v) const { return ((mActiveVoices >> v) & 1u) != 0; }

    // Where producers write: global slot s, and voice v's own slot of source s.
    float* GlobalSourceSlot(std::uint32_t s) { return mGlobalSlots[s]; }
    float* VoiceSourceSlot(std::uint32_t v, std::uint32_t s) { return VoiceSlot(v, s); }
    // Where the evaluation of voice v (or the global one) reads source s.
    const float* VoiceSourceTableEntry(std::uint32_t v, std::uint32_t s) const { return mVoiceTables[v][s]; }
    const float* GlobalSourceTableEntry(std::uint32_t s) const { return mGlobalTable[s]; }
    // Element 1 of a destination record: what consumers read.
    float* GlobalDestinationValue(std::uint32_t d) { return mGlobalRecords.data() + d * (mLength + 1) + 1; }
    float* VoiceDestinationValue(std::uint32_t v, std::uint32_t d) { return VoiceRecords(v) + d * (mLength + 1) + 1; }
    // The whole buffers, for wiring and for tests.
    const AlignedFloats& GlobalSourceBuffer() const { return mGlobalSources; }
    const AlignedFloats& VoiceSourceBuffer() const { return mVoiceSources; }
    const AlignedFloats& GlobalDestinationBuffer() const { return mGlobalRecords; }
    const AlignedFloats& VoiceDestinationBuffer() const { return mVoiceRecords; }

protected:
    // The rate itself is not used: the matrix runs one value per block at every rate.
    void OnSampleRateChanged(float) override
    {
        ++mVoiceRecordChanges;
        if (mLength != 1) {
            const std::uint32_t old = mLength;
            mLength = 1;
            ResizeBuffers(old, mLength);
            RebuildTables();
        }
        MarkModulatedDestinations(kAllDestinations);
        for (std::uint32_t v = 0; v < V; ++v)
            if (IsVoiceActive(v))
                EvaluateVoice(mVoiceTables[v].data(), VoiceRecords(v), kAllDestinations & ~mMonoDestinations, mLength);
        EvaluateGlobal(mGlobalTable.data(), mGlobalSlots.data(), mGlobalRecords.data(), mMonoDestinations, mLength);
    }

    void MarkModulatedDestinations(DestinationMask mask) override
    {
        const DestinationMask any = this->GetModulatedDestinations();
        const std::uint32_t stride = mLength + 1;
        for (DestinationMask m = mask & kAllDestinations; m != 0; m &= m - 1) {
            const std::uint32_t d = static_cast<std::uint32_t>(std::countr_zero(m));
            const float flag = ((any >> d) & 1u) != 0 ? kModulatedFlag : 0.0f;
            for (std::uint32_t v = 0; v < V; ++v)
                VoiceRecords(v)[d * stride] = flag;
            mGlobalRecords[d * stride] = flag;
        }
    }

    void EvaluateDestinations(DestinationMask mask, std::uint32_t) override
    {
        if (mask == 0)
            return;
        const DestinationMask perVoice = mask & ~mMonoDestinations;
        if (mActiveVoices != 0 && perVoice != 0)
            ++mVoiceRecordChanges;
        for (VoiceMask voices = mActiveVoices; voices != 0; voices &= voices - 1) {
            const std::uint32_t v = static_cast<std::uint32_t>(std::countr_zero(voices));
            EvaluateVoice(mVoiceTables[v].data(), VoiceRecords(v), perVoice, mLength);
        }
        EvaluateGlobal(mGlobalTable.data(), mGlobalSlots.data(), mGlobalRecords.data(), mask & mMonoDestinations,
                       mLength);
    }

    virtual void ResizeBuffers(std::uint32_t, std::uint32_t length)
    {
        ResizeZeroed(mGlobalSources, std::size_t{S} * length);
        ResizeZeroed(mGlobalRecords, std::size_t{D} * (length + 1));
        ResizeZeroed(mVoiceSources, std::size_t{V} * S * length);
        ResizeZeroed(mVoiceRecords, std::size_t{V} * D * (length + 1));
    }

    virtual void EvaluateVoice(const float* const* table, float* records, DestinationMask mask, std::uint32_t length)
    {
        const std::uint32_t stride = length + 1;
        for (DestinationMask m = mask & kAllDestinations; m != 0; m &= m - 1) {
            const std::uint32_t d = static_cast<std::uint32_t>(std::countr_zero(m));
            records[d * stride + 1] = this->CellSum(d, table);
        }
    }

    virtual void EvaluateGlobal(const float* const* table, float* const*, float* records, DestinationMask mask,
                                std::uint32_t length)
    {
        EvaluateVoice(table, records, mask, length);
    }

private:
    float* VoiceSlot(std::uint32_t v, std::uint32_t s) { return mVoiceSources.data() + (v * S + s) * mLength; }
    float* VoiceRecords(std::uint32_t v) { return mVoiceRecords.data() + v * D * (mLength + 1); }

    float* GlobalTableEntry(std::uint32_t s)
    {
        return IsSourceMono(s) || mFocusVoice < 0 ? mGlobalSlots[s]
                                                  : VoiceSlot(static_cast<std::uint32_t>(mFocusVoice), s);
    }

    void RebuildTables()
    {
        for (std::uint32_t s = 0; s < S; ++s)
            mGlobalSlots[s] = mGlobalSources.data() + s * mLength;
        for (std::uint32_t v = 0; v < V; ++v)
            for (std::uint32_t s = 0; s < S; ++s)
                mVoiceTables[v][s] = IsSourceMono(s) ? mGlobalSlots[s] : VoiceSlot(v, s);
        for (std::uint32_t s = 0; s < S; ++s)
            mGlobalTable[s] = GlobalTableEntry(s);
    }

    std::uint32_t mLength = 0;
    SourceMask mMonoSources;
    DestinationMask mMonoDestinations;
    VoiceMask mActiveVoices = 0;
    std::uint64_t mVoiceRecordChanges = 0;
    std::int32_t mFocusVoice = -1;
    AlignedFloats mGlobalSources;
    AlignedFloats mGlobalRecords;
    AlignedFloats mVoiceSources;
    AlignedFloats mVoiceRecords;
    std::array<const float*, S> mGlobalTable{};
    std::array<float*, S> mGlobalSlots{};
    std::array<std::array<const float*, S>, V> mVoiceTables{};
};

} // namespace Kestova::dsp
