/*
 * Keeps a list of parameters in step: when one of them changes, UpdateViewFromModel writes to the
 * others according to the mode. SetLinkActive switches the link on and off, by slot or through an
 * optional control parameter, and uses the affinity to choose how the values are first brought
 * together. Both share mUpdating, which stops the link's own writes from starting another round.
 * CreateVL builds the object from XML and makes its settings in a fixed order.
 */
#include "jucekestovalib/src/actions/ViewLinked.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

// Every entry starts selected and linked, and none is reset on unlinking. Selection can be changed
// later through the Parameter_NotifyIdx slot.
ViewLinked::ViewLinked(const std::string& name, IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& ids, SynchronousMode mode)
    : ISmartComponentListener(name), ActionBinding(generator, ids), mLinkedIds(ids), mMode(mode),
      mResetOnUnlink(ids.size(), false)
{
    for (std::size_t i = 0; i < EntryCount(); ++i)
        SetParamSelected(static_cast<std::int32_t>(i), 1);
    RegisterSignal<void(int)>("IsLinkedAlready", &mIsLinkedAlready);
    RegisterSlot<void(int)>("ToggleLinkedViewActive", [this](int v) { SetLinkActive(v); });
    RegisterSlot<void(int, int)>("Parameter_NotifyIdx", [this](int i, int v) { SetParamSelected(i, v); });
    // Other indices are ignored, so one signal can serve several links, each listening for its own
    // index. While the state is set, UpdateViewFromModel spreads nothing.
    RegisterSlot<void(int, int)>("CheckLink", [this](int index, int v) {
        if (mConditionEnabled && index == mConditionIndex)
            mConditionState = v != 0;
    });
}

// The control parameter remains an entry, so its changes still arrive and the other indices don't
// move, but it leaves mLinkedIds and is not written when values spread.
void ViewLinked::SetControlParam(std::uint32_t id)
{
    mControlParamId = id;
    mLinkedIds.erase(std::remove(mLinkedIds.begin(), mLinkedIds.end(), id), mLinkedIds.end());
}

bool ViewLinked::IsLinked(std::size_t entry) const
{
    const std::uint32_t id = GetEntries()[entry].mParamId;
    return std::find(mLinkedIds.begin(), mLinkedIds.end(), id) != mLinkedIds.end();
}

ViewLinked::SynchronousMode ViewLinked::GetSynchronousModeFromXml(const std::string& text)
{
    if (text == "notified")
        return eNotified;
    if (text == "increasing")
        return eIncreasing;
    if (text == "discrete-increasing")
        return eDiscreteIncreasing;
    KESTOVA_THROW("Unknown mode " + text + " for ViewLinked");
}

