// The bank and type chooser.

#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/PresetNaming.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

BrowserCombobox::MenuRunner& ComboboxMenuRunner()
{
    static BrowserCombobox::MenuRunner runner;
    return runner;
}

std::vector<ISmartComponentListener*> Copy(const std::set<ISmartComponentListener*>& listeners)
{
    return {listeners.begin(), listeners.end()};
}

} // namespace

void BrowserCombobox::SetMenuRunner(MenuRunner runner)
{
    ComboboxMenuRunner() = std::move(runner);
}

std::unique_ptr<SmartComponent> BrowserCombobox::Create(XmlNode* element, const std::string& name,
                                                        BuilderContext& context,
                                                        WrapperLib::IPresetManager* presetManager)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    bool fixedButtonWidth = false;
    if (const XmlAttribute* at = FindAttribute("fixed-button-w", element, style))
        fixedButtonWidth = xml_tools::GetBoolAttribute(at, xml_tools::NodeName(element), context.mConstants);
    const std::string itemType =
        GetRequiredStringAttribute("item-type", element, style, context.mStringConstants, "");
    RequireBrowserController(presetManager);
    auto combobox = std::make_unique<BrowserCombobox>(name, *presetManager, fixedButtonWidth);
    combobox->SetItemType(itemType == "Types" ? kTypes : itemType == "Packs" ? kPacks : kNoItems);
    return combobox;
}

BrowserCombobox::BrowserCombobox(const std::string& name, WrapperLib::IPresetManager& presetManager,
                                 bool fixedButtonWidth)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"),
      mBrowserController(RequireBrowserController(&presetManager)), mPresetManager(presetManager),
      mFixedButtonWidth(fixedButtonWidth)
{
    // The chooser keeps its text for whoever asks it, but only its text box shows the text: drawn
    // by the chooser as well, it showed through the box a second time, centred.
    mTextDisplay = false;
    RegisterSignal("TextIsEditable", &mTextIsEditableSignal);
    RegisterSlot<void()>("SetEllipsis", [this] { Narrow(true); });
    RegisterSlot<void()>("SetNoEllipsis", [this] { Narrow(false); });
}

BrowserCombobox::~BrowserCombobox()
{
    ExpireSlotConnections();
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
    if (mButton != nullptr)
        mButton->RemoveListener(this);
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    for (const ChildEntry& entry : GetChildEntries()) {
        SmartComponent* child = entry.mChild.get();
        if (child == nullptr)
            continue;
        const std::string childName = child->getName().toStdString();
        if (childName.find("text") != std::string::npos) {
            mTextBox = dynamic_cast<JuceKestovaLib::TextBox*>(child);
            if (mTextBox == nullptr)
                throw std::runtime_error("TextBox is nullptr");
        } else if (childName.find("button") != std::string::npos) {
            mButton = dynamic_cast<Button*>(child);
            if (mButton == nullptr)
                throw std::runtime_error("button is nullptr");
        }
    }
    if (mTextBox != nullptr) {
        const TypedTextRule rule = GetTypedTextRule(PresetTextField::BrowserCombobox);
        mTextBox->SetInputRestriction(0, rule.mAllowed);
        // The field must want the keys or a click on it could never give it any.
        mTextBox->GetEditor().setWantsKeyboardFocus(true);
        if (!mTextBox->isEnabled())
            mTextBox->setEnabled(true);
        mTextBox->AddListener(this);
    }
    if (mButton != nullptr)
        mButton->AddListener(this);
}

void BrowserCombobox::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == static_cast<SmartComponent*>(mTextBox))
        mTextBox = nullptr;
    if (component == static_cast<SmartComponent*>(mButton))
        mButton = nullptr;
}

// ---- Text ---------------------------------------------------------------------------------------

void BrowserCombobox::SetText(const std::string& text)
{
    SmartComponent::SetText(text);
    if (mTextBox == nullptr)
        return;
    mTextBox->SetText(text);
    mTextBox->repaint();
}

