/*
 * Draws and edits the patch cables between input and output jacks, with the input parameters as
 * the only record of what is connected. A gesture writes a parameter through WriteConnection, and
 * UpdateCable redraws a rope from the value it reads back, so edits, presets and automation end in
 * the same drawing code. Construction fixes the parameter ids; the jack and rope tables are filled
 * once the children are loaded, and methods that can run earlier must cope with empty tables. A
 * drag goes from the first drag event to the release, sharing the drag state, the remembered
 * output and one undo group. A timer feeds Tick, which moves the ropes.
 */
#include "jucekestovalib/src/widgets/CableManager.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCableManagerSource = "jucekestovalib/src/widgets/CableManager";

std::string CableManagerTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Looks at the element only, never at a style. The line argument ends up in the exception, and
// text that is not a number reads as 0 without an error.
std::int32_t RequiredInteger(const XmlNode* element, const char* name, int line)
{
    const XmlAttribute* a = element->first_attribute(name);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", kCableManagerSource, line);
    return std::atoi(CableManagerTextOf(a).c_str());
}

} // namespace

CablePhysics CableManager::ReadPhysics(const XmlNode* element)
{
    // Starts from the struct's own defaults, so an attribute left out keeps its default.
    CablePhysics physics;
    // Each row pairs an attribute name with the address of its field in the local physics object,
    // so the loop below writes straight into the result.
    const struct
    {
        const char* name;
        double* field;
    } numbers[] = {{"gravity", &physics.gravity},           {"spring_damping", &physics.springDamping},
                   {"air_damping", &physics.airDamping},     {"spring_strength", &physics.springStrength},
                   {"delta_time", &physics.deltaTime},       {"mass", &physics.mass},
                   {"finger_size", &physics.fingerSize},     {"finger_strength", &physics.fingerStrength},
                   {"cable_tension", &physics.cableTension}};
    for (const auto& n : numbers)
        if (const XmlAttribute* a = element->first_attribute(n.name))
            *n.field = static_cast<double>(std::stof(CableManagerTextOf(a))); // "invalid stof argument" and the range error
    if (const XmlAttribute* a = element->first_attribute("finger_active"))
        physics.fingerActive = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element));
    return physics;
}

std::unique_ptr<CableManager> CableManager::Create(XmlNode* element, const std::string& name, BuilderContext& context,
                                                   IUndoSystem* undo)
{
    GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids;
    std::vector<std::string> titles;
    // The main attribute, when written, comes first; the record repeats the list's first id there otherwise.
    if (element->first_attribute("param") != nullptr && parameters.mId != kNoParamId) {
        ids.push_back(parameters.mId);
        titles.push_back(parameters.mName);
    }
    // Ids and titles stay the same length: an id without a title gets an empty one. The
    // constructor relies on this when it checks the last title against the last id.
    for (std::size_t i = 0; i < parameters.mIds.size(); ++i) {
        ids.push_back(parameters.mIds[i]);
        titles.push_back(i < parameters.mTitles.size() ? parameters.mTitles[i] : std::string());
    }
    // These three are required, and each throws when absent, before the manager is built.
    const std::int32_t inputs = RequiredInteger(element, "nb-inputs", 623);
    const std::int32_t outputs = RequiredInteger(element, "nb-outputs", 627);
    const std::int32_t none = RequiredInteger(element, "none-index", 631);
    const CablePhysics physics = ReadPhysics(element);
    auto manager = std::make_unique<CableManager>(name, context.mGenerator, ids, titles, inputs, outputs, none, physics, undo);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    for (const char* kind : {"input-submenu", "output-submenu"}) {
        for (const XmlNode* child = element->first_node(kind); child != nullptr; child = child->next_sibling(kind)) {
            const XmlAttribute* title = FindAttribute("title", child, style);
            const XmlAttribute* order = FindAttribute("display-order", child, style);
            // A submenu needs both its title and its order; one that lacks either is passed over
            // without an error.
            if (title == nullptr || order == nullptr)
                continue;
            if (std::string(kind) == "input-submenu")
                manager->AddInputSubMenu(CableManagerTextOf(title), CableManagerTextOf(order));
            else
                manager->AddOutputSubMenu(CableManagerTextOf(title), CableManagerTextOf(order));
        }
    }
    return manager;
}