void ViewLinked::UpdateViewFromModel(std::int32_t paramId)
{
    if (mControlParamId >= 0) {
        if (mUpdating)
            return;
        // Handled ahead of the active test below, because the control parameter has to be able to
        // switch on a link that is off. A value above 0 activates, anything else deactivates.
        if (paramId == mControlParamId) {
            // Runs before SetLinkActive, so ahead of any parameter write that the switch causes.
            if (mOnControlChange)
                mOnControlChange();
            const IParameterController* control = ControllerOf(static_cast<std::uint32_t>(paramId));
            SetLinkActive(control != nullptr && control->GetValue() > 0.0f ? 1 : 0);
            return;
        }
    }
    if (!mActive || (mConditionEnabled && mConditionState) || mUpdating || mIsLoadingPreset())
        return;
    mUpdating = true;
    // Lowers the flag on every way out, including the early return below and an exception from a
    // write. A flag left up would block all later updates.
    struct Clear
    {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{mUpdating};
    const std::int32_t c = GetParamIdxFromId(paramId);
    CLog::LogMessage("gui", LOG_INFO, "Update view for param " + std::to_string(paramId) + ", (idx:" +
                                           std::to_string(c) + ") on component " + GetListenerName());
    // Changes of parameters outside the list, or of deselected entries, are not spread.
    if (c < 0 || static_cast<std::size_t>(c) >= EntryCount() || !GetEntries()[static_cast<std::size_t>(c)].mSelected)
        return;
    const IParameterController* changed = EntryController(static_cast<std::size_t>(c));
    // The changed values are read once, before the loop, so all entries are compared with the same
    // source.
    const float h = changed->GetValue();
    const std::int32_t m = changed->GetDiscreteValue();
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        if (!IsLinked(i))
            continue;
        IParameterController* p = EntryController(i);
        const auto idx = static_cast<std::int32_t>(i);
        switch (mMode) {
        case eNotified:
            if (idx != c && GetEntries()[i].mSelected && p->GetValue() != h)
                p->SetValue(h, true);
            break;
        case eIncreasing:
            // Keeps values ascending along the list by moving only the entries that break the
            // order. From 0.2, 0.5, 0.7, raising the first to 0.6 lifts the second to 0.6 and
            // leaves the third; lowering the third to 0.3 pulls the second down to 0.3 and leaves
            // the first.
            if ((idx > c && p->GetValue() < h) || (idx < c && p->GetValue() > h))
                p->SetValue(h, true);
            break;
        case eDiscreteIncreasing: {
            const std::int32_t n = p->GetNbValues();
            // The comparison uses step numbers, but SetValue takes a float, so the source's step
            // is divided by the number of values of the entry written: step 3 of 4 gives 0.75. The
            // clamp matters when that entry has fewer values than the source.
            const float u = n > 0 ? std::clamp(static_cast<float>(m) / static_cast<float>(n), 0.0f, 1.0f) : 0.0f;
            const std::int32_t d = p->GetDiscreteValue();
            if ((idx > c && d < m) || (idx < c && d > m))
                p->SetValue(u, true);
            break;
        }
        }
    }
}

// On unlinking, flagged entries go back to their defaults; on linking, the affinity decides which
// value spreads first. An unlink runs on into the affinity part too, where the UpdateViewFromModel
// calls return at once because mActive is already false.
void ViewLinked::SetLinkActive(std::int32_t v)
{
    const bool was = mActive;
    mActive = v > 0;
    if (was) {
        if (v != 0)
            return;
        for (std::size_t i = 0; i < EntryCount() && i < mResetOnUnlink.size(); ++i) {
            if (mResetOnUnlink[i] && static_cast<std::int64_t>(GetEntries()[i].mParamId) != mControlParamId) {
                IParameterController* p = EntryController(i);
                p->SetValue(p->GetDefaultValue(), false);
            }
        }
    } else if (v == 0) {
        return;
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < EntryCount(); ++i)
        if (IsLinked(i))
            order.push_back(i);
    switch (mAffinity) {
    case eMin:
    case eMax:
        // Sorted before anything is written. In eNotified mode with 0.2, 0.5 and 0.8, eMin spreads
        // 0.2 first and the later entries then find equal values; eMax spreads 0.8. A deselected
        // entry is passed over, so the next selected one leads.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const float va = EntryController(a)->GetValue();
            const float vb = EntryController(b)->GetValue();
            return mAffinity == eMin ? va < vb : va > vb;
        });
        for (const std::size_t i : order)
            UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[i].mParamId));
        break;
    case eReset: {
        // Each parameter takes its own default: the writes' notifications must not spread one
        // default over the others.
        const bool updating = mUpdating;
        mUpdating = true;
        for (const std::size_t i : order) {
            IParameterController* p = EntryController(i);
            p->SetValue(p->GetDefaultValue(), true);
        }
        // The previous state is put back instead of false, so a call that arrives during a running
        // update doesn't end that update's guard.
        mUpdating = updating;
        break;
    }
    case eNone:
        // Without sorting, the first selected entry in list order sets the value for the others in
        // eNotified mode.
        for (const std::size_t i : order)
            UpdateViewFromModel(static_cast<std::int32_t>(GetEntries()[i].mParamId));
        break;
    }
    if (mConditionEnabled)
        mIsLinkedAlready(mConditionIndex);
}

