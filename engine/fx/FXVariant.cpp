/*
 * Builds one effect slot and runs its control side: the parameter ranges, the writes that select
 * an effect, the update before a block, and the queries that let a silent slot skip processing. A
 * write of the module type goes to the base first and then to SelectMemory, so the ring request
 * already concerns the new selection. UpdateParameters repeats that step for each block, because
 * rings can arrive between writes. CanRest, Rest and MovingRest share one gate: a bypassed slot,
 * or one whose selected effect lacks its rings, has no running member to ask or move. The caller
 * asks CanRest, calls Rest once, then uses MovingRest for later silent blocks.
 */
#include "engine/fx/FXVariant.h"

#include "basictools/math/mapping/PotardMapping.h"

#include <array>
#include <type_traits>
#include <vector>

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kLinear = MappingTools::kMappingLinear;
constexpr std::int32_t kExponential = MappingTools::kMappingExponential;
constexpr std::int32_t kBipolarExp = MappingTools::kMappingBipolarExp;
constexpr std::int32_t kReverse = MappingTools::kMappingReverse;

} // namespace

FXVariant::FXVariant(std::string name) : FXVariantBase(std::move(name), {"Dry_Wet"})
{
    SetParameter(kCopyOnBypassIndex, 1.0f);
    // Links are set by position in the slot's own table, here 4, whereas the line above uses a
    // slot index; the same parameter has slot index 135 + 4 = 139.
    SetParameterLinks(kDryWetOwn, std::vector<std::uint32_t>(kDryWetLinks.begin(), kDryWetLinks.end()));
    TuneEffects();
    // This also records which effects have delay lines. Until it has run, IsSelectedReady answers
    // true for every type, so a module type written earlier would request no rings.
    MakeLinesOnDemand();
}

