#pragma once

#include "engine/compose/MemberAccess.h"
#include "engine/framework/Module.h"
#include "engine/framework/ModuleParameter.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace Kestova::dsp {

// A composite module: one member of each type, owned by value, plus a table of own parameters.
// Members and own parameters share one flat index space: member k owns
// [Base(k), Base(k+1)), own parameter j is index MemberParameterCount() + j. The concrete class
// sets channel limits, own parameter set-up and links in its constructor and decides in
// DoProcess which members run with which sub-contexts.
//
// Every member type provides GetParameterCount(), SetPlainParameter(), InitParameter() and
// SetParameterDiscreteRange() next to the Module operations. Audio thread only; parameter
// writes and processing never allocate (GetParameterName does, it is not a processing call).
template <typename... Members>
class ModuleContainer : public Module
{
public:
    static constexpr std::size_t kMemberCount = sizeof...(Members);

    // memberArguments: none (every member default-built) or one constructor argument per member.
    template <typename... MemberArguments>
    ModuleContainer(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
                    const std::vector<std::string>& ownParameterNames, MemberArguments&&... memberArguments)
        : Module(std::move(name), maxInputs, maxOutputs),
          mMembers(std::forward<MemberArguments>(memberArguments)...), mOwn(ownParameterNames.size()),
          mLinks(ownParameterNames.size()), mOwnChanged(ownParameterNames.size(), 0)
    {
        for (std::size_t j = 0; j < ownParameterNames.size(); ++j)
            mOwn[j].SetName(ownParameterNames[j]);
        std::size_t k = 0;
        mBase[0] = 0;
        ForEachMember([&](auto& member) {
            mBase[k + 1] = mBase[k] + member.GetParameterCount();
            ++k;
        });
    }

    // Members first (declaration order), then this module's own rate change and full reset.
    void SetSampleRate(float sampleRate) override
    {
        ForEachMember([&](auto& member) { member.SetSampleRate(sampleRate); });
        Module::SetSampleRate(sampleRate);
    }

    void Clear() override
    {
        ForEachMember([](auto& member) { member.Clear(); });
        OnClear();
    }

    void Reset(bool markAllChanged) override
    {
        ForEachMember([&](auto& member) { member.Reset(markAllChanged); });
        ResetOwnPart(markAllChanged);
    }

    // Indices outside the container are ignored and answered true. Own parameters follow their
    // link lists (recursively) with the same normalized value.
    bool SetParameter(std::uint32_t index, float normalized) override
    {
        const float value = SanitizeNormalized(normalized);
        if (IsOwnIndex(index)) {
            const std::uint32_t j = index - MemberParameterCount();
            detail::StoreNormalized(mOwn[j], mOwnChanged[j], value);
            mAnyOwnMarked = mAnyOwnMarked || mOwnChanged[j] != 0;
            for (const std::uint32_t linked : mLinks[j])
                SetParameter(linked, value);
            return true;
        }
        VisitMember(index, [&](auto& member, std::uint32_t local) { member.SetParameter(local, value); });
        return true;
    }

    // Links receive the normalized value that the new plain value stands for.
    virtual bool SetPlainParameter(std::uint32_t index, float plain)
    {
        if (IsOwnIndex(index)) {
            const std::uint32_t j = index - MemberParameterCount();
            ModuleParameter& own = mOwn[j];
            detail::StorePlain(own, mOwnChanged[j], detail::SanitizePlainValue(own, plain));
            mAnyOwnMarked = mAnyOwnMarked || mOwnChanged[j] != 0;
            if (!mLinks[j].empty()) {
                const float normalized = own.GetNormalized();
                for (const std::uint32_t linked : mLinks[j])
                    SetParameter(linked, normalized);
            }
            return true;
        }
        VisitMember(index, [&](auto& member, std::uint32_t local) { member.SetPlainParameter(local, plain); });
        return true;
    }

    // 0 outside the container.
    float GetParameter(std::uint32_t index) override
    {
        if (IsOwnIndex(index))
            return mOwn[index - MemberParameterCount()].GetNormalized();
        float value = 0.0f;
        VisitMember(index, [&](auto& member, std::uint32_t local) { value = member.GetParameter(local); });
        return value;
    }

