// The plain and the controlled tabbed group, and the reading of their GUI XML.

#include "jucekestovalib/src/actions/layout/TabbedGroup.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

bool ReadBool(const XmlNode* node, const char* name, bool fallback)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr ? xml_tools::GetBoolAttribute(attribute, xml_tools::NodeName(node)) : fallback;
}

// The widget an attribute of a "controller" or "default" child names; absent: null.
SmartComponent* Widget(const XmlNode* child, const char* attribute, const std::string& groupName, UIBuilder& builder)
{
    return builder.GetComponentFromAttribute(child->first_attribute(attribute), attribute, groupName, false);
}

} // namespace

// ---- TabbedGroup -------------------------------------------------------------------------------

TabbedGroup::TabbedGroup(const std::string& name) : ISmartComponentListener(name)
{
    // Signals are registered by address and the slots below capture this, so a group has to stay
    // where it was built; Create keeps it on the heap.
    RegisterSignal<void(int)>("SwitchVisible", &mSwitchVisible);
    RegisterSignal<void(int)>("SwitchVisibleByClick", &mSwitchVisibleByClick);
    RegisterSignal<void()>("ChangeFinished", &mChangeFinished);
    RegisterSignal<void(int)>("ChangeFinishedForComponent", &mChangeFinishedForComponent);
    RegisterSlot<void()>("AllVisible", [this] { AllVisible(); });
    RegisterSlot<void(int)>("SetActive", [this](int index) { SelectPage(index, false); });
    RegisterSlot<void(int)>("ShowPage", [this](int index) { ShowPage(index); });
    RegisterSlot<void(int)>("HidePage", [this](int index) { HidePage(index); });
    RegisterSlot<void()>("ResetActive", [this] { SelectPage(0, false); });
}

TabbedGroup::~TabbedGroup()
{
    // Slots are cut off first, so that no connected signal can call into a group that is being
    // destroyed. The widgets may live on and must not keep a pointer to it.
    ExpireSlotConnections();
    for (SmartComponent* component : mListened)
        component->RemoveListener(this);
}

void TabbedGroup::Listen(SmartComponent* component)
{
    // A widget used in several connections is registered once, which matches the single
    // RemoveListener it gets from ForgetAll or the destructor.
    if (std::find(mListened.begin(), mListened.end(), component) != mListened.end())
        return;
    component->AddListener(this);
    mListened.push_back(component);
}

// Drops the connections and the off widget along with the listeners, so no widget pointer is left
// in these fields. A widget that is being deleted has to be taken out of mListened beforehand.
void TabbedGroup::ForgetAll()
{
    for (SmartComponent* component : mListened)
        component->RemoveListener(this);
    mListened.clear();
    mConnections.clear();
    mOffComponent = nullptr;
}

void TabbedGroup::ReadAttributes(const XmlNode* node, const std::string&, UIBuilder&)
{
    // Absent flags go back to their defaults, whereas an absent all-off-idx leaves mAllOffIndex
    // untouched.
    mSelectOnMouseEntry = ReadBool(node, "select-on-mouse-entry", false);
    mSetActiveOnShow = ReadBool(node, "set-active-on-show", true);
    if (const XmlAttribute* attribute = node->first_attribute("all-off-idx"))
        mAllOffIndex = LenientInt(xml_tools::AttributeText(attribute));
}

// Appends a connection, whose position becomes its index, and registers slots that carry this
// index, so connections must not be reordered afterwards. The first connection starts switched on
// with its page shown, the later ones off. Button and page may each be null.
void TabbedGroup::AddConnection(Button* button, SmartComponent* page, SmartComponent* offWidget)
{
    mConnections.push_back({button, page});
    const auto i = static_cast<std::int32_t>(mConnections.size() - 1);
    RegisterSlot<void()>("HidePage_" + std::to_string(i), [this, i] { HidePage(i); });
    RegisterSlot<void()>("SetActivePage_" + std::to_string(i), [this, i] { SelectPage(i, false); });
    if (button != nullptr) {
        RegisterSlot<void()>("SetActivePage_" + button->getName().toStdString(), [this, i] { SelectPage(i, false); });
        Listen(button);
        button->SetToggleState(i == 0);
    }
    if (page != nullptr) {
        Listen(page);
        page->ShowIfPositive(i == 0 ? 1 : 0);
    }
    // An off widget makes the group a two-state one driven by a single toggle, so no connection
    // may follow the one that brought it.
    if (mOffComponent != nullptr)
        KESTOVA_THROW("Cannot add another connection when using a tabbed group controlled by one toggle for component " +
                      GetListenerName());
    // The off widget gives the single connection a second state. SetActivePage_0 then shows the
    // off widget and SetActivePage_1 the page, because SelectPage takes an index above 0 as on.
    if (offWidget != nullptr) {
        mOffComponent = offWidget;
        Listen(offWidget);
        RegisterSlot<void()>("HidePage_1", [this] { HidePage(1); });
        RegisterSlot<void()>("SetActivePage_1", [this] { SelectPage(1, false); });
    }
}