// The view base receives all ids, including a trailing preset-loading one, so ControllerOf can
// find that controller as well. The remembered output starts as "none", so it is valid before the
// first drag.
CableManager::CableManager(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles,
                           std::int32_t inputs, std::int32_t outputs, std::int32_t noneIndex,
                           const CablePhysics& physics, IUndoSystem* undo)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), IViewControlled(generator, this, ids),
      mInputCount(inputs), mOutputCount(outputs), mNoneIndex(noneIndex), mRememberedOutput(noneIndex),
      mPhysics(physics), mUndo(undo)
{
    // With inputs = 4, four ids are the inputs themselves. Five ids are accepted only if the last
    // is titled PresetLoading; it is then split off. Any other number throws, so mInputIds has
    // exactly one id per input from here on.
    if (inputs >= 0 && ids.size() == static_cast<std::size_t>(inputs)) {
        mInputIds = ids;
    } else if (inputs >= 0 && ids.size() == static_cast<std::size_t>(inputs) + 1) {
        if (titles.empty() || titles.back() != "PresetLoading")
            throw CException("Cable Manager - If you define an additional parameter, it must be at the end, be "
                             "PresetLoading param and have the title PresetLoading",
                             kCableManagerSource, 72);
        mPresetLoadingId = ids.back();
        mInputIds.assign(ids.begin(), ids.end() - 1);
    } else {
        throw CException("Cable Manager - The number of cable inputs does not match the number of parameters",
                         kCableManagerSource, 76);
    }
    // Connections are stored as item indices, so each input parameter has to be discrete. The
    // preset-loading parameter is not checked, as it is only compared with a threshold.
    for (const std::uint32_t id : mInputIds)
        CheckParamIsDiscrete(static_cast<std::int32_t>(id));
    mDragCable = std::make_unique<CableRope>("Current Cable", 0, 0, 0, 0, &mPhysics);
    // Added without being shown; the rope becomes visible when a drag begins.
    addChildComponent(mDragCable->GetView());
    mDragCable->SetButtonDown(true);
    // The manager ignores clicks on its own empty area but lets its children receive them, so the
    // jacks can start drags.
    setInterceptsMouseClicks(false, true);
    RegisterSlot<void(int, int)>("SetInputMenuItemEnabled", [this](int i, int e) { SetInputMenuItemEnabled(i, e); });
    RegisterSlot<void(int, int)>("SetInputSubMenuEnabled", [this](int i, int e) { SetInputSubMenuEnabled(i, e); });
    RegisterSlot<void(int, int)>("SetOutputMenuItemEnabled", [this](int i, int e) { SetOutputMenuItemEnabled(i, e); });
    RegisterSlot<void(int, int)>("SetOutputSubMenuEnabled", [this](int i, int e) { SetOutputSubMenuEnabled(i, e); });
}