std::unique_ptr<ViewLinked> ViewLinked::CreateVL(XmlNode* node, const std::string& name, BuilderContext& context,
                                                 WrapperLib::IPresetManager* presets, bool controlled)
{
    const ParametersAttributes record = GetParametersAttributes(node, name, context, "param");
    std::vector<std::uint32_t> ids = record.mIds;
    const bool hasMain = node->first_attribute("param") != nullptr && record.mId != kNoParamId;
    if (controlled) {
        // The control parameter comes from "param" and must differ from the first listed id.
        if (!hasMain || (!ids.empty() && ids.front() == record.mId))
            throw std::runtime_error("ViewLinkedControlled requires a paramId");
        // Appended last, so the indices used in "rst-on-unlink" still match the listed parameters.
        ids.push_back(record.mId);
    } else if (ids.empty() && hasMain) {
        ids.push_back(record.mId);
    }
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    const SynchronousMode mode = GetSynchronousModeFromXml(RawAttribute(node, "mode").value_or("notified"));
    bool startUnlinked = false;
    if (const XmlAttribute* flag = node->first_attribute("start-as-unlinked"))
        startUnlinked = xml_tools::GetBoolAttribute(flag, name);
    auto link = std::make_unique<ViewLinked>(name, context.mGenerator, ids, mode);
    if (controlled)
        link->SetControlParam(record.mId);
    if (presets != nullptr) {
        // Both callbacks keep the raw pointer, so the preset manager must outlive the link.
        link->mIsLoadingPreset = [presets] { return presets->IsPresetLoading(); };
        link->mOnControlChange = [presets] {
            if (IUndoSystem* undo = presets->GetUndoSystem())
                undo->SetLastChangeFlag(0);
        };
    }
    // Comes after the control parameter and the preset callbacks are set, as switching the link
    // may write parameters. Affinity, resets and condition are read further down and take effect
    // at later switches.
    link->SetLinkActive(startUnlinked ? 0 : 1);
    if (const std::optional<std::string> affinity = RawAttribute(node, "link-affinity")) {
        if (*affinity == "min")
            link->SetAffinity(eMin);
        else if (*affinity == "max")
            link->SetAffinity(eMax);
        else if (*affinity == "reset")
            link->SetAffinity(eReset);
        else
            KESTOVA_THROW("Unknown affinity " + *affinity + " for ViewLinked");
    }
    if (mode == eDiscreteIncreasing) {
        // UpdateViewFromModel divides by this count in the discrete mode, so an entry without
        // steps is refused here.
        for (std::size_t i = 0; i < link->EntryCount(); ++i)
            if (link->EntryController(i)->GetNbValues() <= 0)
                KESTOVA_THROW("Trying to use the discrete inscreasing mode with non discrete parameters");
    }
    if (const std::optional<std::string> resets = RawAttribute(node, "rst-on-unlink")) {
        std::size_t start = 0;
        // "0;2" marks entries 0 and 2. The test uses <= so that the piece after a trailing
        // semicolon is read as well.
        while (start <= resets->size()) {
            const std::size_t end = resets->find(';', start);
            const std::string piece = resets->substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::int32_t index = LeadingInt(piece);
            if (index < 0 || static_cast<std::size_t>(index) >= ids.size())
                KESTOVA_THROW("[ViewLinked] Resettable idx bigger than param list size.");
            link->SetResetOnUnlink(static_cast<std::size_t>(index));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    if (const std::optional<std::string> condition = RawAttribute(node, "ignore-updates-condition")) {
        const std::optional<std::string> index = RawAttribute(node, "idx");
        if (!index)
            KESTOVA_THROW("[ViewLinked] " + name + " have ignore-updates-condition attribute set to 1 but no idx is set. ");
        // Only a leading value of 1 enables the condition, but "idx" is required whenever the
        // attribute is present.
        link->SetIgnoreCondition(LeadingInt(*condition) == 1, LeadingInt(*index));
    }
    return link;
}

} // namespace Kestova::JuceKestovaLib::Actions
