#pragma once

#include "engine/compose/ModuleVariant.h"
#include "engine/fx/BitCrusher.h"
#include "engine/fx/BypassedModule.h"
#include "engine/fx/Chorus.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/Delay.h"
#include "engine/fx/Flanger.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/Overdrive.h"
#include "engine/fx/Phaser.h"
#include "engine/fx/PlateReverb.h"

#include <array>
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
// outputs. Audio thread only; processing never allocates.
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

protected:
    bool UpdateParameters(const dsp::ProcessContext& context) override;

private:
    void TuneEffects();
};

} // namespace Kestova::Processor
