/*
 * Assigns effects to slots, keeps each effect in one slot by swapping, and shows the matching
 * panels. Create collects the parameter ids and names, the constructor splits them into slot
 * selectors and load notifications, and UpdateAfterChildrenLoading sorts the child panels by slot.
 * Until that last step has run, UpdateViewFromModel ignores every notification. Afterwards a
 * selector change goes through the swap, and the end of a load goes through EndOfLoad; both finish
 * in ShowSelectedPanels. mStored holds the last known value of each selector, which is what a swap
 * hands to the other slot.
 */
#include "jucekestovalib/src/widgets/Stomps.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kStompsWhere = "jucekestovalib/src/widgets/Stomps";

// `line` is only what the exception reports as its position; the callers pass it in.
std::int32_t StompIntegerAttribute(const XmlNode* element, const char* name, int line)
{
    const XmlAttribute* a = element->first_attribute(name);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kStompsWhere, line);
    // The copy supplies the terminating zero that atoi needs, as the attribute's value comes with
    // a separate size. Text without a leading number gives 0.
    return std::atoi(std::string(a->value(), a->value_size()).c_str());
}

} // namespace

std::unique_ptr<StompCable> StompCable::Create(XmlNode* element, const std::string& name)
{
    const std::int32_t from = StompIntegerAttribute(element, "from-slot", 52);
    const std::int32_t to = StompIntegerAttribute(element, "to-slot", 56);
    return std::make_unique<StompCable>(name, from, to);
}

std::unique_ptr<Stomps> Stomps::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;
    // A single "param" goes first with an empty name, so it can be a slot selector but never a
    // load notification.
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId) {
        ids.push_back(parameters.mId);
        names.emplace_back();
    }
    for (std::size_t i = 0; i < parameters.mIds.size(); ++i) {
        ids.push_back(parameters.mIds[i]);
        // Missing titles become empty names, which keeps ids and names the same length.
        names.push_back(i < parameters.mTitles.size() ? parameters.mTitles[i] : std::string());
    }
    const std::int32_t slots = StompIntegerAttribute(element, "nb-effects", 269);
    auto stomps = std::make_unique<Stomps>(name, context.mGenerator, ids, names, slots);
    // Optional: without the attribute the empty index stays -1.
    if (const XmlAttribute* a = element->first_attribute("empty-index"))
        stomps->SetEmptyIndex(std::atoi(std::string(a->value(), a->value_size()).c_str()));
    return stomps;
}

Stomps::Stomps(const std::string& name, IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
               const std::vector<std::string>& names, std::int32_t slotCount)
    : SmartComponent(name), IViewControlled(generator, this, ids)
{
    // Checked before the casts below, where a negative count would turn into a huge size.
    if (slotCount < 0 || slotCount > kMaxSlots)
        throw CException("Stomps - nb-effects must be between 0 and " + std::to_string(kMaxSlots) + ": "
                             + std::to_string(slotCount),
                         kStompsWhere, __LINE__);
    if (ids.size() < static_cast<std::size_t>(slotCount))
        throw CException("Stomps - the binding lists " + std::to_string(ids.size()) + " parameters for "
                             + std::to_string(slotCount) + " slots",
                         kStompsWhere, __LINE__);
    mPanels.assign(static_cast<std::size_t>(slotCount), {});
    // Position gives the slot: with 4 slots and 6 ids, the first four are selectors and the other
    // two can be the load notifications, found by name below.
    mSlotIds.assign(ids.begin(), ids.begin() + slotCount);
    for (std::size_t i = 0; i < ids.size() && i < names.size(); ++i) {
        if (names[i] == "Stop Loading Stomps")
            mStopLoadingId = static_cast<std::int32_t>(ids[i]);
        else if (names[i] == "Start Loading Stomps")
            mStartLoadingId = static_cast<std::int32_t>(ids[i]);
    }
}

Stomps::~Stomps() = default;

// The pointer stays owned by the entry. Null means that the id is not bound or has no controller,
// and callers must check for it.
IParameterController* Stomps::ControllerOf(std::uint32_t paramId)
{
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mParamId == paramId && entry.mController != nullptr)
            return entry.mController.get();
    return nullptr;
}

std::int32_t Stomps::ValueIndex(std::uint32_t paramId)
{
    IParameterController* controller = ControllerOf(paramId);
    return controller != nullptr ? controller->GetDiscreteValue() : -1;
}

// Reads the controllers' present values, not mStored, so a slot filled a moment ago already
// counts.
bool Stomps::IsHeld(std::int32_t index)
{
    return std::any_of(mSlotIds.begin(), mSlotIds.end(), [&](std::uint32_t id) { return ValueIndex(id) == index; });
}

// A panel's slot is the last character of its name, and its effect index is its place among that
// slot's panels. If "EffectDelay2" is the third panel ending in 2, it becomes mPanels[1][2] and
// shows when slot 2 selects value 2. The order of the children in the XML therefore has to follow
// the selector's values.
void Stomps::UpdateAfterChildrenLoading()
{
    const std::size_t slots = mSlotIds.size();
    for (const ChildEntry& child : GetChildEntries()) {
        const std::string& name = child.mName;
        if (name.rfind("Effect", 0) != 0)
            continue;
        std::int32_t d = 0;
        try {
            d = std::stoi(name.substr(name.size() - 1));
        } catch (const std::exception&) {
            throw CException("invalid stoi argument: the panel \"" + name + "\" does not end with its slot number",
                             kStompsWhere, __LINE__);
        }
        // A digit of 0 or beyond the slot count leaves the child out of the slots, with its
        // visibility untouched.
        if (d < 1 || static_cast<std::size_t>(d) > slots)
            continue;
        mPanels[static_cast<std::size_t>(d - 1)].push_back(child.mChild.get());
        child.mChild->setVisible(false);
        child.mChild->setAlwaysOnTop(true);
    }
    // Gives the first swap a previous value to hand over.
    for (const std::uint32_t id : mSlotIds)
        if (IParameterController* controller = ControllerOf(id))
            mStored[id] = controller->GetValue();
    mLoaded = true;
    // The panels the selectors hold now, without waiting for a layout.
    ShowSelectedPanels();
}