std::string BrowserCombobox::GetEditorText() const
{
    return mTextBox != nullptr ? mTextBox->GetEditor().getText().toStdString() : std::string();
}

void BrowserCombobox::CommitTypedText()
{
    if (mTextBox != nullptr)
        mTextBox->CommitEditorText();
}

void BrowserCombobox::SetParentType(const std::string& type)
{
    mCurrentType = type;
    mPreviousType = type;
}

void BrowserCombobox::SetTextEditable(bool editable)
{
    if (mTextBox == nullptr)
        return;
    // SetEditable(false) takes the editor's text in and drops the focus.
    mTextBox->SetEditable(editable);
    mTextIsEditableSignal(mTextBox->IsEditable() ? 1 : 0);
    if (editable && mItemType == kTypes)
        mTextBox->OnFocusChange(true);
}

bool BrowserCombobox::Ellipsizes() const
{
    return mTextBox != nullptr && mTextBox->GetTextBoxAttributes().mEllipsize;
}

void BrowserCombobox::KeepButtonSquare()
{
    if (mButton != nullptr && !mFixedButtonWidth)
        mButton->setSize(getHeight(), mButton->getHeight());
}

void BrowserCombobox::Narrow(bool narrow)
{
    if (narrow == mTextNarrowed || !Ellipsizes())
        return;
    mTextNarrowed = narrow;
    mTextBox->setSize(mTextBox->getWidth() + (narrow ? -getHeight() : getHeight()), mTextBox->getHeight());
    KeepButtonSquare();
}

