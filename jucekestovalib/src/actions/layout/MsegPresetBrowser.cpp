/*
 * Turns a row of preset buttons into a scrolling window and passes presses on to the preset
 * manager. Children are collected by name once they are loaded, then checked against the manager's
 * factory list when the whole GUI exists. mFirstVisible is the only scroll state: the click
 * handler moves it, and UpdateButtons derives button positions, visibility and scroll button
 * states from it. A press on a preset sends the button's index and mTargetId, which follows the
 * bound parameter, to the manager; a failed load ends in the message popup.
 */
#include "jucekestovalib/src/actions/layout/MsegPresetBrowser.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

MsegPresetBrowser::MsegPresetBrowser(const std::string& name, IParameterControllerGenerator* generator,
                                     std::uint32_t paramId, unsigned scrollStep)
    : SmartComponent(name), IViewControlled(generator, paramId, this), ISmartComponentListener(name), mScrollStep(scrollStep)
{
    RegisterSignal<void()>("PresetLoaded", &mPresetLoaded);
}

MsegPresetBrowser::~MsegPresetBrowser()
{
    // The children are not owned here, only listened to, so the destructor just takes this object
    // off their listener lists and off the manager's handlers. The pointers may be null or the
    // lists empty if loading stopped early or a child was deleted first.
    mSlots.clear();
    for (SmartComponent* button : mPresetButtons)
        button->RemoveListener(this);
    if (mLeftScrollButton != nullptr)
        mLeftScrollButton->RemoveListener(this);
    if (mRightScrollButton != nullptr)
        mRightScrollButton->RemoveListener(this);
    if (mManager != nullptr)
        mManager->RemoveHandler(this);
}

std::unique_ptr<MsegPresetBrowser> MsegPresetBrowser::Create(XmlNode* node, const std::string& name,
                                                             BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    unsigned step = 1;
    if (const XmlAttribute* a = node->first_attribute("scroll-step")) {
        // Text that is not a number makes atoi return 0, so "abc", "0" and "-3" all end up as a
        // step of 1.
        const int value = std::atoi(std::string(a->value(), a->value_size()).c_str());
        // A step of 0 would never move the window.
        step = value > 0 ? static_cast<unsigned>(value) : 1u;
    }
    auto browser = std::make_unique<MsegPresetBrowser>(name, context.mGenerator, parameters.mId, step);
    // Reads the parameter once now, so mTargetId is right before the first change notice arrives.
    browser->UpdateViewFromModel(static_cast<std::int32_t>(parameters.mId));
    return browser;
}

void MsegPresetBrowser::UpdateAfterChildrenLoading()
{
    const std::string n = getName().toStdString();
    mLeftScrollButton = GetChild(n + "_ScrollLeft", false);
    if (mLeftScrollButton == nullptr)
        throw CException("Mseg Preset Browser : No left scroll button defined",
                         "jucekestovalib/src/widgets/MsegPresetBrowser", 84);
    mLeftScrollButton->AddListener(this);
    mRightScrollButton = GetChild(n + "_ScrollRight", false);
    if (mRightScrollButton == nullptr)
        throw CException("Mseg Preset Browser : No right scroll button defined",
                         "jucekestovalib/src/widgets/MsegPresetBrowser", 90);
    mRightScrollButton->AddListener(this);
    // Numbering starts at 1 and ends at the first gap: with Slot1, Slot2 and Slot4 only two slots
    // are found. The preset buttons below follow the same rule.
    for (int k = 1;; ++k) {
        SmartComponent* slot = GetChild(n + "_Slot" + std::to_string(k), false);
        if (slot == nullptr)
            break;
        mSlots.push_back(slot);
    }
    for (int k = 1;; ++k) {
        SmartComponent* button = GetChild(n + "_Preset" + std::to_string(k), false);
        if (button == nullptr)
            break;
        button->AddListener(this);
        mPresetButtons.push_back(button);
    }
}

void MsegPresetBrowser::InitAfterAllGUILoaded()
{
    if (mManager == nullptr)
        throw CException("Mseg Preset Browser : no manager linked.", "jucekestovalib/src/widgets/MsegPresetBrowser", 65);
    // A button's position in the list is also the preset index handed to the manager, so both
    // counts have to match exactly.
    if (mManager->GetFactoryNames().size() != mPresetButtons.size())
        throw CException("Mseg Preset Browser : Number of buttons and presets don't match.",
                         "jucekestovalib/src/widgets/MsegPresetBrowser", 69);
    // Climbs to the outermost SmartComponent, passing over plain JUCE parents on the way, because
    // the popup is looked up from there.
    SmartComponent* root = this;
    for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            root = smart;
    mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    UpdateButtons();
}