    // The chain of non-empty module names joined by "_", ending in the parameter name; the prefix
    // alone outside the container.
    std::string GetParameterName(std::uint32_t index) override
    {
        std::string name;
        AppendParameterName(index, name);
        return name;
    }
    void AppendParameterName(std::uint32_t index, std::string& out) override
    {
        if (!GetName().empty()) {
            out += GetName();
            out += '_';
        }
        if (IsOwnIndex(index)) {
            out += mOwn[index - MemberParameterCount()].mName;
            return;
        }
        VisitMember(index, [&](auto& member, std::uint32_t local) {
            if constexpr (requires { member.AppendParameterName(local, out); })
                member.AppendParameterName(local, out);
            else
                out += member.GetParameterName(local);
        });
    }

    // UpdateParameters, then (within the channel limits) DoProcess; the own changed flags are
    // cleared whenever UpdateParameters let the block run.
    bool Process(const ProcessContext& context) override
    {
        if (!UpdateParameters(context))
            return false;
        bool processed = false;
        if (AcceptsChannels(context)) {
            processed = DoProcess(context);
            SetNeedsUpdate(false);
        }
        ClearOwnMarks(); // a block with no own write finds the table all zeros already
        return processed;
    }

    // Own index: the own entry's mapping (repeated for each linked index); member index: the
    // member's set-up. Indices outside the container are ignored.
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted)
    {
        if (IsOwnIndex(index)) {
            const std::uint32_t j = index - MemberParameterCount();
            mOwn[j].SetMapping(kind, min, max, argument1, argument2, inverted);
            mOwnChanged[j] = 1;
            mAnyOwnMarked = true;
            for (const std::uint32_t linked : mLinks[j])
                InitParameter(linked, kind, min, max, argument1, argument2, inverted);
            return;
        }
        VisitMember(index, [&](auto& member, std::uint32_t local) {
            member.InitParameter(local, kind, min, max, argument1, argument2, inverted);
        });
    }

    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
    {
        if (IsOwnIndex(index)) {
            const std::uint32_t j = index - MemberParameterCount();
            mOwn[j].SetDiscreteRange(count, start, step);
            mOwnChanged[j] = 1;
            mAnyOwnMarked = true;
            for (const std::uint32_t linked : mLinks[j])
                SetParameterDiscreteRange(linked, count, start, step);
            return;
        }
        VisitMember(index, [&](auto& member, std::uint32_t local) {
            member.SetParameterDiscreteRange(local, count, start, step);
        });
    }

    // Replaces the link list of own parameter `ownIndex` (counted in the own table). Throws
    // CException when the lists would form a cycle, which writes would follow forever.
    void SetParameterLinks(std::uint32_t ownIndex, std::vector<std::uint32_t> indices)
    {
        if (ownIndex >= mOwn.size())
            KESTOVA_THROW("SetParameterLinks: own parameter index out of range");
        std::vector<std::uint32_t> previous = std::move(mLinks[ownIndex]);
        mLinks[ownIndex] = std::move(indices);
        if (LinksReach(ownIndex, ownIndex, mOwn.size() + 1)) {
            mLinks[ownIndex] = std::move(previous);
            KESTOVA_THROW("SetParameterLinks: parameter links would form a cycle");
        }
    }

    // The own entry behind container index `index`; throws CException for any other index.
    ModuleParameter& OwnParameterAt(std::uint32_t index)
    {
        if (!IsOwnIndex(index))
            KESTOVA_THROW("OwnParameterAt: not an own parameter index");
        return mOwn[index - MemberParameterCount()];
    }

    // The record behind any index of this container, null outside it.
    ModuleParameter* FindParameter(std::uint32_t index)
    {
        if (IsOwnIndex(index))
            return &mOwn[index - MemberParameterCount()];
        ModuleParameter* found = nullptr;
        VisitMember(index, [&](auto& member, std::uint32_t local) { found = detail::ParameterRecord(member, local); });
        return found;
    }

    std::uint32_t GetParameterCount() const { return MemberParameterCount() + OwnParameterCount(); }
    std::uint32_t MemberParameterCount() const { return mBase[kMemberCount]; }
    std::uint32_t OwnParameterCount() const { return static_cast<std::uint32_t>(mOwn.size()); }
    std::uint32_t MemberBase(std::size_t k) const { return mBase[k]; }
    bool IsOwnChanged(std::uint32_t ownIndex) const { return mOwnChanged[ownIndex] != 0; }
    // Whether any own parameter carries a changed mark (a mark is always the byte 1).
    bool AnyOwnChanged() const
    {
        return mAnyOwnMarked && std::memchr(mOwnChanged.data(), 1, mOwnChanged.size()) != nullptr;
    }
    const std::vector<std::uint32_t>& GetParameterLinks(std::uint32_t ownIndex) const { return mLinks[ownIndex]; }

    template <std::size_t K>
    auto& GetMember()
    {
        return std::get<K>(mMembers);
    }