void Stomps::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // -1 takes the refresh path, which shows panels but swaps nothing.
    if (!mSlotIds.empty())
        UpdateViewFromModel(-1);
}

void Stomps::ShowSelectedPanels()
{
    for (const auto& panels : mPanels)
        for (SmartComponent* panel : panels)
            panel->setVisible(false);
    for (std::size_t i = 0; i < mSlotIds.size(); ++i) {
        const std::int32_t v = ValueIndex(mSlotIds[i]);
        // A value beyond the slot's panels shows nothing there.
        if (v >= 0 && static_cast<std::size_t>(v) < mPanels[i].size())
            mPanels[i][static_cast<std::size_t>(v)]->setVisible(true);
    }
}

void Stomps::UpdateViewFromModel(std::int32_t paramId)
{
    if (!mLoaded)
        return;
    // A binding without one of the two names keeps -1 there: the refresh (-1) is no notification.
    if (paramId >= 0 && paramId == mStartLoadingId) {
        // No return here: the id normally matches no selector, so the code below just refreshes
        // the panels.
        mLoading = true;
    } else if (paramId >= 0 && paramId == mStopLoadingId) {
        mLoading = false;
        EndOfLoad();
        return;
    }
    const auto at = std::find(mSlotIds.begin(), mSlotIds.end(), static_cast<std::uint32_t>(paramId));
    // The sign is tested as well because -1 cast to unsigned is a large number that could equal a
    // real id.
    if (paramId < 0 || at == mSlotIds.end()) {
        ShowSelectedPanels();
        return;
    }
    const auto slot = static_cast<std::size_t>(at - mSlotIds.begin());
    const std::uint32_t id = *at;
    IParameterController* controller = ControllerOf(id);
    if (controller == nullptr)
        return;
    const std::int32_t v = controller->GetDiscreteValue();
    // The chosen effect's panel switches its own button on (a load leaves the buttons as stored).
    if (!mLoading && v >= 0 && static_cast<std::size_t>(v) < mPanels[slot].size()) {
        SmartComponent* panel = mPanels[slot][static_cast<std::size_t>(v)];
        if (auto* button = dynamic_cast<Button*>(panel->GetChild(panel->GetLastAddedChild(), false)))
            button->SetToggleState(true);
    }
    const float now = controller->GetValue();
    // Say slot A goes from effect 1 to effect 3 while B holds 3: `before` is A's stored value for
    // effect 1, and B receives it. The empty index is exempt, since several slots may be empty at
    // once.
    if (v != mEmptyIndex) {
        // The slot that held this effect takes the one this slot had.
        const float before = mStored.count(id) != 0 ? mStored[id] : now;
        for (auto& [q, stored] : mStored) {
            if (q == id || ValueIndex(q) != v)
                continue;
            // Stored before the parameter is set, so that mStored is already right if setting it
            // notifies this view again.
            stored = before;
            SetValueForParam(static_cast<std::int32_t>(q), before, false);
        }
    }
    // Comes after the loop, which needs the slot's old value.
    mStored[id] = now;
    ShowSelectedPanels();
}

void Stomps::ResetEffectWidgets(std::int32_t index)
{
    // An effect's parameters are shared by every slot: slot 0's panel for it reaches them all.
    if (mPanels.empty() || index < 0 || static_cast<std::size_t>(index) >= mPanels[0].size())
        return;
    // Only direct children of the panel that are bound to parameters are reset; the cast passes
    // over the rest.
    for (const ChildEntry& child : mPanels[0][static_cast<std::size_t>(index)]->GetChildEntries())
        if (auto* bound = dynamic_cast<IViewControlled*>(child.mChild.get()))
            bound->ResetToDefault(true);
}

// Fills the empty slots first, then resets what is left over. With three slots holding 2, 0 and 3,
// five values and empty index 0, the second slot gets effect 1, the lowest free one, and effect 4
// is reset. A slot stays empty when no effect is free.
void Stomps::EndOfLoad()
{
    for (const std::uint32_t id : mSlotIds) {
        IParameterController* controller = ControllerOf(id);
        if (controller == nullptr || controller->GetDiscreteValue() != mEmptyIndex)
            continue;
        const std::int32_t c = controller->GetNbValues();
        for (std::int32_t j = 0; j < c; ++j) {
            if (j == mEmptyIndex || IsHeld(j))
                continue;
            // Turns the index into the normalised value: index 1 of 5 gives 0.25. A selector with
            // a single value gives 0 instead of dividing by zero.
            const float value = c > 1 ? static_cast<float>(j) / static_cast<float>(c - 1) : 0.0f;
            mStored[id] = value;
            SetValueForParam(static_cast<std::int32_t>(id), value, false);
            ResetEffectWidgets(j);
            break;
        }
    }
    // Runs after the filling, so effects just placed count as held. Slot 0's selector supplies the
    // number of effects for all slots.
    if (!mSlotIds.empty())
        if (IParameterController* first = ControllerOf(mSlotIds[0]))
            for (std::int32_t j = 0; j < first->GetNbValues(); ++j)
                if (j != mEmptyIndex && !IsHeld(j))
                    ResetEffectWidgets(j);
    ShowSelectedPanels();
}

} // namespace Kestova::JuceKestovaLib