void MsegPresetBrowser::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // Layout can run before the children are collected, and then there is nothing to place. The
    // base layout goes first because UpdateButtons copies the slots' bounds.
    if (!mSlots.empty() && !mPresetButtons.empty() && mLeftScrollButton != nullptr && mRightScrollButton != nullptr)
        UpdateButtons();
}

void MsegPresetBrowser::UpdateButtons()
{
    for (std::size_t i = 0; i < mPresetButtons.size(); ++i) {
        SmartComponent* button = mPresetButtons[i];
        // With 10 buttons, 4 slots and mFirstVisible 3, buttons 3 to 6 take slots 0 to 3 and the
        // others are hidden. JUCE bounds are relative to the parent, so a button and its slot line
        // up only under the same parent.
        if (i >= mFirstVisible && i < mFirstVisible + mSlots.size()) {
            button->setVisible(true);
            button->toFront(false);
            button->setBounds(mSlots[i - mFirstVisible]->getBounds());
        } else {
            button->setVisible(false);
            button->toBack();
        }
    }
    const auto enable = [](SmartComponent* button, bool on) {
        if (button != nullptr && button->isEnabled() != on) {
            button->setEnabled(on);
            button->repaint();
        }
    };
    enable(mLeftScrollButton, mFirstVisible != 0);
    enable(mRightScrollButton, mFirstVisible + mSlots.size() != mPresetButtons.size() &&
                                   mFirstVisible + mSlots.size() < mPresetButtons.size());
}

void MsegPresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const std::size_t buttons = mPresetButtons.size();
    const std::size_t slots = mSlots.size();
    // The null test matters after a child's deletion, when both scroll pointers are null and a
    // null component would otherwise match.
    if (component == mLeftScrollButton && component != nullptr) {
        if (mFirstVisible == 0)
            return;
        // The comparison comes before the subtraction because the values are unsigned: from 2 with
        // step 3 the window stops at 0 instead of wrapping round.
        mFirstVisible = mFirstVisible <= mScrollStep ? 0 : mFirstVisible - mScrollStep;
        UpdateButtons();
        return;
    }
    if (component == mRightScrollButton && component != nullptr) {
        // More slots than buttons: the window never needs to move.
        if (mFirstVisible + slots >= buttons)
            return;
        // The last window stays full: 10 buttons, 4 slots and step 4 go 0, 4, 6. The test above
        // keeps buttons - slots from wrapping.
        mFirstVisible = std::min(mFirstVisible + mScrollStep, buttons - slots);
        UpdateButtons();
        return;
    }
    const auto at = std::find(mPresetButtons.begin(), mPresetButtons.end(), component);
    if (at != mPresetButtons.end())
        LoadPresetButton(static_cast<std::size_t>(at - mPresetButtons.begin()));
}

void MsegPresetBrowser::LoadPresetButton(std::size_t index)
{
    if (mManager == nullptr)
        return;
    IUndoSystem* undo = mUndo != nullptr ? mUndo : mManager->GetUndoSystem();
    // Opens a transaction only if none is running; otherwise the load joins the caller's, and the
    // caller closes it.
    const bool group = undo != nullptr && !undo->IsInTransaction();
    if (group) {
        undo->BeginTransaction("MSEG Envelope : Preset Load", true);
        const auto loaded = [this] {
            mPresetLoaded();
            return true;
        };
        undo->AddLambdaChange(loaded, loaded, "");
    }
    // A value index of 0 gives target -1, which the manager refuses as a target.
    const bool done = mTargetId >= 0 && mManager->LoadPreset(index, static_cast<std::size_t>(mTargetId));
    // This call leaves done false, so control goes on to the popup, which shows the manager's
    // error text.
    if (!done && mTargetId < 0)
        mManager->LoadPreset(index, static_cast<std::size_t>(-1));
    if (done) {
        mPresetLoaded();
    } else if (mMessagePopup != nullptr) {
        mMessagePopup->Reset();
        mMessagePopup->SetTitle("Error");
        mMessagePopup->SetMessage(mManager->GetErrorText());
        mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
        mMessagePopup->Show({});
    }
    if (group)
        undo->EndTransaction(false);
}

void MsegPresetBrowser::UpdateViewFromModel(std::int32_t)
{
    if (GetEntries().empty() || GetEntries()[0].mController == nullptr)
        return;
    // The parameter counts from 1 and the target from 0: a value of 3 selects target 2.
    mTargetId = static_cast<std::int64_t>(GetEntries()[0].mController->GetDiscreteValue()) - 1;
}

void MsegPresetBrowser::onSmartComponentDeleted(SmartComponent*)
{
    // Whichever child goes, all pointers are dropped at once, so the destructor and later clicks
    // find nothing to touch.
    mPresetButtons.clear();
    mLeftScrollButton = nullptr;
    mRightScrollButton = nullptr;
    mSlots.clear();
}

} // namespace Kestova::JuceKestovaLib::Actions