// Switches the group to one page and announces it. With several connections it sends SwitchVisible
// and ChangeFinishedForComponent, preceded by SwitchVisibleByClick for a click. A single
// connection goes through SetSinglePageOn, which sends ChangeFinished instead, and there an index
// of 0 or below means off.
void TabbedGroup::SelectPage(std::int32_t index, bool byClick)
{
    if (mConnections.size() == 1) {
        SetSinglePageOn(index > 0);
        return;
    }
    // Rejecting the index before anything is touched leaves the current page on show when this
    // throws. A group without connections refuses every index.
    if (index < 0 || index >= static_cast<std::int32_t>(mConnections.size()))
        KESTOVA_THROW("Idx " + std::to_string(index) + " not valid for tabbed button group " + GetListenerName());
    // The others are switched off before the chosen one is switched on. A page or button shared by
    // two connections therefore ends up on, which the reverse order would undo.
    for (std::size_t i = 0; i < mConnections.size(); ++i) {
        if (static_cast<std::int32_t>(i) == index)
            continue;
        if (mConnections[i].mButton != nullptr)
            mConnections[i].mButton->SetToggleState(false);
        if (mConnections[i].mPage != nullptr)
            mConnections[i].mPage->Hide({});
    }
    const Connection& selected = mConnections[static_cast<std::size_t>(index)];
    if (selected.mButton != nullptr)
        selected.mButton->SetToggleState(true);
    if (selected.mPage != nullptr)
        selected.mPage->Show({});
    if (byClick)
        mSwitchVisibleByClick(index);
    mSwitchVisible(index);
    mChangeFinishedForComponent(index);
}

// Shows either the off widget or the page and sets the toggle to match, so the same state can be
// applied repeatedly. ChangeFinished goes out even if nothing changed.
void TabbedGroup::SetSinglePageOn(bool on)
{
    if (mOffComponent != nullptr)
        mOffComponent->ShowIfPositive(on ? 0 : 1);
    if (!mConnections.empty()) {
        if (mConnections[0].mButton != nullptr)
            mConnections[0].mButton->SetToggleState(on);
        if (mConnections[0].mPage != nullptr)
            mConnections[0].mPage->ShowIfPositive(on ? 1 : 0);
    }
    mChangeFinished();
}

// Decides what a click on a button selects. With mAllOffIndex at -1 it is the button's own
// connection, so clicking the active button again keeps it on. With mAllOffIndex at 3, switching
// button 1 on selects 1 and switching it off selects 3.
std::int32_t TabbedGroup::ClickedIndex(std::int32_t connection, bool buttonOn) const
{
    return mAllOffIndex == -1 || buttonOn ? connection : mAllOffIndex;
}

void TabbedGroup::OnButtonActivated(SmartComponent* widget)
{
    auto* button = dynamic_cast<Button*>(widget);
    // Mouse entries are reported for pages and the off widget as well, and those that are not a
    // Button end here.
    if (button == nullptr)
        return;
    if (mConnections.size() == 1) {
        SetSinglePageOn(button->GetToggleState());
        return;
    }
    for (std::size_t i = 0; i < mConnections.size(); ++i) {
        if (mConnections[i].mButton == button)
            TabbedGroup::SelectPage(ClickedIndex(static_cast<std::int32_t>(i), button->GetToggleState()), true);
    }
}