// The timer and the slot connections stop first, so neither can call into a manager that is being
// taken apart. Jacks still in the tables then drop this listener, and an undo group left open by
// an unfinished drag is ended so that it does not outlive the manager.
CableManager::~CableManager()
{
    stopTimer();
    ExpireSlotConnections();
    for (CableInput* jack : mInputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
    for (CableOutput* jack : mOutputs)
        if (jack != nullptr)
            jack->RemoveListener(this);
    if (mUndoGroup && mUndo != nullptr)
        mUndo->EndTransaction(false);
}

// ---- Parameters ----------------------------------------------------------------------------------

IParameterController* CableManager::ControllerOf(std::int32_t paramId)
{
    // Ids use all 32 bits, so the unsigned id is cast to match the signed one callers pass.
    // Entries without a controller are skipped, and callers must handle a null result.
    for (ViewControlledEntry& entry : GetEntries())
        if (static_cast<std::int32_t>(entry.mParamId) == paramId && entry.mController != nullptr)
            return entry.mController.get();
    return nullptr;
}

std::int32_t CableManager::ItemCount(std::int32_t paramId)
{
    IParameterController* c = ControllerOf(paramId);
    return c != nullptr ? c->GetNbValues() : 0;
}

// Yields the item index input k is set to. An index out of range or a missing controller reads as
// "none", so such an input simply counts as unplugged.
std::int32_t CableManager::GetValueIndex(std::size_t k)
{
    if (k >= mInputIds.size())
        return mNoneIndex;
    IParameterController* c = ControllerOf(static_cast<std::int32_t>(mInputIds[k]));
    return c != nullptr ? c->GetDiscreteValue() : mNoneIndex;
}

void CableManager::WriteConnection(std::size_t k, std::int32_t value)
{
    if (k >= mInputIds.size())
        return;
    const auto id = static_cast<std::int32_t>(mInputIds[k]);
    const std::int32_t count = ItemCount(id);
    // Maps an item index to the 0..1 range: with 5 items, value 2 becomes 2/4 = 0.5. A parameter
    // with a single item would divide by zero, so it is given 0.
    const float normalised = count - 1 == 0 ? 0.0f : static_cast<float>(value) / static_cast<float>(count - 1);
    IParameterController* c = ControllerOf(id);
    // The write is enclosed in its own gesture, so each connection change is one complete edit.
    // Both calls test the same pointer, which keeps begin and end paired.
    if (c != nullptr)
        c->BeginGesture();
    SetValueForParam(id, normalised, true);
    if (c != nullptr)
        c->EndGesture();
}

// The first input's item texts serve as the output list for all inputs. Position in this list is
// the value a connection writes, so the other input parameters must list their items in the same
// order.
std::vector<std::string> CableManager::OutputNames()
{
    if (mInputIds.empty())
        return {};
    IParameterController* c = ControllerOf(static_cast<std::int32_t>(mInputIds.front()));
    return c != nullptr ? c->GetTextArray() : std::vector<std::string>{};
}

std::string CableManager::InputName(std::size_t k)
{
    IParameterController* c = k < mInputIds.size() ? ControllerOf(static_cast<std::int32_t>(mInputIds[k])) : nullptr;
    return c != nullptr ? c->GetDisplayName() : std::string();
}

bool CableManager::PresetLoading()
{
    // Without the optional parameter no preset load is ever reported.
    if (!mPresetLoadingId)
        return false;
    IParameterController* c = ControllerOf(static_cast<std::int32_t>(*mPresetLoadingId));
    return c != nullptr && c->GetValue() > 0.5f;
}

void CableManager::UpdateViewFromModel(std::int32_t paramId)
{
    // The ropes are made after the children load, so a parameter change that arrives before then
    // has nothing to redraw. UpdateLayout draws the current values at the end of loading.
    if (mCables.empty())
        return;
    for (std::size_t k = 0; k < mInputIds.size(); ++k)
        if (static_cast<std::int32_t>(mInputIds[k]) == paramId)
            UpdateCable(k);
}

// ---- Loading and layout --------------------------------------------------------------------------

void CableManager::UpdateAfterChildrenLoading()
{
    // Fills the tables by what the jacks are bound to, not by their numbering: an input named "In
    // 1" that holds the third id lands at position 2. The tables are sized first, so each slot
    // starts null and the checks further down can detect a gap.
    startTimer(kTimerMs);
    mInputs.assign(static_cast<std::size_t>(std::max(0, mInputCount)), nullptr);
    mCables.resize(mInputs.size());
    mOutputs.assign(static_cast<std::size_t>(std::max(0, mOutputCount)), nullptr);
    const std::string name = getName().toStdString();
    for (std::int32_t i = 1; i <= mInputCount; ++i) {
        const std::string jackName = name + " In " + std::to_string(i);
        auto* jack = dynamic_cast<CableInput*>(GetChild(jackName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable input not found: " + jackName, kCableManagerSource, 435);
        // The position in mInputIds becomes the index k used by mInputs, mCables and GetValueIndex
        // alike. That list has as many ids as there are input slots, so k stays in range.
        const auto at = std::find(mInputIds.begin(), mInputIds.end(), jack->GetParamId());
        if (!jack->HasParam() || at == mInputIds.end())
            throw CException("Cable Manager - Param id for cable input: " + jackName +
                                 " not found in the cable manager param list",
                             kCableManagerSource, 442);
        const auto k = static_cast<std::size_t>(at - mInputIds.begin());
        mInputs[k] = jack;
        jack->AddListener(this);
        mCables[k] = std::make_unique<CableRope>("Cable Input " + std::to_string(i), jack->getX(), jack->getY(),
                                                 jack->getX(), jack->getY(), &mPhysics);
        addChildComponent(mCables[k]->GetView());
    }
    // The input ropes were added after the drag rope and would cover it, so it is raised again,
    // without taking focus.
    mDragCable->GetView().toFront(false);
    const std::vector<std::string> names = OutputNames();
    for (std::int32_t j = 1; j <= mOutputCount; ++j) {
        const std::string jackName = name + " Out " + std::to_string(j);
        auto* jack = dynamic_cast<CableOutput*>(GetChild(jackName, true));
        if (jack == nullptr)
            throw CException("Cable Manager - Cable output not found: " + jackName, kCableManagerSource, 462);
        // An output's slot is the index of its target among the item texts, which is also the
        // parameter value that selects it. If a text occurs twice, the first one is taken.
        const auto at = std::find(names.begin(), names.end(), jack->GetOutTarget());
        if (at == names.end())
            throw CException("Cable Manager - Target : " + jack->GetOutTarget() + ", for cable ouput: " + jackName +
                                 " not found in the cable manager out target list",
                             kCableManagerSource, 470);
        // With 3 outputs and 5 item texts, a target found at index 4 has no slot, so it is
        // rejected before the write below.
        const auto v = static_cast<std::size_t>(at - names.begin());
        if (v >= mOutputs.size())
            throw CException("Cable Manager - Target : " + jack->GetOutTarget() + ", for cable ouput: " + jackName +
                                 " lies beyond the " + std::to_string(mOutputCount) + " outputs",
                             kCableManagerSource, __LINE__);
        mOutputs[v] = jack;
        jack->AddListener(this);
    }
    // Every place of both tables must have its jack: a value without one would draw a cable to nowhere.
    for (std::size_t k = 0; k < mInputs.size(); ++k)
        if (mInputs[k] == nullptr)
            throw CException("Cable Manager - No cable input for parameter position " + std::to_string(k) + " of " + name,
                             kCableManagerSource, __LINE__);
    // The sizes must agree in both directions. The item for "none" counts too if it is among the
    // texts, so it needs an output jack of its own.
    if (mInputCount > 0 && names.size() != mOutputs.size())
        throw CException("Cable Manager - " + name + " has " + std::to_string(mOutputs.size()) +
                             " outputs but its input parameters have " + std::to_string(names.size()) + " values",
                         kCableManagerSource, __LINE__);
    for (std::size_t j = 0; j < mOutputs.size(); ++j)
        if (mOutputs[j] == nullptr)
            throw CException("Cable Manager - No cable output for value " + std::to_string(j) + " of " + name,
                             kCableManagerSource, __LINE__);
    HighlightAll(true, true, false);
    // Comes last because it draws each cable from the finished tables.
    UpdateLayout();
}

void CableManager::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // A layout can come before the jacks are known; there is then no width to take and no cable to
    // place.
    if (mInputs.empty() || mInputs.front() == nullptr)
        return;
    // The first input sets the width for all cables, the dragged one included.
    const int width = mInputs.front()->getWidth();
    for (auto& cable : mCables)
        if (cable != nullptr)
            cable->GetView().SetWidth(width);
    mDragCable->GetView().SetWidth(width);
    // The jacks may have moved, so each rope is anchored anew at their present centres.
    for (std::size_t k = 0; k < mCables.size(); ++k)
        UpdateCable(k);
}

juce::Point<int> CableManager::CentreOf(const juce::Component& jack) const
{
    // Through the component tree rather than the screen: a host's content scale transforms both.
    return getLocalPoint(&jack, juce::Point<int>(jack.getWidth() / 2, jack.getHeight() / 2));
}

// Mouse events carry positions relative to the jack that received them; ropes are drawn in the
// manager's coordinates.
juce::Point<int> CableManager::PointerOf(const SmartComponent& jack, const juce::MouseEvent& event) const
{
    return getLocalPoint(&jack, event.getPosition());
}

// Brings one rope into line with its parameter: hidden when there is nothing to draw, otherwise
// reset between both jack centres. It only reads the parameter, so it can be called on any change
// without causing another write.
void CableManager::UpdateCable(std::size_t k)
{
    if (k >= mCables.size() || mCables[k] == nullptr)
        return;
    CableRope& cable = *mCables[k];
    const std::int32_t v = GetValueIndex(k);
    // Anything at or below the none index means unplugged. With none at 0, value 0 hides the cable
    // and value 1 is the first that can draw one.
    if (v <= mNoneIndex) {
        cable.GetView().setVisible(false);
        return;
    }
    if (v >= static_cast<std::int32_t>(mOutputs.size()) || mOutputs[static_cast<std::size_t>(v)] == nullptr) {
        // A value beyond the outputs table has no jack to end at: no cable, and a line in the log.
        ++mOutOfRangeReports;
        CLog::LogMessage("gui", LOG_WARNING, getName().toStdString(), ": value ", std::to_string(v), " of input ",
                         std::to_string(k + 1), " lies beyond the outputs; no cable drawn");
        cable.GetView().setVisible(false);
        return;
    }
    CableInput* input = mInputs[k];
    CableOutput* output = mOutputs[static_cast<std::size_t>(v)];
    // A cable needs both ends visible; the connection itself is left as it is.
    if (input == nullptr || !input->isVisible() || !output->isVisible()) {
        cable.GetView().setVisible(false);
        return;
    }
    const juce::Point<int> start = CentreOf(*input);
    const juce::Point<int> end = CentreOf(*output);
    cable.GetView().SetCableColour(output->GetCableColour());
    // The rope gets its new ends and path before it is shown, so it does not appear at its former
    // place.
    cable.Reset(start.x, start.y, end.x, end.y);
    cable.UpdatePath();
    cable.GetView().setVisible(true);
}

void CableManager::HighlightAll(bool inputs, bool outputs, bool on)
{
    if (inputs)
        for (CableInput* jack : mInputs)
            if (jack != nullptr) {
                jack->SetForcedHighlight(on);
                jack->repaint();
            }
    if (outputs)
        for (CableOutput* jack : mOutputs)
            if (jack != nullptr) {
                jack->SetForcedHighlight(on);
                jack->repaint();
            }
}

// Returns the jack's slot or -1. The null test matters because a slot can be null, and a null
// component would otherwise match it and pass for a jack.
std::int32_t CableManager::InputPosition(const SmartComponent* component) const
{
    const auto at = std::find(mInputs.begin(), mInputs.end(), component);
    return at == mInputs.end() || component == nullptr ? -1 : static_cast<std::int32_t>(at - mInputs.begin());
}

// The same rule as for inputs, but the slot found here is also the value a connection to this jack
// writes.
std::int32_t CableManager::OutputPosition(const SmartComponent* component) const
{
    const auto at = std::find(mOutputs.begin(), mOutputs.end(), component);
    return at == mOutputs.end() || component == nullptr ? -1 : static_cast<std::int32_t>(at - mOutputs.begin());
}

// ---- Dragging ------------------------------------------------------------------------------------

void CableManager::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        return;
    const juce::Point<int> pointer = PointerOf(*component, event);
    EmitComponentDraggedY(pointer.y);
    // Once a drag is under way, later events only move the free end. The branches below therefore
    // run once per drag, at its first event.
    if (mDragState != kNone) {
        mDragCable->MoveEndTo(pointer.x, pointer.y);
        mDragCable->UpdatePath();
        return;
    }
    if (const std::int32_t v = OutputPosition(component); v >= 0) {
        mDragState = kFromOutput;
        // The jacks that can receive the cable light up: here the inputs, since the output end is
        // fixed.
        HighlightAll(true, false, true);
        const juce::Point<int> start = CentreOf(*mOutputs[static_cast<std::size_t>(v)]);
        mDragCable->GetView().SetCableColour(mOutputs[static_cast<std::size_t>(v)]->GetCableColour());
        mDragCable->Reset(start.x, start.y, pointer.x, pointer.y);
        mDragCable->UpdatePath();
        // A drag from a source is one step of the history too: what the connection changes
        // besides the input's parameter (a row's amounts the matrix resets) is undone with it.
        OpenUndoGroup();
    } else if (const std::int32_t k = InputPosition(component); k >= 0) {
        const std::int32_t value = GetValueIndex(static_cast<std::size_t>(k));
        // Kept before the parameter is set to "none" below, because the release needs it to plug
        // the cable in again and could no longer read it.
        mRememberedOutput = value;
        if (value >= 0 && value < static_cast<std::int32_t>(mOutputs.size()) && mOutputs[static_cast<std::size_t>(value)] != nullptr)
            mDragCable->GetView().SetCableColour(mOutputs[static_cast<std::size_t>(value)]->GetCableColour());
        // Dragging a plugged input picks up its input end: if it held value 2, the rope now hangs
        // from output 2 and looks for another input. A free input instead starts a new rope at
        // itself and looks for an output.
        if (value > mNoneIndex && value < static_cast<std::int32_t>(mOutputs.size())) {
            mDragState = kFromConnectedInput;
            const juce::Point<int> start = CentreOf(*mOutputs[static_cast<std::size_t>(value)]);
            mDragCable->Reset(start.x, start.y, pointer.x, pointer.y);
            HighlightAll(true, false, true);
        } else {
            mDragState = kFromFreeInput;
            const juce::Point<int> start = CentreOf(*mInputs[static_cast<std::size_t>(k)]);
            mDragCable->Reset(start.x, start.y, pointer.x, pointer.y);
            HighlightAll(false, true, true);
        }
        // The disconnection now and the connection at the release are one step of the history.
        OpenUndoGroup();
        mDragCable->UpdatePath();
        // Must follow OpenUndoGroup and the reading of the old value. The input is unplugged as
        // soon as the drag starts, not at the release.
        WriteConnection(static_cast<std::size_t>(k), mNoneIndex);
    } else {
        // The component is neither kind of jack, so no drag starts and the rope stays hidden.
        return;
    }
    mDragCable->GetView().setVisible(true);
}

// Opens a transaction only when none is running, and mUndoGroup records that it belongs to this
// manager. A transaction begun elsewhere is thus joined and never ended from here.
void CableManager::OpenUndoGroup()
{
    if (!mUndoGroup && mUndo != nullptr && !mUndo->IsInTransaction()) {
        mUndo->BeginTransaction("", true);
        mUndoGroup = true;
    }
}

void CableManager::CloseUndoGroup()
{
    // Does nothing unless this manager opened the group, so a release without a drag can call it
    // freely.
    if (mUndoGroup && mUndo != nullptr) {
        mUndo->EndTransaction(false);
        mUndoGroup = false;
    }
}

void CableManager::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    startTimer(kTimerMs);
    if (mDragState != kNone) {
        // The event belongs to the jack where the press began, not the one under the pointer, so
        // the drop target has to be looked up by position.
        const juce::Point<int> pointer = PointerOf(*component, event);
        // The deepest component under the pointer, or the jack it belongs to (the cable views take
        // no pointer, so a jack under a cable is found).
        juce::Component* target = getComponentAt(pointer);
        std::int32_t targetInput = -1;
        std::int32_t targetOutput = -1;
        // Climbs from the component hit towards the manager, because a jack may have children of
        // its own. It stops at the first jack, or with both positions at -1 when the release was
        // over none.
        for (juce::Component* c = target; c != nullptr && c != this; c = c->getParentComponent()) {
            auto* smart = dynamic_cast<SmartComponent*>(c);
            targetInput = InputPosition(smart);
            targetOutput = OutputPosition(smart);
            if (targetInput >= 0 || targetOutput >= 0)
                break;
        }
        switch (mDragState) {
        // Writes to the input the drag began at; dropping on anything but an output leaves it
        // unplugged.
        case kFromFreeInput:
            if (const std::int32_t k = InputPosition(component); k >= 0 && targetOutput >= 0)
                WriteConnection(static_cast<std::size_t>(k), targetOutput);
            break;
        // Writes to the input dropped on, with the output remembered at the start. Dropping on the
        // same input restores the connection, and dropping elsewhere leaves the cable removed.
        case kFromConnectedInput:
            if (targetInput >= 0)
                WriteConnection(static_cast<std::size_t>(targetInput), mRememberedOutput);
            break;
        // Replaces whatever the target input was set to, since one parameter holds one output.
        case kFromOutput:
            if (const std::int32_t j = OutputPosition(component); j >= 0 && targetInput >= 0)
                WriteConnection(static_cast<std::size_t>(targetInput), j);
            break;
        case kNone:
            break;
        }
    }
    // Closed after the switch so that the connection falls inside the group. The clean-up from
    // here on runs for every release, whether or not a drag had begun.
    CloseUndoGroup();
    HighlightAll(true, true, false);
    mDragCable->GetView().setVisible(false);
    mDragState = kNone;
}