// The product's ranges for the effects. Giving a range puts the parameter at its lower bound;
// the explicit values after some of them are the product's starting points.
void FXVariant::TuneEffects()
{
    // Takes slot indices, which are an effect's first index plus the parameter's index inside that
    // effect: the delay's "Wet" is 25 + 2 = 27.
    auto range = [this](std::uint32_t index, std::int32_t kind, float min, float max, float curve) {
        InitParameter(index, kind, min, max, curve, 0.5f, false);
    };

    // Plate reverb and its tank.
    range(kReverbFirst + dsp::ReverbTank::kPredelay, kExponential, 0.0f, 0.2f, 3.0f);
    range(kReverbFirst + dsp::ReverbTank::kDecay, kLinear, 0.0f, 0.925f, 0.0f);
    range(kReverbFirst + dsp::ReverbTank::kE_Size, kLinear, 0.1f, 1.9f, 0.0f);
    range(kReverbFirst + dsp::PlateReverb::kLPBandWith, kExponential, 100.0f, 20000.0f, 6.0f);
    range(kReverbFirst + dsp::PlateReverb::kHPBandWith, kExponential, 30.0f, 10000.0f, 6.0f);
    range(kReverbFirst + dsp::PlateReverb::kWet, kBipolarExp, 0.0f, 1.0f, -3.0f);

    // Delay.
    range(kDelayFirst + dsp::Delay::kDelayTimeMs, kExponential, 2.0f, 2000.0f, 3.0f);
    range(kDelayFirst + dsp::Delay::kHPFreq, kExponential, 20.0f, 10000.0f, 6.0f);
    range(kDelayFirst + dsp::Delay::kLPFreq, kExponential, 250.0f, 20000.0f, 6.0f);
    range(kDelayFirst + dsp::Delay::kStereoWidth, kLinear, 0.0f, 0.2f, 0.0f);

    // Chorus.
    range(kChorusFirst + dsp::Chorus::kDelay, kLinear, 0.6f, 20.0f, 0.0f);
    range(kChorusFirst + dsp::Chorus::kDepth, kLinear, 0.0f, 10.0f, 0.0f);
    range(kChorusFirst + dsp::Chorus::kFreq, kExponential, 0.1f, 5.0f, 1.0f);
    range(kChorusFirst + dsp::Chorus::kFeedback, kLinear, 0.0f, 0.9f, 0.0f);
    // Count, first value, step: the choices are 1, 2 and 3.
    SetParameterDiscreteRange(kChorusFirst + dsp::Chorus::kVoices, 3, 1.0f, 1.0f);
    range(kChorusFirst + dsp::Chorus::kLPFfc, kLinear, 20.0f, 20000.0f, 0.0f);
    // Has to follow the range above, which would otherwise leave the cutoff at its lower bound of
    // 20.
    SetPlainParameter(kChorusFirst + dsp::Chorus::kLPFfc, 10000.0f);
    SetParameter(kChorusFirst + dsp::Chorus::kLPFOn, 1.0f);
    SetParameter(kChorusFirst + dsp::Chorus::kHPFOn, 0.0f);

    // Flanger: its chorus, then its own sweep parameters.
    range(kFlangerFirst + dsp::Chorus::kFeedback, kExponential, 0.0f, 0.99f, -1.0f);
    range(kFlangerFirst + dsp::Chorus::kFreq, kExponential, 0.005f, 10.0f, 3.0f);
    range(kFlangerFirst + dsp::Chorus::kLPFfc, kExponential, 1000.0f, 20000.0f, 4.0f);
    range(kFlangerFirst + dsp::Chorus::kHPFfc, kExponential, 30.0f, 800.0f, 4.0f);
    // The chorus constants are reused on the flanger's base, 54, so the flanger's leading
    // parameters must keep the chorus numbering. Unlike the chorus slot, both filters start
    // switched on here.
    SetParameter(kFlangerFirst + dsp::Chorus::kLPFOn, 1.0f);
    SetParameter(kFlangerFirst + dsp::Chorus::kHPFOn, 1.0f);
    range(kFlangerFirst + dsp::Flanger::kMinDelay, kLinear, 0.001f, 10.0f, 0.0f);
    SetPlainParameter(kFlangerFirst + dsp::Flanger::kMinDelay, 0.001f);
    range(kFlangerFirst + dsp::Flanger::kDepthFlanger, kLinear, 0.0f, 10.0f, 0.0f);
    SetPlainParameter(kFlangerFirst + dsp::Flanger::kDepthFlanger, 0.0f);

    // Phaser and its LFO (rates in Hz; the synced table has 11 note lengths).
    range(kPhaserFirst + dsp::Phaser::kFreq, kExponential, 30.0f, 15000.0f, 6.0f);
    range(kPhaserFirst + dsp::Phaser::kFeedback, kLinear, 0.0f, 0.99f, 0.0f);
    range(kPhaserFirst + dsp::Phaser::kLFOAmount, kExponential, 0.0f, 1.0f, 2.6f);
    range(kPhaserFirst + dsp::Phaser::kStereo, kLinear, 0.0f, 180.0f, 0.0f);
    range(kPhaserFirst + dsp::LFO::kRateUnSynced, kExponential, 0.05f, 10.0f, 6.0f);
    SetParameterDiscreteRange(kPhaserFirst + dsp::LFO::kRateSynced, 11, 0.0f, 1.0f);

    // Overdrive.
    SetPlainParameter(kOverdriveFirst + dsp::Overdrive::kInGainCompensated, 16.0f);

    // Compressor.
    range(kCompressorFirst + dsp::Compressor::kInputGain, kLinear, -18.0f, 18.0f, 0.0f);
    range(kCompressorFirst + dsp::Compressor::kOutputGain, kBipolarExp, -36.0f, 36.0f, 2.0f);
    range(kCompressorFirst + dsp::Compressor::kAttack, kExponential, 0.01f, 1000.0f, 10.0f);
    range(kCompressorFirst + dsp::Compressor::kRelease, kExponential, 1.0f, 2000.0f, 3.0f);
    range(kCompressorFirst + dsp::Compressor::kThreshold, kLinear, -80.0f, 0.0f, 0.0f);
    range(kCompressorFirst + dsp::Compressor::kRatio, kExponential, 1.0f, 100.0f, 9.0f);

    // Bit crusher.
    range(kBitCrusherFirst + dsp::BitCrusher::kBitdepth, kReverse, 1.5f, 16.0f, 0.0f);
    range(kBitCrusherFirst + dsp::BitCrusher::kDownsample, kExponential, 1.0f, 80.0f, 3.0f);
    SetPlainParameter(kBitCrusherFirst + dsp::BitCrusher::kInGainCompensated, 36.0f);

    // Multimode filter: the same ranges the filter gives itself.
    range(kFilterFirst + dsp::MultiModeFilter::kFreq, kExponential, 20.0f, 20000.0f, 6.0f);
    range(kFilterFirst + dsp::MultiModeFilter::kQ, kExponential, 0.5f, 15.0f, 5.0f);
    // Three choices starting at 12 and 12 apart: 12, 24 and 36.
    SetParameterDiscreteRange(kFilterFirst + dsp::MultiModeFilter::kSlope, 3, 12.0f, 12.0f);
    range(kFilterFirst + dsp::MultiModeFilter::kCombFreq, kExponential, 20.0f, 2000.0f, 6.0f);
}

bool FXVariant::SetPlainParameter(std::uint32_t index, float plain)
{
    // Only the module type needs limiting, since its value picks a member; other indices pass
    // through untouched.
    if (index != kModuleTypeIndex)
        return FXVariantBase::SetPlainParameter(index, plain);
    constexpr float kLastType = static_cast<float>(kTypeCount - 1);
    // For example 12 becomes 9 and -3 becomes 0.
    plain = plain >= 0.0f ? (plain <= kLastType ? plain : kLastType) : 0.0f; // NaN fails both: 0
    const bool result = FXVariantBase::SetPlainParameter(index, plain);
    // Must come after the base write, because SelectMemory works on the member selected now.
    // Asking here rather than at the next block gives PrepareMemory more time; repeated writes do
    // not queue a second request while one is pending.
    SelectMemory();
    return result;
}

