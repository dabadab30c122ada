// The preset loader widget.

#include "jucekestovalib/src/PresetBrowserViews/PresetLoaderComponent.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include <boost/any.hpp>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Builds a preset name display from GUI XML and turns a press on it into a menu choice that goes
// out as a signal. The menu member holds the selected identity and part, which the display, hover
// and press code read back. A press is announced on the popup signal, runs the menu and, on a
// positive result, passes through SetPreset, which updates the text and emits the loader's own
// name. Listeners therefore learn which loader changed, not which preset was chosen.
std::int32_t PresetLoaderComponent::ParseMode(const std::string& text)
{
    if (text == "single")
        return PresetPopupMenu::kSingle;
    if (text == "multi")
        return PresetPopupMenu::kMulti;
    return PresetPopupMenu::kAll;
}

std::unique_ptr<SmartComponent> PresetLoaderComponent::Create(XmlNode* element, const std::string& name,
                                                              BuilderContext& context,
                                                              WrapperLib::IPresetManager* manager)
{
    // The style is looked up on the element alone, as no style is known yet; afterwards it backs
    // up the other attributes.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    std::int32_t mode = PresetPopupMenu::kAll;
    if (const XmlAttribute* a = FindAttribute("mode", element, style))
        mode = ParseMode(std::string(a->value(), a->value_size()));
    bool displayMultiChild = true;
    if (const XmlAttribute* a = FindAttribute("display-multi-child", element, style))
        displayMultiChild = xml_tools::GetBoolAttribute(a, "presetloader");
    bool displayPresetName = true;
    if (const XmlAttribute* a = FindAttribute("display-preset-name", element, style))
        displayPresetName = xml_tools::GetBoolAttribute(a, "presetloader");
    return std::make_unique<PresetLoaderComponent>(name, manager, mode, displayMultiChild, displayPresetName);
}

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, WrapperLib::IPresetManager* manager,
                                             std::int32_t mode, bool displayMultiChild, bool displayPresetName)
    : SmartComponent(name), mManager(manager), mDisplayPresetName(displayPresetName),
      mMenu(manager, mode, displayMultiChild)
{
    RegisterSignal("PresetLoader_OpenPopup", &mOpenPopup);
    RegisterSignal("CurrentPresetNameHovered", &mPresetNameHovered);
    // The listeners hear the press when the button goes down, as the menu opens then.
    SetClickOnMouseDown(true);
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    mOpenPopup.disconnect_all_slots();
    mPresetNameHovered.disconnect_all_slots();
}

void PresetLoaderComponent::SetPreset(const PresetDataId& identity, bool notify)
{
    mMenu.mSelectedIdentity = identity;
    if (mDisplayPresetName)
        SetText(identity.mName);
    repaint();
    if (!notify)
        return;
    // The entry holds a type-erased signal pointer. The any_cast yields null when the stored type
    // differs, so a signal with another signature is skipped instead of called wrongly.
    SignalSlotEntry entry;
    if (GetSignal("ComponentChanged", entry))
        if (auto* const* signal = boost::any_cast<Signal<void(const std::string&)>*>(&entry.mHolder))
            (**signal)(getName().toStdString());
}

void PresetLoaderComponent::UpdateDisplayedName()
{
    if (!mDisplayPresetName)
        return;
    const std::string mark = mManager != nullptr ? mManager->GetModifiedMark() : std::string();
    std::string text = GetText();
    if (!text.empty()) {
        // A text ending in '*' or in the mark's last character counts as marked. With the mark
        // "*", "Bass" becomes "Bass*" and a second call leaves it alone.
        if (text.back() != '*' && (mark.empty() || text.back() != mark.back()))
            text += mark;
    } else {
        text = mMenu.mSelectedIdentity.mName + mark;
    }
    SetText(text);
    repaint();
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent&)
{
    const PresetDataId& selected = mMenu.mSelectedIdentity;
    std::string text = selected.mName;
    // Only an identity of mode 1 gets the part name after the preset name.
    if (selected.mMode == 1)
        text += " " + MakePartName(mMenu.mSelectedPart, static_cast<unsigned>(selected.mInstrumentId)).second;
    mPresetNameHovered(text);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent&) { mPresetNameHovered(std::string()); }

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    for (const juce::Component* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (!parent->isEnabled())
            return;
    mOpenPopup(getName().toStdString());
    // Handlers run by the base class may delete this component; the SafePointer then turns null
    // and no member is touched afterwards.
    juce::Component::SafePointer<PresetLoaderComponent> self(this);
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    // The identity is copied because SetPreset assigns to the very field it would otherwise refer
    // to.
    if (mMenu.ShowPopupMenu(PresetPopupMenu::kByPack, true) > 0 && self != nullptr)
        SetPreset(PresetDataId(mMenu.mSelectedIdentity), true);
}

void PresetLoaderComponent::enablementChanged()
{
    bool enabled = isEnabled();
    // One disabled ancestor is enough to show the loader as disabled, and the walk stops there.
    for (const juce::Component* parent = getParentComponent(); enabled && parent != nullptr;
         parent = parent->getParentComponent())
        enabled = parent->isEnabled();
    SetForegroundColour(enabled ? juce::Colour(0x00FFFFFFu) : GetDisableColour());
    SmartComponent::enablementChanged();
}

} // namespace Kestova::JuceKestovaLib
