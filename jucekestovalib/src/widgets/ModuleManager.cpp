/*
 * Shows child components side by side, picking for each slot the child whose index the slot's
 * parameter holds. UpdateAfterChildrenLoading has to run first, because it collects the children
 * that the indices refer to. From then on a parameter change goes through UpdateViewFromModel,
 * which frees another slot holding the same module, hides the module just left and places the
 * selected ones. Slot values are read from the controllers, while mCurrent remembers the last
 * accepted value of each slot, so that the module to hide is known.
 */
#include "jucekestovalib/src/widgets/ModuleManager.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// The initialisers run before the size check in the body, so the fraction has its own guard
// against dividing by zero for an empty list. Each slot starts as empty in mCurrent, so the first
// update has no previous module to hide.
ModuleManager::ModuleManager(const std::string& name, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& slotIds, std::int32_t emptyIndex)
    : SmartComponent(name), IViewControlled(generator, this, slotIds), mEmptyIndex(emptyIndex),
      mSlotFraction(slotIds.empty() ? 1.0f : 1.0f / static_cast<float>(slotIds.size())), mSlotIds(slotIds),
      mCurrent(slotIds.size(), emptyIndex)
{
    if (slotIds.size() < 2)
        throw CException("Module Manager - This component must contain at least two modules",
                         "jucekestovalib/src/widgets/ModuleManager", __LINE__);
    RegisterSignal<void(int, int)>("ModuleChanged", &mModuleChanged);
}

ModuleManager::~ModuleManager()
{
    mModuleChanged.disconnect_all_slots();
}

std::unique_ptr<ModuleManager> ModuleManager::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    std::int32_t empty = 0;
    // Text that is not a number gives 0 through atoi, the same as a missing attribute.
    if (const XmlAttribute* a = element->first_attribute("empty-index"))
        empty = std::atoi(std::string(a->value(), a->value_size()).c_str());
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    // The single id counts only when "param" is really written. The order of this list is the
    // left-to-right order of the slots.
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId)
        ids.push_back(parameters.mId);
    for (const std::uint32_t id : parameters.mIds)
        if (id != kNoParamId)
            ids.push_back(id);
    if (ids.size() < 2)
        throw CException("Module Manager - This component must contain at least two modules",
                         "jucekestovalib/src/widgets/ModuleManager", __LINE__);
    return std::make_unique<ModuleManager>(name, context.mGenerator, ids, empty);
}

// Reads the live parameter, not mCurrent, so it can already differ from the last value accepted. A
// slot without a controller reads as empty. The slot must be below the slot count.
std::int32_t ModuleManager::SlotValue(std::size_t slot)
{
    for (ViewControlledEntry& entry : GetEntries())
        if (entry.mParamId == mSlotIds[slot] && entry.mController != nullptr)
            return entry.mController->GetDiscreteValue();
    return mEmptyIndex;
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    mModules.clear();
    for (const ChildEntry& child : GetChildEntries()) {
        child.mChild->setAlwaysOnTop(true);
        mModules.push_back(child.mChild.get());
    }
    mSlotFraction = 1.0f / static_cast<float>(mSlotIds.size());
    // Needs mModules filled: with no modules, any index but the empty one would be refused as
    // incorrect.
    for (const std::uint32_t id : mSlotIds)
        UpdateViewFromModel(static_cast<std::int32_t>(id));
    // UpdateViewFromModel hides only a module that a slot has just left, so modules that no slot
    // has selected yet are hidden here.
    for (std::size_t i = 0; i < mModules.size(); ++i) {
        bool selected = false;
        for (std::size_t k = 0; k < mSlotIds.size(); ++k)
            selected = selected || SlotValue(k) == static_cast<std::int32_t>(i);
        if (!selected) {
            mModules[i]->setVisible(false);
            mModuleChanged(static_cast<int>(i), 0);
        }
    }
}

// Repeats the state of each module, shown or not, so that a slot connected since the children were
// loaded receives it too.
void ModuleManager::InitAfterAllGUILoaded()
{
    for (std::size_t i = 0; i < mModules.size(); ++i) {
        bool selected = false;
        for (std::size_t k = 0; k < mSlotIds.size(); ++k)
            selected = selected || SlotValue(k) == static_cast<std::int32_t>(i);
        mModuleChanged(static_cast<int>(i), selected ? 1 : 0);
    }
}

#define UPDATE_VIEW_LOCATION                                                                        \
    LogForms::Location { LogForms::SourceFileName(__FILE__), __LINE__,                              \
                         "Kestova::JuceKestovaLib::ModuleManager::UpdateViewFromModel" }

void ModuleManager::UpdateViewFromModel(std::int32_t paramId)
{
    const auto at = std::find(mSlotIds.begin(), mSlotIds.end(), static_cast<std::uint32_t>(paramId));
    if (at == mSlotIds.end()) {
        ++mIncorrect;
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, UPDATE_VIEW_LOCATION, "Module Manager - Incorrect index value");
        return;
    }
    const auto k = static_cast<std::size_t>(at - mSlotIds.begin());
    const std::int32_t m = SlotValue(k);
    // Refused before mCurrent is touched, so the slot keeps its last accepted index.
    if (m != mEmptyIndex && !IsModule(m)) {
        ++mIncorrect;
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, UPDATE_VIEW_LOCATION, "Module Manager - Incorrect index value (",
                          std::to_string(m), ") in ", getName().toStdString());
        return;
    }
    const std::int32_t old = mCurrent[k];
    mCurrent[k] = m;
    // A module can sit in one place only, so the latest choice wins. If slots 0 and 1 hold modules
    // 2 and 1 and slot 0 changes to 1, slot 1 is set to the empty index, module 2 is hidden and
    // module 1 moves to slot 0.
    if (m != mEmptyIndex && m != old) {
        const std::size_t count = mModules.size();
        // The parameter takes a fraction of its range, here one step per module: empty index 4
        // with five modules gives 4 / 4 = 1.0. A single module would divide by zero, hence the 0.
        const float empty = count > 1 ? static_cast<float>(mEmptyIndex) / static_cast<float>(count - 1) : 0.0f;
        for (std::size_t j = 0; j < mSlotIds.size(); ++j)
            if (j != k && SlotValue(j) == m) {
                SetValueForParam(static_cast<std::int32_t>(mSlotIds[j]), empty, false);
                mCurrent[j] = mEmptyIndex;
            }
    }
    // Hiding comes before the placing loop, which shows the module again if another slot still
    // selects it.
    if (old != mEmptyIndex && old != m && IsModule(old)) {
        mModules[static_cast<std::size_t>(old)]->setVisible(false);
        mModuleChanged(static_cast<int>(old), 0);
    }
    for (std::size_t j = 0; j < mSlotIds.size(); ++j) {
        const std::int32_t idx = SlotValue(j);
        if (!IsModule(idx))
            continue;
        SmartComponent* module = mModules[static_cast<std::size_t>(idx)];
        // Only x depends on the slot: with four slots and a width of 800, slot 3 starts at 800 *
        // 0.25 * 3 = 600.
        const int x = static_cast<int>(std::trunc(static_cast<float>(getWidth()) * mSlotFraction * static_cast<float>(j)));
        module->setBounds(x, module->getY(), module->getWidth(), module->getHeight());
        SetChildRelativeBounds(module, x, module->getY(), module->getWidth(), module->getHeight());
        module->setVisible(true);
        mModuleChanged(idx, 1);
    }
    repaint();
}

#undef UPDATE_VIEW_LOCATION

} // namespace Kestova::JuceKestovaLib
