/*
 * Drives the panel that edits the mappings of one macro, by rebinding a fixed set of row widgets
 * to the helper parameters of whichever macro is being edited. InitAfterAllGUILoaded has to find
 * the widgets by name first; until then RefreshMacroPanel does nothing. The assign mode and the
 * target being assigned live in parameters reached through the manager, so the panel writes them
 * there and reads them back when it refreshes. Clicks on a row choose the assign target, while the
 * Delete key and the right-click menu both end in DeleteMapping, which refreshes the rows.
 */
#include "wrapperlib/src/Macros/views/MacroContentPanel.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kestova::WrapperLib {

namespace {

using JuceKestovaLib::BasicMultiPointEnvelopEditor;
using JuceKestovaLib::Button;
using JuceKestovaLib::TextBoxControlled;
using JuceKestovaLib::DeclarativeUI::ISlider;
using JuceKestovaLib::DeclarativeUI::SmartComponent;

const char* const kSourceFile = "wrapperlib/src/Macros/views/MacroContentPanel";

// One runner shared by all panels. It is empty until SetMenuRunner fills it, and RunMenu then
// shows a real popup menu.
MacroContentPanel::MenuRunner& Runner()
{
    static MacroContentPanel::MenuRunner runner;
    return runner;
}

// The line number recorded is that of this throw, the same for each caller, so the text passed in
// is what tells which widget was absent.
[[noreturn]] void Missing(const std::string& what)
{
    throw CException("Error in MacroContentPanel " + what, kSourceFile, __LINE__);
}

// The cast makes a child of another widget type look the same as a missing one: both give null.
template <typename Widget>
Widget* FindWidget(SmartComponent& owner, const std::string& name, bool recursive)
{
    return dynamic_cast<Widget*>(owner.GetChild(name, recursive));
}

// The top of the tree the panel was built in.
SmartComponent& RootOf(SmartComponent& component)
{
    // Parents of other types are passed over rather than ending the climb, so the result is the
    // outermost SmartComponent, or the component itself if it has no such parent.
    SmartComponent* root = &component;
    for (juce::Component* parent = component.getParentComponent(); parent != nullptr;
         parent = parent->getParentComponent()) {
        if (auto* smart = dynamic_cast<SmartComponent*>(parent))
            root = smart;
    }
    return *root;
}

// Rebinds position `position` of a widget's parameter list and shows the new parameter.
void Rebind(JuceKestovaLib::DeclarativeUI::IViewControlled& binding, std::int32_t position, std::int32_t id)
{
    // An id of -1 leaves the old binding in place. A position already bound to the id is skipped
    // as well, view update included, so a caller that needs a redraw regardless has to ask for it.
    if (id == -1 || binding.GetParamIdFromIdx(position) == id)
        return;
    // The binding changes first, because the update is then made for the new id.
    binding.ChangeParamId(position, id);
    binding.UpdateViewFromModel(id);
}

} // namespace

// Replaces the popup with a function that returns the choice at once; passing an empty one brings
// the popup back.
void MacroContentPanel::SetMenuRunner(MenuRunner runner)
{
    Runner() = std::move(runner);
}

