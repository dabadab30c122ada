// The effect slot's delay memory: which effect holds rings, how newly selected effects get
// theirs and how the rings of effects left go back (see FXVariant.h and EffectSlotMemory.h).
#include "engine/fx/FXVariant.h"

#include <array>

namespace Kestova::Processor {

namespace {

template <typename Member>
concept HasLines = requires(Member& member) { member.ForEachLine([](dsp::DelayLine&) {}); };

} // namespace

void FXVariant::MakeLinesOnDemand()
{
    std::size_t k = 0;
    ForEachMember([&](auto& member) {
        if constexpr (HasLines<std::decay_t<decltype(member)>>) {
            mLineTypes |= Bit(k);
            member.ForEachLine([](dsp::DelayLine& line) {
                line.SetOnDemand(true);
                std::uint32_t capacity = 0;
                line.GiveUpRing(capacity); // released here, at construction
            });
        }
        ++k;
    });
}

void FXVariant::SetSampleRate(float sampleRate)
{
    // No block runs during a set-up: rings are taken and released here, directly.
    const auto lock = mMemory.BeginLayOut();
    mAsked = 0;
    mSpare = dsp::EffectRings{};
    FXVariantBase::SetSampleRate(sampleRate); // the lines note their lengths for the rate
    const std::size_t selected = SelectedMember();
    std::uint32_t held = 0;
    std::size_t k = 0;
    ForEachMember([&](auto& member) {
        if constexpr (HasLines<std::decay_t<decltype(member)>>) {
            std::array<std::uint32_t, dsp::EffectRings::kMaxRings> lengths{};
            std::uint32_t count = 0;
            bool backed = true;
            member.ForEachLine([&](dsp::DelayLine& line) {
                if (count < lengths.size())
                    lengths[count++] = line.GetWantedLength();
                if (k != selected) {
                    std::uint32_t capacity = 0;
                    line.GiveUpRing(capacity);
                }
                backed = backed && line.IsBacked();
            });
            mMemory.SetLengths(static_cast<std::uint32_t>(k), lengths.data(), count);
            if (k == selected) {
                if (!backed) {
                    // A line that kept a long enough ring keeps it; the others take new ones.
                    dsp::EffectRings rings = mMemory.Build(static_cast<std::uint32_t>(k));
                    std::uint32_t i = 0;
                    member.ForEachLine([&](dsp::DelayLine& line) {
                        if (!line.IsBacked())
                            line.Adopt(std::move(rings.mRings[i]), rings.mCapacities[i]);
                        ++i;
                    });
                }
                held |= Bit(k);
            }
        }
        ++k;
    });
    mHeld.store(held, std::memory_order_relaxed);
}

bool FXVariant::IsSelectedReady()
{
    const std::size_t selected = SelectedMember();
    return selected >= kMemberCount || (mLineTypes & Bit(selected)) == 0 || (Held() & Bit(selected)) != 0;
}

std::size_t FXVariant::GetRingBytes(std::uint32_t type)
{
    std::size_t bytes = 0;
    VisitMemberAt(type, [&bytes](auto& member) {
        if constexpr (HasLines<std::decay_t<decltype(member)>>)
            member.ForEachLine([&bytes](dsp::DelayLine& line) { bytes += std::size_t{line.GetCapacity()} * sizeof(float); });
    });
    return bytes;
}

std::uint32_t FXVariant::PrepareForParameter(std::uint32_t index, float normalized)
{
    if (index != kModuleTypeIndex)
        return 0;
    // The mapping of "ModuleType" never changes after construction: read here, off the
    // processing thread, it is the one a write of the value will use.
    const float plain = FindParameter(index)->ToPlain(dsp::SanitizeNormalized(normalized));
    if (!(plain >= 0.0f) || plain >= static_cast<float>(kMemberCount))
        return 0;
    const auto type = static_cast<std::uint32_t>(plain);
    if ((mLineTypes & Bit(type)) == 0 || (mHeld.load(std::memory_order_relaxed) & Bit(type)) != 0)
        return 0;
    return mMemory.PrepareAhead(type);
}

void FXVariant::SelectMemory()
{
    if (mMemory.HasArrivals())
        TakeArrivals();
    if (IsSelectedReady())
        return;
    const std::size_t selected = SelectedMember();
    if (mSpare.mCount != 0 && mSpare.mType == selected) {
        Install(mSpare);
        return;
    }
    if ((mAsked & Bit(selected)) != 0)
        return;
    mAsked |= Bit(selected);
    mMemory.Request(static_cast<std::uint32_t>(selected));
}

void FXVariant::Install(dsp::EffectRings& rings)
{
    std::uint32_t i = 0;
    VisitMemberAt(rings.mType, [&](auto& member) {
        if constexpr (HasLines<std::decay_t<decltype(member)>>)
            member.ForEachLine([&](dsp::DelayLine& line) {
                if (i < rings.mCount)
                    line.Adopt(std::move(rings.mRings[i]), rings.mCapacities[i]);
                ++i;
            });
    });
    rings.mCount = 0;
    mAsked &= ~Bit(rings.mType);
    mHeld.fetch_or(Bit(rings.mType), std::memory_order_relaxed);
}

bool FXVariant::GiveBack(std::uint32_t type)
{
    if (!mMemory.CanGiveBack())
        return false;
    dsp::EffectRings rings;
    rings.mType = type;
    VisitMemberAt(type, [&](auto& member) {
        if constexpr (HasLines<std::decay_t<decltype(member)>>)
            member.ForEachLine([&](dsp::DelayLine& line) {
                if (rings.mCount < rings.mRings.size()) {
                    rings.mRings[rings.mCount] = line.GiveUpRing(rings.mCapacities[rings.mCount]);
                    ++rings.mCount;
                }
            });
    });
    mHeld.fetch_and(~Bit(type), std::memory_order_relaxed);
    return mMemory.GiveBack(rings);
}

void FXVariant::GiveBackUnselected()
{
    const std::size_t selected = SelectedMember();
    if (mSpare.mCount != 0 && mSpare.mType != selected && mMemory.CanGiveBack())
        mMemory.GiveBack(mSpare); // made ahead for a value that did not stay
    for (std::uint32_t type = 0; type < kTypeCount; ++type)
        if (type != selected && (Held() & Bit(type)) != 0 && !GiveBack(type))
            break;
}

void FXVariant::TakeArrivals()
{
    const std::size_t selected = SelectedMember();
    dsp::EffectRings rings;
    // Only while a set could go back again: none is ever released here.
    while (mMemory.CanGiveBack() && mMemory.TakeArrival(rings)) {
        const std::uint32_t type = rings.mType;
        mAsked &= ~Bit(type);
        if ((Held() & Bit(type)) != 0) {
            mMemory.GiveBack(rings); // asked for twice
        } else if (type == selected) {
            Install(rings);
        } else {
            // Made ahead of the write that selects it: kept for it (a newer one replaces it).
            if (mSpare.mCount != 0)
                mMemory.GiveBack(mSpare);
            if (mSpare.mCount == 0)
                mSpare = std::move(rings);
            else
                mMemory.GiveBack(rings);
            rings.mCount = 0;
        }
    }
}

bool FXVariant::DoProcess(const dsp::ProcessContext& context)
{
    // Without its rings the selected effect does not run: the slot passes its input through.
    if (!IsSelectedReady() && (GetOwnPlain(kBypass) < 0.5f || IsCrossfading()))
        return false;
    return FXVariantBase::DoProcess(context);
}

} // namespace Kestova::Processor