void BrowserCombobox::enablementChanged()
{
    SmartComponent::enablementChanged();
    if (mInEnablementChange || mTextBox == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard(mInEnablementChange, true);
    if (isEnabled()) {
        SetTextEditable(mItemType != kTypes);
        mTextBox->setEnabled(true);
        mTextBox->SetEditingColours(true);
        if (mButton != nullptr) {
            mButton->setEnabled(true);
            mButton->setVisible(true);
        }
        Narrow(true);
    } else {
        mTextBox->setEnabled(false);
        mTextBox->OnFocusChange(false);
        if (mButton != nullptr) {
            mButton->setEnabled(false);
            mButton->setVisible(false);
        }
        Narrow(false);
    }
    // The narrowed flag follows the width change made here, not the text's ellipsis: taken from the
    // ellipsis, a later "SetEllipsis" would narrow the box a second time.
    if (Ellipsizes())
        KeepButtonSquare();
}

// ---- Menu ---------------------------------------------------------------------------------------

void BrowserCombobox::ReloadItems()
{
    if (mItemType == kPacks)
        mItems = mBrowserController.GetPackNames(mBrowserController.IsSoundDesignMode() ? 2 : 1);
    else if (mItemType == kTypes)
        mItems = mBrowserController.GetTypeNamesForInstruments();
    else
        mItems.clear();
}

juce::PopupMenu BrowserCombobox::BuildMenu()
{
    juce::PopupMenu menu;
    const std::string current = mTextBox != nullptr ? mTextBox->GetText() : std::string();
    if (mItemType == kPacks) {
        ReloadItems();
        for (std::size_t i = 0; i < mItems.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(mItems[i].c_str()), true, mItems[i] == current);
        return menu;
    }
    if (mItemType != kTypes)
        return menu;
    ReloadItems();
    mAllSubtypes.clear();
    mSubtypeTotals.clear();
    std::vector<juce::PopupMenu> submenus(mItems.size());
    int id = 1;
    for (std::size_t t = 0; t < mItems.size(); ++t) {
        mSubtypes = mBrowserController.GetSubtypeNames(mItems[t]);
        for (const std::string& subtype : mSubtypes) {
            submenus[t].addItem(id++, juce::String::fromUTF8(subtype.c_str()), true, false);
            mAllSubtypes.push_back(subtype);
        }
        mSubtypeTotals.push_back(static_cast<int>(mAllSubtypes.size()));
    }
    for (std::size_t t = 0; t < mItems.size(); ++t) {
        submenus[t].addItem(id++, kNewSubtypeText, true, false);
        menu.addSubMenu(juce::String::fromUTF8(mItems[t].c_str()), submenus[t], true, juce::Image(), false);
    }
    return menu;
}

void BrowserCombobox::ApplyMenuChoice(int id)
{
    if (id <= 0 || mTextBox == nullptr)
        return;
    if (mItemType == kPacks) {
        if (static_cast<std::size_t>(id) > mItems.size())
            return;
        mSelectedIndex = id - 1;
        mTextBox->SetText(mItems[static_cast<std::size_t>(id - 1)]);
        mTextBox->NotifyEditFinished(true);
        return;
    }
    if (mItemType != kTypes)
        return;
    // The types the menu showed; the ids follow them.
    const TextList shown = mItems;
    ReloadItems();
    const int subtypeCount = static_cast<int>(mAllSubtypes.size());
    if (id <= subtypeCount) {
        for (std::size_t t = 0; t < mSubtypeTotals.size() && t < shown.size(); ++t)
            if (mSubtypeTotals[t] >= id) {
                mCurrentType = shown[t];
                break;
            }
        mSubtypes = mBrowserController.GetSubtypeNames(mCurrentType);
        mTextBox->SetText(mAllSubtypes[static_cast<std::size_t>(id - 1)]);
        mTextBox->NotifyEditFinished(true);
        return;
    }
    const int type = id - subtypeCount - 1;
    if (type < 0 || static_cast<std::size_t>(type) >= shown.size())
        return;
    mPreviousType = mCurrentType;
    mCurrentType = shown[static_cast<std::size_t>(type)];
    mTextBox->SetText("");
    SetTextEditable(true);
}

void BrowserCombobox::OpenMenu()
{
    juce::PopupMenu menu = BuildMenu();
    if (mItemType == kTypes)
        menu.setLookAndFeel(&getLookAndFeel());
    juce::Component::SafePointer<BrowserCombobox> self(this);
    int chosen = 0;
    if (ComboboxMenuRunner()) {
        chosen = ComboboxMenuRunner()(menu, *this);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        chosen = menu.showMenu(juce::PopupMenu::Options()
                                   .withTargetComponent(this)
                                   .withMinimumWidth(getWidth())
                                   .withMaximumNumColumns(1));
#endif
    }
    if (self != nullptr)
        ApplyMenuChoice(chosen);
}

// ---- Children -----------------------------------------------------------------------------------

void BrowserCombobox::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    juce::Component::SafePointer<BrowserCombobox> self(this);
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    for (ISmartComponentListener* listener : Copy(GetListeners())) {
        if (self == nullptr)
            return;
        listener->onSmartComponentClicked(this, here);
    }
    if (self != nullptr && component == static_cast<SmartComponent*>(mButton))
        OpenMenu();
}

void BrowserCombobox::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent& e)
{
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    for (ISmartComponentListener* listener : Copy(GetListeners()))
        listener->onSmartComponentDoubleClicked(this, here);
}

void BrowserCombobox::onSmartComponentTextEditFinished(SmartComponent*, bool committed)
{
    if (mItemType == kTypes && mTextBox != nullptr && mTextBox->GetText().empty() && !mPreviousType.empty())
        mCurrentType = mPreviousType;
    juce::Component::SafePointer<BrowserCombobox> self(this);
    for (ISmartComponentListener* listener : Copy(GetListeners())) {
        if (self == nullptr)
            return;
        listener->onSmartComponentTextEditFinished(this, committed);
    }
    if (self != nullptr && mItemType == kTypes)
        SetTextEditable(false);
}

} // namespace Kestova::JuceKestovaLib