void TabbedGroup::ShowPage(std::int32_t inIdx)
{
    // Unlike SelectPage, a bad index is only logged here, so a wrongly wired slot does not raise
    // an exception.
    if (inIdx < 0 || inIdx >= static_cast<std::int32_t>(mConnections.size())) {
        const std::string& mName = GetListenerName();
        KLOG_AT("gui", LOG_ERROR, "Inavlid index for TabbedGroup::ShowPage ", KLOG_VAR(inIdx), KLOG_VAR(mName));
        return;
    }
    // Only makes the button and page visible: the other pages, the toggle states and the signals
    // are left alone, so several pages can be on show at once.
    const Connection& c = mConnections[static_cast<std::size_t>(inIdx)];
    if (c.mButton != nullptr)
        c.mButton->Show({});
    if (c.mPage != nullptr)
        c.mPage->Show({});
}

void TabbedGroup::HidePage(std::int32_t inIdx)
{
    if (inIdx < 0 || inIdx >= static_cast<std::int32_t>(mConnections.size())) {
        const std::string& mName = GetListenerName();
        KLOG_AT("gui", LOG_ERROR, "Inavlid index for TabbedGroup::HidePage ", KLOG_VAR(inIdx), KLOG_VAR(mName));
        return;
    }
    // Takes the tab away together with its page. No other page is selected in its place, so hiding
    // the current one leaves the group without a visible page until the next selection.
    const Connection& c = mConnections[static_cast<std::size_t>(inIdx)];
    if (c.mButton != nullptr)
        c.mButton->Hide({});
    if (c.mPage != nullptr)
        c.mPage->Hide({});
}

// Leaves the toggle states as they are and sends no signal. The next SelectPage on a group with
// several connections goes back to one visible page.
void TabbedGroup::AllVisible()
{
    for (const Connection& c : mConnections) {
        if (c.mButton != nullptr)
            c.mButton->Show({});
        if (c.mPage != nullptr)
            c.mPage->Show({});
    }
}

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Selection is driven by clicks or by mouse entry, not by both; otherwise entering a button
    // and then clicking it would select twice.
    if (mSelectOnMouseEntry)
        return;
    // Clicks on pages and on the off widget arrive here too, and only the button of a connection
    // may change the selection.
    for (const Connection& c : mConnections) {
        if (c.mButton != nullptr && c.mButton == component) {
            OnButtonActivated(component);
            return;
        }
    }
}

void TabbedGroup::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (mSelectOnMouseEntry)
        OnButtonActivated(component);
}

void TabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    // The deleted component no longer takes listeners off.
    mListened.erase(std::remove(mListened.begin(), mListened.end(), component), mListened.end());
    // One deleted widget dissolves the whole group. Removing just its connection would shift the
    // indices that the registered slots have captured.
    ForgetAll();
}

// ---- TabbedGroupControlled ---------------------------------------------------------------------

TabbedGroupControlled::TabbedGroupControlled(const std::string& name, IParameterControllerGenerator* generator,
                                             std::uint32_t paramId)
    : TabbedGroup(name), IViewControlled(generator, paramId, nullptr)
{
    RegisterSlot<void(int)>("ActivateParameter", [this](int index) { ActivateParameter(index); });
    // One slot is registered for each value the parameter has at construction time, so a later
    // change in their number adds no slots.
    const std::int32_t n = GetParameterController(-1).GetNbValues();
    for (std::int32_t i = 0; i < n; ++i)
        RegisterSlot<void()>("ActivateParameterIdx_" + std::to_string(i), [this, i] { ActivateParameter(i); });
    // The default has to be written before GetCurrentIndex is read, as the index is derived from
    // the parameter's value. The gesture calls enclose the write so that it counts as one user
    // action.
    RegisterSlot<void()>("ResetParameter", [this] {
        IParameterController& controller = GetParameterController(-1);
        controller.BeginGesture();
        SetValue(controller.GetDefaultValue(), true);
        controller.EndGesture();
        SelectPage(GetCurrentIndex(), false);
    });
    RegisterSlot<void()>("RefreshParameter", [this] { SelectPage(GetCurrentIndex(), false); });
}

TabbedGroupControlled::~TabbedGroupControlled()
{
    // The slots registered by this class call its own methods, so they have to be cut off before
    // its part of the object is gone. The same call in the base destructor would come too late for
    // them.
    ExpireSlotConnections();
}