MacroContentPanel::MacroContentPanel(const std::string& name, ParamMappingMgr* manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mMappingMgr(manager)
{
    RegisterSignal<void()>("OpenMacroPanel", &mOpenMacroPanel);
    RegisterSignal<void()>("CloseMacroPanel", &mCloseMacroPanel);
    RegisterSignal<void()>("PageClosesPanel", &mPageClosesPanel);
    RegisterSignal<void(int)>("OpenEditViewPanel", &mOpenEditViewPanel);
    RegisterSlot<void()>("EnterAssignMode", [this] { EnterAssignMode(); });
    RegisterSlot<void()>("QuitAssignMode", [this] { QuitAssignMode(); });
    // A page tab: the panel closes, unless an assignment waits for a parameter, which the user may
    // be going to that page to touch.
    RegisterSlot<void()>("PageChanged", [this] {
        if (!AssignmentWaiting())
            mPageClosesPanel();
    });
    // Without keyboard focus the panel would not receive the Delete key handled in keyPressed.
    setWantsKeyboardFocus(true);
    if (mMappingMgr != nullptr)
        mMappingMgr->SetMacroPanel(this);
}

MacroContentPanel::~MacroContentPanel()
{
    // The registered slots capture this panel, so they are cut off before anything else is taken
    // down.
    ExpireSlotConnections();
    // The manager must never reach a panel that went.
    if (mMappingMgr != nullptr)
        mMappingMgr->ClearMacroPanel(this);
    // The row buttons must still exist at this point, as the panel removes itself as listener from
    // each of them.
    ForgetWidgets();
}

// Drops the widget pointers and returns to the uninitialised state. The widgets are not owned here
// and are not deleted.
void MacroContentPanel::ForgetWidgets()
{
    for (const MacroContainerWidgets& row : mContainers) {
        if (row.mButton != nullptr)
            row.mButton->RemoveListener(this);
    }
    mContainers.clear();
    mMacroSlider = nullptr;
    mMacroName = nullptr;
    mMacroBottomSliders.clear();
    mMacroInfoSliders.clear();
    mInitialised = false;
}

// Looks up the widgets by name and may be called again after a reload. A required widget that is
// missing throws, and mInitialised then stays false, so later refreshes return at once.
void MacroContentPanel::InitAfterAllGUILoaded()
{
    // Starting clean keeps a repeated call from listing rows twice or leaving the panel registered
    // with old buttons.
    ForgetWidgets();
    if (mMappingMgr == nullptr)
        return;
    MacroEntry entry;
    if (mMappingMgr->GetEditedMacroEntry(entry)) {
        // Widget names count from 1: row 0 is "Macro Container 1". The number of rows is fixed
        // here by the entry being edited at this moment.
        for (std::size_t i = 1; i <= entry.mappingParams.size(); ++i) {
            const std::string n = std::to_string(i);
            MacroContainerWidgets row;
            row.mButton = FindWidget<Button>(*this, "Macro Container " + n, false);
            if (row.mButton == nullptr)
                Missing("mButton");
            row.mButton->AddListener(this);
            // Stored right after the listener is added and before the other lookups, so that if
            // one of them throws, ForgetWidgets still finds this button and removes the listener.
            mContainers.push_back(row);
            // This reference holds only until the next push_back, which may move the rows; it is
            // not used beyond this pass.
            MacroContainerWidgets& added = mContainers.back();
            // The two range knobs are looked up directly under the row's button, whereas the macro
            // view and the curve editor are searched for in the whole panel.
            added.mMinSlider = FindWidget<ISlider>(*added.mButton, "Macro Min " + n + " Knob", false);
            if (added.mMinSlider == nullptr)
                Missing("mMinSlider");
            added.mMaxSlider = FindWidget<ISlider>(*added.mButton, "Macro Max " + n + " Knob", false);
            if (added.mMaxSlider == nullptr)
                Missing("mMaxSlider");
            added.mMacroViewSlider = FindWidget<ISlider>(*this, "Macro Envelope " + n + " Macro View", true);
            if (added.mMacroViewSlider == nullptr)
                Missing("mMacroViewSlider");
            added.mMacroEnv = FindWidget<BasicMultiPointEnvelopEditor>(*this, "Macro Envelope " + n + " Editor", true);
            if (added.mMacroEnv == nullptr)
                Missing("mMacroEnv");
        }
    }
    SmartComponent& root = RootOf(*this);
    SmartComponent* parent = root.GetChild("macroPanel", true);
    if (parent == nullptr)
        Missing("parent");
    mMacroSlider = FindWidget<ISlider>(*parent, "Macro Selector Knob", true);
    if (mMacroSlider == nullptr)
        Missing("mMacroSlider");
    mMacroName = FindWidget<TextBoxControlled>(*parent, "Macro Selector Name", true);
    if (mMacroName == nullptr)
        Missing("mMacroName");
    const std::size_t macros = mMappingMgr->GetSlot(0).macroParams.size();
    for (std::size_t n = 1; n <= macros; ++n) {
        // The toolbar and info knobs are optional; only a difference between the two counts is
        // treated as an error.
        if (auto* slider = FindWidget<ISlider>(root, "Toolbar_Macros " + std::to_string(n) + " Slider", true))
            mMacroBottomSliders.push_back(slider);
        if (auto* slider = FindWidget<ISlider>(root, "Info Macro " + std::to_string(n) + " Knob", true))
            mMacroInfoSliders.push_back(slider);
    }
    // Both lists empty or of one length.
    if (mMacroBottomSliders.size() != mMacroInfoSliders.size())
        Missing("mMacroBottomSliders and mMacroInfoSliders");
    // Has to be set before the call below, which may refresh the panel, and a refresh returns
    // early while this is false.
    mInitialised = true;
    // The knobs of the macros that drive nothing start disabled, as after any reload.
    UpdateMacroSlidersEnabled();
}

// Target of one row, or -1 if it has none. The first slot that knows the row's source answers, and
// the row number is passed on as the mapping index.
std::int32_t MacroContentPanel::RowTarget(const MacroEntry& entry, std::size_t row) const
{
    if (mMappingMgr == nullptr || row >= entry.sources.size() || mMappingMgr->GetCurrentSlot() >= 3)
        return -1;
    const std::int32_t source = entry.sources[row];
    for (std::uint32_t slot = 0; slot < ParamMappingMgr::kSlotCount; ++slot) {
        const auto& mappables = mMappingMgr->GetSlot(slot).mappables;
        const auto found = mappables.find(source);
        if (found == mappables.end())
            continue;
        std::int32_t target = -1;
        return mMappingMgr->GetMappingTarget(source, found->second, target, static_cast<std::int32_t>(row)) ? target
                                                                                                             : -1;
    }
    return -1;
}

// Points one row's widgets at the helper parameters of mapping number row. The row must be below
// the number of containers, which callers ensure by limiting their loops. A list too short for the
// row leaves the matching widget on its previous parameter.
void MacroContentPanel::BindRow(std::size_t row, const MacroEntry& entry)
{
    const MacroContainerWidgets& widgets = mContainers[row];
    if (row < entry.minValueParams.size() && widgets.mMinSlider != nullptr)
        Rebind(*widgets.mMinSlider, 0, entry.minValueParams[row]);
    if (row < entry.maxValueParams.size() && widgets.mMaxSlider != nullptr)
        Rebind(*widgets.mMaxSlider, 0, entry.maxValueParams[row]);
    if (row < entry.sources.size() && widgets.mMacroViewSlider != nullptr)
        Rebind(*widgets.mMacroViewSlider, 0, entry.sources[row]);
    if (row < entry.envelopes.size() && widgets.mMacroEnv != nullptr) {
        const MacroEnvelope& curve = entry.envelopes[row];
        const std::size_t points = std::min(curve.pointXParams.size(), curve.pointYParams.size());
        // The editor's parameters alternate x and y, with the envelope parameter after the last
        // pair: a curve of 3 points uses positions 0 to 5 for the points and 6 for the envelope.
        for (std::size_t p = 0; p < points; ++p) {
            Rebind(*widgets.mMacroEnv, static_cast<std::int32_t>(2 * p), curve.pointXParams[p]);
            Rebind(*widgets.mMacroEnv, static_cast<std::int32_t>(2 * p + 1), curve.pointYParams[p]);
        }
        Rebind(*widgets.mMacroEnv, static_cast<std::int32_t>(2 * points), curve.envParam);
        // Requested explicitly because Rebind skips the update when the id hasn't changed.
        widgets.mMacroEnv->UpdateViewFromModel(curve.envParam);
    }
}

// Brings the whole panel in line with the edited macro of the selected slot: names, bindings, the
// highlighted row and the enabled state of the knobs. The other methods end with it after changing
// a mapping or the assign mode.
void MacroContentPanel::RefreshMacroPanel()
{
    if (!mInitialised || mMappingMgr == nullptr)
        return;
    ParamMappingMgr& manager = *mMappingMgr;
    IPresetManager* presets = manager.GetPresetManager();
    // Target names get a "P1 " or "P2 " style prefix only if the preset really has two parts, with
    // both part instruments non-zero.
    bool twoPart = false;
    if (presets != nullptr) {
        const auto& identity = presets->GetEditedPresetId();
        const std::int32_t host = manager.GetSlot(0).instrument;
        twoPart = identity.mMode == 1 && (host == 1 || host == 60) && identity.mInstrumentPart1 != 0
                  && identity.mInstrumentPart2 != 0;
    }
    // Comes before the row loop, which announces the target of each mapped row again.
    manager.AnnounceAssignment(-1, false);
    MacroEntry entry;
    const bool found = manager.GetEditedMacroEntryOfSelectedSlot(entry);
    if (mMacroSlider != nullptr)
        mMacroSlider->ShowIfPositive(found ? 1 : 0);
    if (mMacroName != nullptr)
        mMacroName->ShowIfPositive(found ? 1 : 0);
    // Without an entry there is nothing to bind, so the rows are hidden and the widgets keep their
    // last parameters.
    if (!found) {
        for (const MacroContainerWidgets& row : mContainers)
            row.mButton->Hide("");
        return;
    }
    const std::uint32_t selected = manager.GetSelectedSlot();
    if (selected != 0 && presets != nullptr && presets->GetEditedPart() == 0 && manager.GetMapAssignModeId() != -1)
        manager.WriteSystemFloat(manager.GetMapAssignModeId(), 0.0f);
    // The target id is stored in a float parameter. An unreadable one gives -1, the same as "no
    // target", and 1234.0 becomes 1234.
    std::int32_t T = -1;
    if (const std::int32_t id = manager.GetCurrentMapAssignTargetId(); id != -1) {
        const float value = manager.ReadFloatOr(id, -1.0f);
        T = value == -1.0f ? -1 : static_cast<std::int32_t>(std::trunc(value));
    }
    // Entry and widgets can differ in length, so only rows that exist on both sides are filled;
    // the remaining rows are hidden further down.
    const std::size_t k = std::min(entry.sources.size(), mContainers.size());
    if (k > 0)
        manager.UpdateAssignTarget(entry.sources.front());
    bool anyTarget = false;
    for (std::size_t r = 0; r < k; ++r) {
        BindRow(r, entry);
        const std::int32_t c = RowTarget(entry, r);
        std::string name = c != -1 ? manager.GetParamDisplayName(c, false) : std::string();
        std::string prefix;
        if (c != -1) {
            // The slot is taken from the id with the internal bit cleared, so internal and plain
            // ids agree.
            const auto s = static_cast<std::uint32_t>((static_cast<std::uint32_t>(c) & ~kInternalParamBit)
                                                      / kParamIdsPerSlot);
            const ParamDescriptor& d = manager.GetDescriptors()->GetDescriptor(static_cast<std::uint32_t>(c));
            // A target outside slot 0 may be a macro with several mappings of its own. It is then
            // shown under its stored name, or as "Macro 3" for position 2 when that name is empty.
            if (s != 0 && s < ParamMappingMgr::kSlotCount && d.mMappable && d.mMappingCount > 1) {
                const auto& slot = manager.GetSlot(s);
                const auto at = std::find(slot.macroParams.begin(), slot.macroParams.end(), c);
                if (at != slot.macroParams.end()) {
                    const auto position = static_cast<std::size_t>(at - slot.macroParams.begin());
                    name = position < slot.macroNames.size() && !slot.macroNames[position].empty()
                               ? slot.macroNames[position]
                               : "Macro " + std::to_string(position + 1);
                }
            }
            if (s != 0 && twoPart)
                prefix = "P" + std::to_string(s) + " ";
        }
        Button& button = *mContainers[r].mButton;
        button.SetText(prefix + name);
        // A row without a target has an empty name and disappears. Testing the name alone, without
        // the prefix, is what makes this work.
        if (name.empty())
            button.Hide("");
        else
            button.Show("");
        anyTarget = anyTarget || !name.empty();
        // The highlight follows the stored assign target. The test of T against -1 is needed
        // because a row without a target also has c at -1 and would match.
        button.SetToggleState(button.isVisible() && T != -1 && c == T);
        button.repaint();
        if (c != -1)
            manager.AnnounceAssignment(c, true);
    }
    for (std::size_t r = k; r < mContainers.size(); ++r)
        mContainers[r].mButton->Hide("");
    const std::int32_t m = manager.GetEditedMacroIndex();
    const auto& slotData = manager.GetSlot(std::min(selected, ParamMappingMgr::kSlotCount - 1));
    if (m >= 0 && static_cast<std::size_t>(m) < slotData.macroParams.size()) {
        const auto position = static_cast<std::size_t>(m);
        if (mMacroSlider != nullptr) {
            Rebind(*mMacroSlider, 0, slotData.macroParams[position]);
            // Turning a macro that has no target would change nothing, so its knob is disabled.
            mMacroSlider->setEnabled(anyTarget);
        }
        if (mMacroName != nullptr && position < slotData.macroNameParams.size()) {
            Rebind(*mMacroName, 0, slotData.macroNameParams[position]);
            if (selected != 0 && twoPart)
                mMacroName->SetText("P" + std::to_string(selected) + " " + mMacroName->GetText());
        }
    }
    // The toolbar and info knobs of the edited macro follow the same state, so they agree with the
    // panel's own knob.
    if (m >= 0 && static_cast<std::size_t>(m) < mMacroBottomSliders.size()) {
        mMacroBottomSliders[static_cast<std::size_t>(m)]->setEnabled(anyTarget);
        if (static_cast<std::size_t>(m) < mMacroInfoSliders.size())
            mMacroInfoSliders[static_cast<std::size_t>(m)]->setEnabled(anyTarget);
    }
}

// Enables the toolbar and info knobs of the macros that drive something. While MIDI assignment is
// on, all of them are enabled so that an unused macro can be chosen too.
void MacroContentPanel::UpdateMacroSlidersEnabled()
{
    if (mMappingMgr == nullptr || mMappingMgr->GetSelectedSlot() >= 3)
        return;
    const std::int32_t learnId = mMappingMgr->GetMidiAssignId();
    const bool learn = learnId != -1 && mMappingMgr->ReadFloatOr(learnId, 0.0f) > 0.0f;
    for (std::size_t n = 0; n < mMacroBottomSliders.size(); ++n) {
        const bool enabled = mMappingMgr->MacroHasTargets(static_cast<std::uint32_t>(n)) || learn;
        mMacroBottomSliders[n]->setEnabled(enabled);
        if (n < mMacroInfoSliders.size())
            mMacroInfoSliders[n]->setEnabled(enabled);
    }
    // A hidden panel needs no refresh here, as ShowingChanged does one when it appears.
    if (isShowing())
        RefreshMacroPanel();
}

// Rebinds the rows when a part slot has changed. Slot 0 and slots other than the selected one are
// ignored, because the panel isn't showing them.
void MacroContentPanel::BindToSlot(std::uint32_t slot)
{
    if (slot == 0 || mMappingMgr == nullptr || slot != mMappingMgr->GetSelectedSlot())
        return;
    MacroEntry entry;
    if (!mMappingMgr->GetEditedMacroEntry(entry))
        return;
    const std::size_t k = std::min(entry.sources.size(), mContainers.size());
    for (std::size_t r = 0; r < k; ++r)
        BindRow(r, entry);
    const auto& main = mMappingMgr->GetSlot(0);
    if (!main.macroParams.empty() && mMacroSlider != nullptr && mMacroName != nullptr) {
        Rebind(*mMacroSlider, 0, main.macroParams.front());
        if (!main.macroNameParams.empty())
            Rebind(*mMacroName, 0, main.macroNameParams.front());
    }
}

// Hiding the panel ends an assignment in progress; otherwise the mode would stay on with no panel
// to finish it from.
void MacroContentPanel::ShowingChanged(bool showing)
{
    SmartComponent::ShowingChanged(showing);
    if (showing)
        RefreshMacroPanel();
    else
        LeaveAssignMode();
}

bool MacroContentPanel::AssignmentWaiting() const
{
    if (mMappingMgr == nullptr)
        return false;
    const std::int32_t id = mMappingMgr->GetMapAssignModeId();
    return id != -1 && mMappingMgr->ReadFloatOr(id, 0.0f) > 0.5f;
}

// Turns the mode off and forgets the target without refreshing, which suits a panel being hidden.
// QuitAssignMode adds the refresh for one that stays visible.
void MacroContentPanel::LeaveAssignMode()
{
    if (mMappingMgr == nullptr)
        return;
    if (const std::int32_t id = mMappingMgr->GetMapAssignModeId(); id != -1)
        mMappingMgr->WriteSystemFloat(id, 0.0f);
    if (const std::int32_t id = mMappingMgr->GetCurrentMapAssignTargetId(); id != -1)
        mMappingMgr->WriteSystemFloat(id, -1.0f);
    mMappingMgr->AnnounceAssignment(-1, false);
}

void MacroContentPanel::EnterAssignMode()
{
    if (mMappingMgr == nullptr)
        return;
    if (const std::int32_t id = mMappingMgr->GetMapAssignModeId(); id != -1)
        mMappingMgr->WriteSystemFloat(id, 1.0f);
    // The old target is cleared so that the refresh below starts the assignment with no row
    // highlighted.
    if (const std::int32_t id = mMappingMgr->GetCurrentMapAssignTargetId(); id != -1)
        mMappingMgr->WriteSystemFloat(id, -1.0f);
    mMappingMgr->AnnounceAssignment(-1, false);
    RefreshMacroPanel();
}

void MacroContentPanel::QuitAssignMode()
{
    LeaveAssignMode();
    RefreshMacroPanel();
}

// Removes one mapping by giving it the target -1. The index is the row number in the edited entry,
// matching what RowTarget uses.
void MacroContentPanel::DeleteMapping(std::int32_t source, std::int32_t index)
{
    if (mMappingMgr == nullptr)
        return;
    // Cleared first, so that the refresh at the end can't highlight a row through the target that
    // has just been removed.
    if (const std::int32_t id = mMappingMgr->GetCurrentMapAssignTargetId(); id != -1)
        mMappingMgr->WriteSystemFloat(id, -1.0f);
    mMappingMgr->SetMapping(source, -1, index);
    if (IPresetManager* presets = mMappingMgr->GetPresetManager(); presets != nullptr)
        presets->SetCurrentPart(0, -1);
    RefreshMacroPanel();
}

// Deletes the mapping of the highlighted row. It returns true only when a mapping was deleted, so
// that an unused key press can go on to other components.
bool MacroContentPanel::keyPressed(const juce::KeyPress& key)
{
    if (mMappingMgr == nullptr || !key.isKeyCode(juce::KeyPress::deleteKey))
        return false;
    MacroEntry entry;
    if (!mMappingMgr->GetEditedMacroEntryOfSelectedSlot(entry))
        return false;
    const std::size_t k = std::min(entry.sources.size(), mContainers.size());
    for (std::size_t r = 0; r < k; ++r) {
        // The first highlighted row is taken; the click handler keeps at most one on.
        if (mContainers[r].mButton->GetToggleState()) {
            DeleteMapping(entry.sources[r], static_cast<std::int32_t>(r));
            return true;
        }
    }
    return false;
}

// Shows a menu and passes the choice to choose. With a runner this happens before the method
// returns; with the popup it happens later, so choose must not refer to local variables of the
// caller.
void MacroContentPanel::RunMenu(juce::PopupMenu& menu, juce::Component& at, std::function<void(int)> choose)
{
    if (Runner()) {
        choose(Runner()(menu, at));
        return;
    }
    menu.setLookAndFeel(&getLookAndFeel());
    // The panel may be destroyed while the popup is open. The SafePointer then becomes null and
    // choose, which may hold the panel's address, is not called.
    juce::Component::SafePointer<MacroContentPanel> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&at), [self, choose](int choice) {
        if (self != nullptr)
            choose(choice);
    });
}

