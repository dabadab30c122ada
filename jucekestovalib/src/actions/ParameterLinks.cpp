/*
 * Keeps parameters moving together in two ways. The first class has one leader and a set of
 * followers: a status call picks the roles, and a change of the leader is carried to each follower
 * as the same value, a kept difference or an equal step. The second has no leader: whichever
 * member of a group changes passes its value or its movement on to the others. Both hear of
 * parameter changes through UpdateViewFromModel, their own writes possibly among them, and each
 * has its own means of coping with that.
 */
#include "jucekestovalib/src/actions/ParameterLinks.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

// ---- LinkedComponentParamDispatcher ----------------------------------------------------------

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& name,
                                                               IParameterControllerGenerator* generator,
                                                               const std::vector<std::uint32_t>& ids)
    : ISmartComponentListener(name), ActionBinding(generator, ids)
{
    RegisterSignal<void(int, float)>("lcpd_updateparam", &mUpdateParam);
    RegisterSlot<void(int, int)>("LinkedComponentParamDispatcherStatus",
                                 [this](int index, int status) { SetStatus(index, status); });
    RegisterSlot<void(int, float)>("lcpdParamChanged", [this](int id, float v) { OnLeaderChanged(id, v); });
}

float LinkedComponentParamDispatcher::ValueOf(std::int32_t paramId) const
{
    const IParameterController* c = ControllerOf(static_cast<std::uint32_t>(paramId));
    return c != nullptr ? c->GetValue() : 0.0f;
}

// Status 0 unlinks, 1 links and 3 makes the parameter the leader; other numbers do nothing. The
// leader should be set first, because a link stores its distance to mReference as it stands at
// that moment.
void LinkedComponentParamDispatcher::SetStatus(std::int32_t index, std::int32_t status)
{
    const std::int32_t id = GetParamIdFromIdx(index);
    if (id == -1)
        return;
    switch (status) {
    case 0: mLinks.erase(id); break;
    case 1:
        // An existing link keeps its stored difference, and the leader is never linked to itself.
        if (mLinks.count(id) == 0 && !(mHasLeader && id == mLeader))
            mLinks[id] = mReference - ValueOf(id);
        break;
    case 3:
        mLeader = id;
        mHasLeader = true;
        mReference = ValueOf(id);
        // A follower that becomes leader must leave the links, or it would be written to in answer
        // to its own change.
        mLinks.erase(id);
        break;
    default: break;
    }
}

void LinkedComponentParamDispatcher::OnLeaderChanged(std::int32_t paramId, float value)
{
    if (!mHasLeader || paramId != mLeader)
        return;
    const float old = mReference;
    // Updated before anything is written, because UpdateViewFromModel measures differences against
    // it, and also when there are no links, so that a later link starts from the leader's current
    // value.
    mReference = value;
    if (mLinks.empty())
        return;
    // A reference of -1 stands for no earlier value, so the first change gives no step.
    const float delta = old == -1.0f ? 0.0f : value - old;
    // A copy: the writes below come back through UpdateViewFromModel and change the differences.
    const std::map<std::int32_t, float> links = mLinks;
    for (const auto& [id, difference] : links) {
        const float current = ValueOf(id);
        // The absolute mode wins over the kept difference. Example: the reference goes from 0.5 to
        // 0.6 with a follower at 0.3, difference 0.2. Absolute gives 0.6, the kept difference 0.6
        // - 0.2 = 0.4, and the step 0.3 + 0.1 = 0.4.
        float next = mAbsoluteLink ? value : mKeepDiff ? mReference - difference : current + delta;
        next = std::clamp(next, 0.0f, 1.0f);
        if (next == current)
            continue;
        // In signal mode nothing is written here; whatever is connected to the signal has to apply
        // the value.
        if (mSignalMode)
            mUpdateParam(id, next);
        else if (IParameterController* c = ControllerOf(static_cast<std::uint32_t>(id)))
            c->SetValue(next, false);
    }
}

void LinkedComponentParamDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    const auto link = mLinks.find(paramId);
    if (link != mLinks.end())
        link->second = mReference - ValueOf(paramId);
}

std::unique_ptr<LinkedComponentParamDispatcher> LinkedComponentParamDispatcher::Create(XmlNode* node,
                                                                                       const std::string& name,
                                                                                       BuilderContext& context)
{
    const std::optional<std::string> prefix = ConstAttribute(node, "param_prefix", context);
    if (!prefix)
        KESTOVA_THROW("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix");
    const std::optional<std::string> countText = RawAttribute(node, "params_count");
    if (!countText)
        KESTOVA_THROW("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count");
    const std::int32_t count = LeadingInt(*countText);
    if (count < 1 || count > 4096)
        KESTOVA_THROW("[LINKED COMPONENT PARAM DISPATCHER] " + name + ": params_count " + std::to_string(count) +
                      " out of range 1 to 4096");
    const std::string suffix = ConstAttribute(node, "param_suffix", context).value_or("");
    std::vector<std::uint32_t> ids;
    // Numbering starts at 1: prefix "Vol", suffix "_A" and a count of 3 look up Vol1_A, Vol2_A and
    // Vol3_A, in that order. One unknown name refuses the whole element.
    for (std::int32_t j = 1; j <= count; ++j) {
        bool internal = false;
        const std::string paramName = *prefix + std::to_string(j) + suffix;
        const std::uint32_t id =
            context.mParamIdLookup ? context.mParamIdLookup(name, paramName, internal) : kNoParamId;
        if (id == kNoParamId)
            KESTOVA_THROW("Param id not found " + paramName);
        ids.push_back(id);
    }
    auto dispatcher = std::make_unique<LinkedComponentParamDispatcher>(name, context.mGenerator, ids);
    dispatcher->mSignalMode = RawAttribute(node, "update-mode").value_or("") == "signal";
    dispatcher->mAbsoluteLink = LeadingInt(RawAttribute(node, "absolute_link").value_or("0")) == 1;
    dispatcher->mKeepDiff = LeadingInt(RawAttribute(node, "keep_diff").value_or("0")) == 1;
    return dispatcher;
}