bool FXVariant::SetParameter(std::uint32_t index, float normalized)
{
    const bool result = FXVariantBase::SetParameter(index, normalized);
    if (index == kModuleTypeIndex)
        SelectMemory();
    return result;
}

bool FXVariant::CanRest()
{
    // Tested before the bypass check: during a fade the gain still moves, so the slot has to keep
    // processing even if bypass is already on.
    if (IsCrossfading())
        return false;
    // The selected member does not run in either state, so it has no tail to wait for.
    if (GetOwnPlain(kBypass) > 0.5f || !IsSelectedReady())
        return true;
    // Stays false for a member that offers no CanRest, so such an effect keeps being processed.
    bool still = false;
    VisitMemberAt(SelectedMember(), [&still](auto& member) {
        using Member = std::decay_t<decltype(member)>;
        if constexpr (std::is_same_v<Member, BypassedModule>)
            still = true;
        else if constexpr (requires { member.CanRest(); })
            still = member.CanRest();
    });
    return still;
}

void FXVariant::Rest(const dsp::ProcessContext& context)
{
    // Mirrors the gate in CanRest: a member that is not running keeps its state as it stands.
    if (GetOwnPlain(kBypass) > 0.5f || !IsSelectedReady())
        return;
    // The overload is chosen at compile time for each member type. The context form is tried
    // first, so an effect that follows tempo or song position gets them; a member with neither
    // form is left alone.
    VisitMemberAt(SelectedMember(), [&context](auto& member) {
        if constexpr (requires { member.Rest(context); })
            member.Rest(context);
        else if constexpr (requires { member.Rest(context.mFrames); })
            member.Rest(context.mFrames);
    });
}

// Resolves the selected effect once into a plain pointer pair, so later silent blocks need no
// member lookup. The pair points into this slot and describes the current selection, so it must be
// fetched again after a write or a processed block.
FXVariant::RestMove FXVariant::MovingRest()
{
    RestMove found;
    if (GetOwnPlain(kBypass) > 0.5f || !IsSelectedReady())
        return found;
    VisitMemberAt(SelectedMember(), [&found](auto& member) {
        using Member = std::decay_t<decltype(member)>;
        // The exact member type is stored as void*, and the lambdas below cast back to that same
        // type. They capture nothing, which is what lets them convert to a function pointer.
        found.effect = &member;
        // The reverb's later blocks use MoveRest instead of Rest, as the first Rest has already
        // cleared the tail.
        if constexpr (std::is_same_v<Member, dsp::PlateReverb>)
            found.move = [](void* e, const dsp::ProcessContext& c) { static_cast<Member*>(e)->MoveRest(c.mFrames); };
        else if constexpr (std::is_same_v<Member, dsp::Chorus> || std::is_same_v<Member, dsp::Flanger> ||
                           std::is_same_v<Member, dsp::Phaser>)
            found.move = [](void* e, const dsp::ProcessContext& c) { static_cast<Member*>(e)->Rest(c); };
        else if constexpr (std::is_same_v<Member, dsp::BitCrusher> || std::is_same_v<Member, dsp::Overdrive> ||
                           std::is_same_v<Member, dsp::Compressor>)
            found.move = [](void* e, const dsp::ProcessContext& c) { static_cast<Member*>(e)->Rest(c.mFrames); };
        else
            static_assert(std::is_same_v<Member, BypassedModule> || std::is_same_v<Member, dsp::Delay> ||
                              std::is_same_v<Member, dsp::MultiModeFilter>,
                          "every effect says what its later resting blocks move");
        // Keeps the pair consistent: either both pointers are set or both are null.
        if (found.move == nullptr)
            found.effect = nullptr;
    });
    return found;
}

bool FXVariant::UpdateParameters(const dsp::ProcessContext& context)
{
    // The second test retries sets the return queue had no room for. With the delay's rings (type
    // 2, bit 4) still held while the flanger (type 4, bit 16) is selected, 4 & ~16 is 4, so
    // another attempt is made although the type did not change in this block.
    if (IsOwnChanged(kModuleType) || (Held() & ~Bit(SelectedMember())) != 0)
        GiveBackUnselected();
    SelectMemory();
    FXVariantBase::UpdateParameters(context);
    const bool bypassChanged = IsOwnChanged(kBypass);
    // Member 7 is the compressor. Once bypassed it no longer runs and cannot bring its own gain
    // reduction display back to 0, so the slot does it, whichever effect is selected.
    if (bypassChanged && OwnParameter(kBypass).GetNormalized() > 0.5f)
        GetMember<7>().SetPlainParameter(dsp::Compressor::kOutGainReduction, 0.0f); // meter falls back
    // Crossfade switched on without a bypass change: start from the resting gain of the current
    // state (1 while active, 0 while bypassed), so the next bypass fades instead of switching.
    if (IsOwnChanged(kCrossfadeOnBypass) && !bypassChanged && GetOwnPlain(kCrossfadeOnBypass) > 0.5f)
        FXVariantBase::OnReset(false);
    return true;
}

} // namespace Kestova::Processor