// A right click on a row offers to delete its mapping; another click makes the row the assign
// target or, if it was switched off, clears the target.
void MacroContentPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (mMappingMgr == nullptr)
        return;
    MacroEntry entry;
    if (!mMappingMgr->GetEditedMacroEntryOfSelectedSlot(entry))
        return;
    const std::size_t k = std::min(entry.sources.size(), mContainers.size());
    const bool right = event.mods.isRightButtonDown() || mRightPress;
    // Used up by this click, so the next one is not taken for a right click as well.
    mRightPress = false;
    if (right) {
        for (std::size_t r = 0; r < k; ++r) {
            if (component != mContainers[r].mButton)
                continue;
            juce::PopupMenu menu;
            menu.addItem(kDeleteId, "Delete");
            // Source and row are copied into the callback because the entry is a local variable
            // and the popup may answer after this method has returned.
            const std::int32_t source = entry.sources[r];
            RunMenu(menu, *mContainers[r].mButton, [this, source, r](int choice) {
                // JUCE reports 0 when a menu is dismissed, so the choice has to be checked before
                // anything is deleted.
                if (choice != kDeleteId)
                    return;
                CLog::LogMessage("gui", LOG_INFO, "Right-Click - Delete Mapping " + std::to_string(r + 1));
                DeleteMapping(source, static_cast<std::int32_t>(r));
            });
            return;
        }
        return;
    }
    for (std::size_t r = 0; r < mContainers.size(); ++r) {
        Button* button = mContainers[r].mButton;
        if (component != button)
            continue;
        // Stays -1 when the row was switched off or has no mapping behind it, which clears the
        // assign target below.
        std::int32_t c = -1;
        if (button->GetToggleState()) {
            // Takes the focus so that Delete works on the row just chosen; JUCE expects a
            // component to be showing when it grabs the focus.
            if (isShowing())
                grabKeyboardFocus();
            if (r < k)
                c = RowTarget(entry, r);
        }
        mMappingMgr->SetAssignTargetParam(c);
        // Switches the other rows off, which keeps the highlight on a single row and leaves
        // keyPressed with one clear choice.
        for (std::size_t other = 0; other < mContainers.size(); ++other) {
            if (other != r && mContainers[other].mButton->GetToggleState()) {
                mContainers[other].mButton->SetToggleState(false);
                mContainers[other].mButton->repaint();
            }
        }
    }
}

} // namespace Kestova::WrapperLib