// Hiding a jack unplugs it. When the whole bay is hidden its jacks stop showing too, and that must
// not erase the patch; nor may a preset that is still loading lose connections it has just set.
void CableManager::onSmartComponentShowingChanged(SmartComponent* component, bool showing)
{
    if (showing || !isVisible() || !isShowing() || PresetLoading())
        return;
    if (const std::int32_t k = InputPosition(component); k >= 0) {
        WriteConnection(static_cast<std::size_t>(k), mNoneIndex);
        return;
    }
    if (const std::int32_t j = OutputPosition(component); j >= 0) {
        const std::vector<std::string> names = OutputNames();
        const auto at = std::find(names.begin(), names.end(), mOutputs[static_cast<std::size_t>(j)]->GetOutTarget());
        if (at == names.end())
            return;
        const auto first = static_cast<std::int32_t>(at - names.begin());
        // An output can feed several inputs, so the loop goes through all of them and clears each
        // one set to this value.
        for (std::size_t k = 0; k < mInputIds.size(); ++k)
            if (GetValueIndex(k) == first)
                WriteConnection(k, mNoneIndex);
    }
}

void CableManager::onSmartComponentDeleted(SmartComponent* component)
{
    std::replace(mInputs.begin(), mInputs.end(), static_cast<CableInput*>(dynamic_cast<CableInput*>(component)),
                 static_cast<CableInput*>(nullptr));
    std::replace(mOutputs.begin(), mOutputs.end(), static_cast<CableOutput*>(dynamic_cast<CableOutput*>(component)),
                 static_cast<CableOutput*>(nullptr));
}

