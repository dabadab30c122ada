/*
 * Turns a left press into a blocking menu whose choice flips the shared tip parameters or asks a
 * MessagePopup before firing the removal signal. No copy of the on or edit state is kept: each
 * opening reads the parameters afresh. InitAfterAllGUILoaded must run before the preview or the
 * confirmation can work, because it looks up the linked button and the popup by name. From then on
 * the linked button's enter, exit and click callbacks drive the hover parameter without the menu
 * being opened.
 */
#include "jucekestovalib/src/widgets/HighlightMenu.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

const std::vector<std::string>& MenuRoles()
{
    // The order must match the Role enum, since GetRoleIds() is indexed with a Role: kHover is 2
    // and so means the third name.
    static const std::vector<std::string> roles = {"highlight-on", "highlight-edit", "highlight-hover"};
    return roles;
}

HighlightMenu::MenuRunner& MenuRunnerSlot()
{
    static HighlightMenu::MenuRunner runner;
    return runner;
}

} // namespace

void HighlightMenu::SetMenuRunner(MenuRunner runner) { MenuRunnerSlot() = std::move(runner); }

std::unique_ptr<HighlightMenu> HighlightMenu::Create(XmlNode* element, const std::string& name,
                                                     BuilderContext& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    // The linked button is the element's own attribute (a style shared by several menus cannot
    // name each one's button).
    const std::string linked = GetRequiredStringAttribute("button", element, nullptr, context.mStringConstants, name);
    auto menu = std::make_unique<HighlightMenu>(name, toggle.mLatching, context.mGenerator, parameters.mIds,
                                                parameters.mTitles, linked);
    SetToggleAttributes(*menu, toggle);
    if (WantsIcon(element, context))
        SetTextAttributes(*menu, GetIconAttribute(element, context));
    return menu;
}

HighlightMenu::HighlightMenu(const std::string& name, bool latching, IParameterControllerGenerator* generator,
                             const std::vector<std::uint32_t>& boundIds, const std::vector<std::string>& boundRoles,
                             const std::string& linkedButtonName)
    : Button(name, latching)
    , IViewControlledWithParamList(generator, this, MenuRoles().size(), MenuRoles(), boundIds, boundRoles)
    , ISmartComponentListener(name)
    , mLinkedButtonName(linkedButtonName)
{
    // Every role is checked here because ValueOf and Write index the bound ids without a check of
    // their own.
    for (std::size_t role = kOn; role <= kHover; ++role)
        CheckRequiredParam(name, role);
    RegisterSignal("RemoveAll", &mRemoveAll);
}

HighlightMenu::~HighlightMenu()
{
    if (mLinkedButton != nullptr)
        mLinkedButton->RemoveListener(this);
}

void HighlightMenu::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // Climb to the outermost SmartComponent, stepping over plain JUCE parents, so that the lookups
    // below search the whole view and not just this branch.
    SmartComponent* root = this;
    for (juce::Component* up = getParentComponent(); up != nullptr; up = up->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(up))
            root = smart;
    // Without this, a repeated call could leave this object listening to the earlier button as
    // well.
    if (mLinkedButton != nullptr)
        mLinkedButton->RemoveListener(this);
    mLinkedButton = root->GetChild(mLinkedButtonName, true);
    if (mLinkedButton != nullptr)
        mLinkedButton->AddListener(this);
    mPopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mPopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

float HighlightMenu::ValueOf(Role role)
{
    const std::int32_t id = GetRoleIds()[role];
    const float value = GetParameterController(id).GetValue();
    // NaN and infinity read as 0, so a broken value counts as off and is not copied to kHover by
    // the click handler.
    return std::isfinite(value) ? value : 0.0f;
}

void HighlightMenu::Write(Role role, float value) { SetValueForParam(GetRoleIds()[role], value, false); }

void HighlightMenu::mouseDown(const juce::MouseEvent& e)
{
    // Handlers run by the base class may delete this menu, so the safe pointer is tested before
    // isEnabled() is called.
    juce::Component::SafePointer<HighlightMenu> self(this);
    Button::mouseDown(e);
    if (self != nullptr && isEnabled() && e.mods.isLeftButtonDown())
        ShowMenu();
}

void HighlightMenu::ShowMenu()
{
    const bool on = ValueOf(kOn) > 0.5f;
    const bool edit = ValueOf(kEdit) > 0.5f;
    juce::PopupMenu menu;
    menu.addSectionHeader("Sound Design Tips");
    menu.addItem(kShowTips, "Show Tips", true, on);
    menu.addItem(kEditTips, "(Advanced) Edit Tips", true, edit);
    menu.addSeparator();
    menu.addItem(kRemoveAll, "Remove All", true, false);
    // The menu call blocks, and this component can be destroyed meanwhile, so no member may be
    // touched afterwards until self is tested. A dismissed menu gives 0 and ends in the default
    // case.
    juce::Component::SafePointer<HighlightMenu> self(this);
    int choice = 0;
    if (MenuRunnerSlot()) {
        choice = MenuRunnerSlot()(menu, *this);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        choice = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(this));
#endif
    }
    if (self == nullptr)
        return;
    switch (choice) {
    case kShowTips:
        Write(kOn, on ? 0.0f : 1.0f);
        break;
    case kEditTips:
        if (edit) {
            Write(kEdit, 0.0f);
        } else {
            // Switching edit on also turns the tips on: from kOn 0 and kEdit 0, both become 1.
            // Switching edit off leaves kOn as it is.
            Write(kEdit, 1.0f);
            Write(kOn, 1.0f);
        }
        break;
    case kRemoveAll: {
        if (mPopup == nullptr)
            return;
        mPopup->Reset();
        mPopup->SetTitle("Remove Tips");
        mPopup->SetMessage("Are you sure you want to remove all Sound Design Tips from this preset ?");
        // The popup can outlive this menu, so the callback holds a safe pointer and not a bare
        // this.
        mPopup->SetButton(0, "Ok", [self] {
            if (self != nullptr)
                self->ConfirmRemoveAll();
            return true;
        }, true);
        mPopup->SetButton(1, "Cancel", [] { return true; }, true);
        mPopup->Show("");
        break;
    }
    default:
        break;
    }
}

void HighlightMenu::ConfirmRemoveAll() { mRemoveAll(); }

void HighlightMenu::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A click sets the preview to the tips' own state: with kOn at 0 it ends although the pointer
    // is still over the button, with kOn at 1 it stays.
    if (component == mLinkedButton && component != nullptr)
        Write(kHover, ValueOf(kOn));
}

void HighlightMenu::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mLinkedButton)
        return;
    Write(kHover, 1.0f);
    if (Signal<void(int)>* changed = GetDiscreteParameterValueChangedSignal())
        (*changed)(1);
}

void HighlightMenu::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || component != mLinkedButton)
        return;
    Write(kHover, 0.0f);
    if (Signal<void(int)>* changed = GetDiscreteParameterValueChangedSignal())
        (*changed)(0);
}

void HighlightMenu::onSmartComponentDeleted(SmartComponent* component)
{
    // Drop the raw pointer so that neither the destructor nor a later init calls RemoveListener on
    // a dead component.
    if (component == mLinkedButton)
        mLinkedButton = nullptr;
}

} // namespace Kestova::JuceKestovaLib