// Splits the range 0 to 1 into n equal parts. With n = 4, a value of 0.3 gives 1.2 and so index 1,
// while 0.5 gives 2. A value of 1 would give 4 and is held at 3. NaN and negative values lead to
// 0, as does a parameter without values.
std::int32_t TabbedGroupControlled::GetCurrentIndex()
{
    const IParameterController& controller = GetParameterController(-1);
    const std::int32_t n = controller.GetNbValues();
    if (n < 1)
        return 0;
    const float v = controller.GetValue();
    const float scaled = std::isnan(v) ? 0.0f : static_cast<float>(n) * v;
    if (scaled >= static_cast<float>(n - 1))
        return n - 1;
    return std::max(0, static_cast<std::int32_t>(scaled));
}

void TabbedGroupControlled::WriteIndex(std::int32_t index)
{
    IParameterController& controller = GetParameterController(-1);
    const std::int32_t n = controller.GetNbValues();
    controller.BeginGesture();
    // Spreads the indices over the full range, so the last one is written as 1. With n = 4, index
    // 2 becomes 0.667, which GetCurrentIndex scales to 2.67 and reads back as 2. A parameter with
    // one value gets 0, which avoids dividing by zero.
    SetValue(n - 1 == 0 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1), true);
    controller.EndGesture();
}

void TabbedGroupControlled::ActivateParameter(std::int32_t index)
{
    WriteIndex(index);
    // The qualified call shows the given page even in a group that mNoChangeAfterInit has frozen,
    // which this class's own SelectPage would refuse.
    TabbedGroup::SelectPage(index, false);
}

// Compares the number of items with the number of states the group can show. The texts are counted
// if there are any, otherwise the number of values. Three pages need 3 items, while a single
// connection needs 2, one for off and one for on.
void TabbedGroupControlled::CheckParameter()
{
    const IParameterController& controller = GetParameterController(-1);
    const std::vector<std::string> names = controller.GetTextArray();
    const std::int32_t k = names.empty() ? controller.GetNbValues() : static_cast<std::int32_t>(names.size());
    if (mConnections.size() == 1) {
        if (k != 2)
            KESTOVA_THROW("Parameter used for tabbed group '" + GetListenerName() +
                          "' with 2 elements should have 2 items instead of " + std::to_string(k));
        return;
    }
    if (k != static_cast<std::int32_t>(mConnections.size()))
        KESTOVA_THROW("There is not as many parameter id as buttons in the tabbed group '" + GetListenerName() +
                      "'. comp: " + std::to_string(mConnections.size()) + " param: " + std::to_string(k));
}

// The requested index is ignored because the parameter decides which page is shown. To move to
// another page, write the parameter first or use ActivateParameter.
void TabbedGroupControlled::SelectPage(std::int32_t, bool)
{
    if (!(mInitialised && mNoChangeAfterInit))
        UpdateViewFromModel(-1);
}

void TabbedGroupControlled::UpdateViewFromModel(std::int32_t)
{
    // Tested here as well as in SelectPage, since a parameter update can arrive without passing
    // through it. The freeze starts only after onGuiLoaded, so the selections made while the GUI
    // is being built still take effect.
    if (!(mInitialised && mNoChangeAfterInit))
        TabbedGroup::SelectPage(GetCurrentIndex(), false);
}

void TabbedGroupControlled::OnButtonActivated(SmartComponent* widget)
{
    auto* button = dynamic_cast<Button*>(widget);
    if (button == nullptr)
        return;
    if (mConnections.size() == 1) {
        SetSinglePageOn(button->GetToggleState());
        if (mConnections[0].mButton != nullptr) {
            IParameterController& controller = GetParameterController(-1);
            controller.BeginGesture();
            // The two ends of the range map back to indices 1 and 0 for the two-item parameter
            // that CheckParameter demands of a single connection.
            SetValue(button->GetToggleState() ? 1.0f : 0.0f, true);
            controller.EndGesture();
        }
        return;
    }
    for (std::size_t i = 0; i < mConnections.size(); ++i) {
        if (mConnections[i].mButton != button)
            continue;
        // The parameter receives the same index as the view. When a button is switched off, that
        // can be the all-off index instead of the button's own.
        const std::int32_t b = ClickedIndex(static_cast<std::int32_t>(i), button->GetToggleState());
        TabbedGroup::SelectPage(b, true);
        WriteIndex(b);
    }
}