// ---- Animation -----------------------------------------------------------------------------------

void CableManager::timerCallback()
{
    // A steady clock never runs backwards, so changes to the system time cannot disturb the
    // simulation.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    const juce::MouseInputSource mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::ModifierKeys mods = mouse.getCurrentModifiers();
    const bool down = mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown();
    // A null source component means the point is in screen coordinates; it is converted to the
    // manager's own.
    const juce::Point<int> pointer = getLocalPoint(nullptr, mouse.getScreenPosition()).roundToInt();
    // Time, pointer and button are passed in, so Tick itself reads neither the clock nor the
    // mouse.
    Tick(static_cast<std::int64_t>(now), pointer, down);
}

void CableManager::Tick(std::int64_t nowMs, juce::Point<int> pointer, bool buttonDown)
{
    ++mTicks;
    // The finger follows the pointer while no button is held. During a press it stays where it
    // was, except in a drag with the finger switched off, when it keeps following.
    if (!buttonDown || (!mPhysics.fingerActive && mDragState != kNone)) {
        mPhysics.fingerX = pointer.x;
        mPhysics.fingerY = pointer.y;
    }
    mDragCable->SetButtonDown(buttonDown);
    const juce::Point<double> finger(mPhysics.fingerX, mPhysics.fingerY);
    // Compared before mLastFinger is overwritten. The coordinates are whole pixels, so exact
    // comparison works.
    const bool fingerMoved = finger != mLastFinger;
    mLastFinger = finger;
    bool simulated = false;
    // A resting rope is left alone until something can move it: its end, the pointer's push or
    // (with the finger off) its fade.
    const auto step = [&](CableRope& rope) {
        // A rope is skipped only when it is at rest, the finger is active and the finger has not
        // moved. With the finger off the test fails, so visible ropes are simulated on every tick.
        if (rope.IsAtRest() && !(fingerMoved && mPhysics.fingerActive) && mPhysics.fingerActive) {
            rope.SkipTo(nowMs);
            return;
        }
        rope.Simulate(nowMs);
        rope.UpdatePath();
        simulated = true;
    };
    // A hidden drag rope is still stepped until it comes to rest, so it settles after the release.
    if (mDragCable->GetView().isVisible() || !mDragCable->IsAtRest())
        step(*mDragCable);
    // Whether the bay shows, from the components' own flags: juce's isShowing() also asks the
    // window system whether the window is minimised, a round trip to the X server on every call.
    // The cable views are the bay's own children.
    bool bayShowing = false;
    for (const juce::Component* c = this; c != nullptr && c->isVisible(); c = c->getParentComponent())
        if (c->isOnDesktop()) {
            bayShowing = true;
            break;
        }
    for (auto& cable : mCables)
        if (cable != nullptr && bayShowing && cable->GetView().isVisible())
            step(*cable);
    // Counts ticks in which at least one rope was simulated, not the number of ropes.
    if (simulated)
        ++mSimulatedTicks;
}

} // namespace Kestova::JuceKestovaLib
