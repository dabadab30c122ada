#pragma once

#include "engine/compose/ModuleVariant.h"
#include "engine/fx/BitCrusher.h"
#include "engine/fx/BypassedModule.h"
#include "engine/fx/Chorus.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/Delay.h"
#include "engine/fx/EffectSlotMemory.h"
#include "engine/fx/Flanger.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/Overdrive.h"
#include "engine/fx/Phaser.h"
#include "engine/fx/PlateReverb.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace Kestova::Processor {

using FXVariantBase = dsp::ModuleVariant<3, 2, BypassedModule, dsp::PlateReverb, dsp::Delay, dsp::Chorus, dsp::Flanger,
                                         dsp::Phaser, dsp::Overdrive, dsp::Compressor, dsp::BitCrusher,
                                         dsp::MultiModeFilter>;

// One effect slot: all ten effects, of which "ModuleType" selects the one that runs, with
// bypass (silence or pass-through, optionally a 50 ms crossfade), a slot-wide "Dry_Wet" fanned
// out to every effect's mix parameter, and the product's tuning of the effects' ranges.
// 140 parameters, 34 inputs (left, right, dry/wet modulation, then each effect's own), 2
// outputs. Audio thread only (but PrepareMemory); processing never allocates.
//
// Memory: the slot holds delay rings only for the effect it runs. The rate set-up takes the
// selected effect's rings and releases the others'. An effect selected later (a patch, host
// automation) asks for its rings with the write; PrepareMemory, called off the audio thread,
// makes them and hands them over through the slot's arrival queue (PrepareForParameter makes
// them ahead of a write on its way), and the slot takes them at the next write or block. Until
// then the slot passes its input through as if bypassed. The rings of the effect it leaves go
// back through the return queue, which the next PrepareMemory empties.
class FXVariant : public FXVariantBase
{
public:
    // First slot index of each member, by effect type.
    static constexpr std::array<std::uint32_t, 10> kMemberFirst{0, 1, 25, 38, 54, 72, 101, 108, 124, 129};
    static constexpr std::uint32_t kReverbFirst = 1;
    static constexpr std::uint32_t kDelayFirst = 25;
    static constexpr std::uint32_t kChorusFirst = 38;
    static constexpr std::uint32_t kFlangerFirst = 54;
    static constexpr std::uint32_t kPhaserFirst = 72;
    static constexpr std::uint32_t kOverdriveFirst = 101;
    static constexpr std::uint32_t kCompressorFirst = 108;
    static constexpr std::uint32_t kBitCrusherFirst = 124;
    static constexpr std::uint32_t kFilterFirst = 129;
    static constexpr std::uint32_t kModuleTypeIndex = 135;
    static constexpr std::uint32_t kBypassIndex = 136;
    static constexpr std::uint32_t kCopyOnBypassIndex = 137;
    static constexpr std::uint32_t kCrossfadeOnBypassIndex = 138;
    static constexpr std::uint32_t kDryWetIndex = 139;
    static constexpr std::uint32_t kParameterCount = 140;
    static constexpr std::uint32_t kInputCount = 34;
    static constexpr std::uint32_t kTypeCount = 10;
    static constexpr std::uint32_t kDryWetOwn = 4; // own-table position of "Dry_Wet"
    // The mix parameter of each effect, in link order: reverb "Wet", overdrive "DryWet", chorus
    // "DryWet", phaser "Gain", delay "Wet", flanger's chorus "DryWet", bit crusher "Wet",
    // compressor "Wet", filter "Wet".
    static constexpr std::array<std::uint32_t, 9> kDryWetLinks{17, 101, 38, 94, 27, 54, 124, 108, 129};

    explicit FXVariant(std::string name);

    // "ModuleType" is limited to the types that exist (0..9; NaN as 0), so no write can select
    // a member that is not there.
    bool SetPlainParameter(std::uint32_t index, float plain) override;
    bool SetParameter(std::uint32_t index, float normalized) override;
    void SetSampleRate(float sampleRate) override;

    // Off the audio thread, at any time after construction (also while a block runs): makes the
    // rings the slot asked for and releases those it gave back. Answers how many effects' rings
    // it handed over.
    std::uint32_t PrepareMemory() { return mMemory.Prepare(); }
    // Off the processing thread, before slot index `index` is written with `normalized` in a
    // coming block (an edit on its way): when the write selects an effect without rings, they
    // are made now, so that the effect sounds from that block on. Answers 1 when it made them.
    std::uint32_t PrepareForParameter(std::uint32_t index, float normalized);
    // The processing thread: whether PrepareMemory has something to do.
    bool IsMemoryWanted() const { return mMemory.HasWork(); }
    // Whether the selected effect holds its rings (always true for one without delay lines).
    bool IsSelectedReady();
    // Bytes of delay rings that effect `type` holds now (0 for any effect not selected).
    std::size_t GetRingBytes(std::uint32_t type);
    // Effect types whose rings were asked for and not made yet.
    std::uint32_t GetPendingRequests() const { return mMemory.PendingRequests(); }

    // Rest: true when a block of +0 input with unchanged parameters and rows would write +0
    // once the effect's inaudible tail is cleared, and would change nothing that Rest(frames)
    // does not move: bypassed without a crossfade moving (the member does not run), the empty
    // member, or any effect whose own CanRest holds (a tail decayed under the inaudible level,
    // or, for the overdrive and the bit crusher, a state that +0 input no longer moves). Rest
    // clears that tail and moves what moves with silent lines (sweeps, counters).
    // The rack's block context (its frames, tempo, song position and transport) goes to the
    // effects whose sweep runs on while they rest.
    bool CanRest();
    void Rest(const dsp::ProcessContext& context);
    // What a resting block after the first one (Rest ran, and the slot was neither written nor
    // run since) still moves: the selected effect's sweeps, counters and the values it shows,
    // through `move(effect, context)`. Empty when such a block changes nothing: bypassed, not
    // ready, the empty member, and the effects whose cleared state holds still (the delay, the
    // filter).
    struct RestMove
    {
        void (*move)(void* effect, const dsp::ProcessContext& context) = nullptr;
        void* effect = nullptr;
    };
    RestMove MovingRest();

protected:
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    void TuneEffects();
    // Every line becomes a line on demand; rings the effects took when built go.
    void MakeLinesOnDemand();
    // Takes what arrived; when the selected effect still lacks rings, takes those made ahead for
    // it or asks for them (once).
    void SelectMemory();
    // After "ModuleType" changed: the rings of every other effect go back, as far as the return
    // queue takes them (the rest at the next blocks).
    void GiveBackUnselected();
    void TakeArrivals();
    void Install(dsp::EffectRings& rings);
    bool GiveBack(std::uint32_t type);
    static constexpr std::uint32_t Bit(std::size_t type) { return 1u << type; }

    std::uint32_t Held() const { return mHeld.load(std::memory_order_relaxed); }

    dsp::EffectSlotMemory mMemory;
    std::uint32_t mLineTypes = 0; // effects that have delay lines
    // Effects whose lines hold their rings; written by the processing thread only, read as a
    // hint by PrepareForParameter.
    std::atomic<std::uint32_t> mHeld{0};
    std::uint32_t mAsked = 0; // effects whose rings were asked for and have not arrived
    dsp::EffectRings mSpare; // rings made ahead for an effect not selected yet
};

} // namespace Kestova::Processor