void TabbedGroupControlled::ReadAttributes(const XmlNode* node, const std::string& name, UIBuilder& builder)
{
    TabbedGroup::ReadAttributes(node, name, builder);
    mNoChangeAfterInit = ReadBool(node, "no-change-after-init", false);
}

void TabbedGroupControlled::onGuiLoaded()
{
    // Announces the index once the GUI is loaded, without touching the pages. Setting the flag
    // afterwards is what lets mNoChangeAfterInit take effect.
    mSwitchVisible(GetCurrentIndex());
    mInitialised = true;
}

// ---- Reading the GUI XML -----------------------------------------------------------------------

std::unique_ptr<TabbedGroup> TabbedGroup::Create(XmlNode* node, const std::string& elementName,
                                                 const std::string& name, UIBuilder& builder)
{
    BuilderContext& context = builder.GetContext();
    XmlNode* defaultChild = node->first_node("default");
    // A default child with a param attribute selects the controlled variants. A sliding group is
    // always controlled and cannot be built without that child.
    const bool controlled = defaultChild != nullptr && defaultChild->first_attribute("param") != nullptr;
    std::unique_ptr<TabbedGroup> group;
    if (elementName == "sliding_tabbed_group") {
        if (defaultChild == nullptr)
            KESTOVA_THROW("Node (default) required not defined ");
        const ParametersAttributes parameters = GetParametersAttributes(defaultChild, name, context, "param");
        group = std::make_unique<SlidingTabbedGroupControlled>(name, context.mGenerator, parameters.mId);
    } else if (controlled) {
        const ParametersAttributes parameters = GetParametersAttributes(defaultChild, name, context, "param");
        if (elementName == "resizable_tabbed_group")
            group = std::make_unique<ResizableTabbedGroupControlled>(name, context.mGenerator, parameters.mId);
        else
            group = std::make_unique<TabbedGroupControlled>(name, context.mGenerator, parameters.mId);
    } else if (elementName == "resizable_tabbed_group") {
        group = std::make_unique<ResizableTabbedGroup>(name);
    } else {
        group = std::make_unique<TabbedGroup>(name);
    }
    // Attributes come before the pages and the first selection, which depends on mSetActiveOnShow.
    group->ReadAttributes(node, name, builder);

    // The pages, then the first selection.
    ForEachChildNode(
        node, context, "controller",
        [&](XmlNode* child) {
            SmartComponent* control = Widget(child, "control", name, builder);
            auto* button = dynamic_cast<Button*>(control);
            // A controller may leave out its control and then has a page without a button. A
            // control that exists but is not a Button is an error.
            if (control != nullptr && button == nullptr)
                KESTOVA_THROW("Controller (" + control->getName().toStdString() + ") on group " + name +
                              " should be a toggle button");
            group->AddConnection(button, Widget(child, "component", name, builder),
                                 Widget(child, "component_off", name, builder));
        },
        0);
    if (defaultChild != nullptr) {
        const std::size_t count = group->mConnections.size();
        if (SmartComponent* shown = Widget(defaultChild, "component", name, builder)) {
            if (count == 1) {
                // Naming the off widget starts the group switched off, and naming another widget
                // starts it on. This happens regardless of mSetActiveOnShow.
                group->SetSinglePageOn(shown != group->mOffComponent);
            } else if (group->mSetActiveOnShow) {
                // A widget that is not the page of some connection selects nothing, and the first
                // page stays shown as AddConnection left it.
                for (std::size_t i = 0; i < count; ++i) {
                    if (group->mConnections[i].mPage == shown)
                        group->SelectPage(static_cast<std::int32_t>(i), false);
                }
            }
        } else {
            const XmlAttribute* idx = defaultChild->first_attribute("idx");
            // In a plain group a missing idx becomes -1, which SelectPage refuses when there are
            // several pages and takes as off when there is one. TabbedGroupControlled::SelectPage
            // ignores the number and reads the parameter.
            const std::int32_t index = idx != nullptr ? LenientInt(xml_tools::AttributeText(idx)) : -1;
            if (group->mSetActiveOnShow)
                group->SelectPage(index, false);
        }
    }
    // A controlled group whose item count differs from its pages would show no page for some
    // values: always refused.
    group->CheckParameter();
    return group;
}

} // namespace Kestova::JuceKestovaLib