protected:
    virtual void OnClear() {}
    // Applies the changed parameters before a block; answers whether the block runs.
    virtual bool UpdateParameters(const ProcessContext& context) = 0;

    // The part of Reset that belongs to the container itself, after its members.
    void ResetOwnPart(bool markAllChanged)
    {
        OnReset(markAllChanged);
        SetNeedsUpdate(true);
        if (markAllChanged && !mOwnChanged.empty()) {
            std::fill(mOwnChanged.begin(), mOwnChanged.end(), 1);
            mAnyOwnMarked = true;
        }
    }

    ModuleParameter& OwnParameter(std::uint32_t ownIndex) { return mOwn[ownIndex]; }
    // What Process does after a block: every own changed mark cleared.
    void ClearOwnMarks()
    {
        if (mAnyOwnMarked) {
            std::fill(mOwnChanged.begin(), mOwnChanged.end(), 0);
            mAnyOwnMarked = false;
        }
    }
    float GetOwnPlain(std::uint32_t ownIndex) { return mOwn[ownIndex].GetPlain(); }

    // Takes the running state of a container of the same type and set-up: each member's (its
    // CopyStateFrom), the own records and changed flags, the update flag. Links are set-up.
    void CopyContainerState(const ModuleContainer& other)
    {
        CopyMembersFrom(other, std::index_sequence_for<Members...>{});
        assert(mOwn.size() == other.mOwn.size()); // same type: same own table
        std::copy(other.mOwn.begin(), other.mOwn.end(), mOwn.begin());
        std::copy(other.mOwnChanged.begin(), other.mOwnChanged.end(), mOwnChanged.begin());
        mAnyOwnMarked = other.mAnyOwnMarked;
        CopyModuleState(other);
    }

    template <typename F>
    void ForEachMember(F&& f)
    {
        std::apply([&](auto&... member) { (f(member), ...); }, mMembers);
    }

    // Calls f(member) for the member at declaration position `position`; false when there is none.
    template <typename F>
    bool VisitMemberAt(std::size_t position, F&& f)
    {
        return VisitMemberAtImpl(position, f, std::index_sequence_for<Members...>{});
    }

private:
    bool IsOwnIndex(std::uint32_t index) const
    {
        return index >= MemberParameterCount() && index - MemberParameterCount() < mOwn.size();
    }

    // Calls f(member, local index) for the member owning container index `index`.
    template <typename F>
    bool VisitMember(std::uint32_t index, F&& f)
    {
        return VisitMemberImpl(index, f, std::index_sequence_for<Members...>{});
    }

    template <typename F, std::size_t... I>
    bool VisitMemberImpl(std::uint32_t index, F& f, std::index_sequence<I...>)
    {
        return ((index >= mBase[I] && index < mBase[I + 1]
                     ? (f(std::get<I>(mMembers), index - mBase[I]), true)
                     : false) ||
                ...);
    }

    template <std::size_t... I>
    void CopyMembersFrom(const ModuleContainer& other, std::index_sequence<I...>)
    {
        (std::get<I>(mMembers).CopyStateFrom(std::get<I>(other.mMembers)), ...);
    }

    template <typename F, std::size_t... I>
    bool VisitMemberAtImpl(std::size_t position, F& f, std::index_sequence<I...>)
    {
        return ((position == I ? (f(std::get<I>(mMembers)), true) : false) || ...);
    }

    // Whether following links from own parameter `from` reaches own parameter `target`; `budget`
    // bounds the depth (a path longer than the own table has a cycle elsewhere).
    bool LinksReach(std::uint32_t from, std::uint32_t target, std::size_t budget) const
    {
        if (budget == 0)
            return true;
        for (const std::uint32_t linked : mLinks[from]) {
            if (!IsOwnIndex(linked))
                continue;
            const std::uint32_t j = linked - MemberParameterCount();
            if (j == target || LinksReach(j, target, budget - 1))
                return true;
        }
        return false;
    }

    std::tuple<Members...> mMembers;
    std::array<std::uint32_t, kMemberCount + 1> mBase{};
    std::vector<ModuleParameter> mOwn;
    std::vector<std::vector<std::uint32_t>> mLinks; // container indices, per own parameter
    std::vector<std::uint8_t> mOwnChanged;
    // False only while every entry of mOwnChanged is 0 (set by each path that may mark one), so
    // that a block with no own write neither scans nor clears the table.
    bool mAnyOwnMarked = false;
};

} // namespace Kestova::dsp