// ---- ViewLinkedGroup ---------------------------------------------------------------------------

ViewLinkedGroup::ViewLinkedGroup(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids)
    : ISmartComponentListener(name), ActionBinding(generator, ids), mGroups(ids.size(), 0)
{
    // Kept as a callable so that the keys are read at each change, not once at construction.
    mCurrentModifiers = [] { return juce::ModifierKeys::getCurrentModifiers(); };
    RegisterSlot<void(int, int)>("ChangeGroupValue", [this](int i, int g) { ChangeGroupValue(i, g); });
    // Lifting the suspension writes nothing; the members follow again from the next change on.
    RegisterSlot<void(int)>("SuspendLinks", [this](int v) { mSuspended = v > 0; });
}

// Group 0 means not linked. Joining a group does not align the value; that waits for the next
// change in the group. An index out of range is ignored.
void ViewLinkedGroup::ChangeGroupValue(std::int32_t index, std::int32_t group)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mGroups.size())
        mGroups[static_cast<std::size_t>(index)] = group;
}

// Switches to offset mode and records a starting value for each entry, in the same order as
// mGroups, since both are read with the same index.
void ViewLinkedGroup::TakeOffsetSnapshot()
{
    mMode = eOffset;
    mStored.clear();
    for (std::size_t i = 0; i < EntryCount(); ++i)
        mStored.push_back(EntryController(i)->GetValue());
}

void ViewLinkedGroup::UpdateViewFromModel(std::int32_t paramId)
{
    if (mUpdating)
        return;
    // The writes below can call back into this method. The flag stops such a call from spreading
    // the change again, and the guard object clears it on every return path.
    mUpdating = true;
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{mUpdating};
    const std::int32_t index = GetParamIdxFromId(paramId);
    if (index < 0 || static_cast<std::size_t>(index) >= mGroups.size())
        return;
    const auto changed = static_cast<std::size_t>(index);
    const std::int32_t group = mGroups[changed];
    const float value = EntryController(changed)->GetValue();
    float delta = 0.0f;
    // The stored value is brought up to date before the suspension check. A member moved while
    // links are suspended thus changes its offset, and the others do not jump when links resume.
    if (mMode == eOffset && changed < mStored.size() && value != mStored[changed]) {
        delta = value - mStored[changed];
        mStored[changed] = value;
    }
    const juce::ModifierKeys keys = mCurrentModifiers();
    const bool held = (mSuspendModifier == eAlt && keys.isAltDown()) ||
                      (mSuspendModifier == eCtrlCmd && keys.isCtrlDown()) ||
                      (mSuspendModifier == eShift && keys.isShiftDown());
    if (mSuspended || held || group == 0)
        return;
    for (std::size_t k = 0; k < mGroups.size(); ++k) {
        if (mGroups[k] != group)
            continue;
        IParameterController* c = EntryController(k);
        // The changed member is in this loop too; the comparison skips it, along with members that
        // already hold the value.
        if (mMode == eCopy) {
            if (c->GetValue() != value)
                c->SetValue(value, true);
        } else if (delta != 0.0f && k != changed && k < mStored.size()) {
            // The stored sum is not clamped, only the value written. A member at 0.9 moved by 0.3
            // stores 1.2 and shows 1.0; moving back by 0.3 returns it to 0.9, so the offset
            // survives the limit.
            mStored[k] += delta;
            c->SetValue(std::clamp(mStored[k], 0.0f, 1.0f), true);
        }
    }
}

std::unique_ptr<ViewLinkedGroup> ViewLinkedGroup::Create(XmlNode* node, const std::string& name,
                                                         BuilderContext& context)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    auto group = std::make_unique<ViewLinkedGroup>(name, context.mGenerator, ids);
    if (RawAttribute(node, "mode").value_or("") == "offset")
        group->TakeOffsetSnapshot();
    const std::string suspend = RawAttribute(node, "suspend-link").value_or("");
    // A missing or unknown word gives eNone, and then no key suspends the links.
    group->SetSuspendModifier(suspend == "alt"       ? eAlt
                              : suspend == "ctrlcmd" ? eCtrlCmd
                              : suspend == "shift"   ? eShift
                                                     : eNone);
    return group;
}

} // namespace Kestova::JuceKestovaLib::Actions
