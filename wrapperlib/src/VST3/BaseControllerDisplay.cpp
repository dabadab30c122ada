// The hardware display's side of the plug-in controller: what a moved control shows on the
// controller keyboard's display and in the editor's message line.

#include "wrapperlib/src/VST3/BaseControllerDisplayHost.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// The first message area of the editor, depth first.
JuceKestovaLib::MessageManager* FindMessageArea(juce::Component& component)
{
    // The component itself is tested before its children, and the first match ends the search, so
    // with several message areas the one met first in child order is used. Null means the tree has
    // none.
    if (auto* messages = dynamic_cast<JuceKestovaLib::MessageManager*>(&component))
        return messages;
    for (juce::Component* child : component.getChildren())
        if (JuceKestovaLib::MessageManager* found = FindMessageArea(*child))
            return found;
    return nullptr;
}

} // namespace

// Entry point for a control moved over MIDI. It decides whether there is anywhere to show the
// move, hides competing tooltips, then passes the value to mHardwareDisplay, whose texts come back
// through DisplayHost to the keyboard, the editor or both.
void BaseController::ShowMidiControlledParam(std::uint32_t paramId, float value)
{
    // A keyboard whose description asks for values shows the move, and the editor's tooltips
    // and read-outs give way to that display. Without one the open editor's message line stands
    // in for it (the display host writes there too), so a learned controller's move still shows.
    const bool keyboard = mOutputMidiManager != nullptr && mOutputMidiManager->ShowsParamDisplay();
    if (!keyboard && GetEditorTree() == nullptr)
        return;
    // The keyboard test sits in the loop condition, so with only an editor open the loop does not
    // run and the tooltips stay.
    for (std::int32_t slot = 0; keyboard && slot < static_cast<std::int32_t>(kSlotCount); ++slot) {
        // Slot 0's builder belongs to the main view, while the other slots keep their own. Either
        // can be null, for instance when there is no view.
        JuceKestovaLib::DeclarativeUI::UIBuilder* builder =
            slot == 0 ? (mViewComp != nullptr ? mViewComp->GetUIBuilder() : nullptr)
                      : mSlots[static_cast<std::size_t>(slot)].mUIBuilder.get();
        if (builder != nullptr && builder->GetContext().mParamTooltipManager != nullptr)
            builder->GetContext().mParamTooltipManager->HideTooltip();
    }
    // Both objects are made on first use and kept for later moves. The host has to come first,
    // because the display is constructed on a reference to it and needs it for as long as it
    // lives.
    if (mDisplayHost == nullptr)
        mDisplayHost = std::make_unique<DisplayHost>(*this);
    if (mHardwareDisplay == nullptr)
        mHardwareDisplay = std::make_unique<OutputHWDisplay>(*mDisplayHost);
    mHardwareDisplay->UpdateParamDisplay(paramId, value);
}

// Without an open editor, or in one without a message area, the text is dropped. An empty text
// takes the current message away.
void BaseController::ShowEditorDisplayText(const std::string& text)
{
    juce::Component* tree = GetEditorTree();
    JuceKestovaLib::MessageManager* messages = tree != nullptr ? FindMessageArea(*tree) : nullptr;
    if (messages == nullptr)
        return;
    if (text.empty())
        messages->HideMessage();
    else
        messages->HoldMessage(text);
}

void BaseController::DisplayHost::SetHardwareDisplayText(const std::string& text)
{
    // Asked again here because ShowMidiControlledParam also runs the display for an open editor
    // alone, and then no keyboard wants the text.
    if (mController.mOutputMidiManager != nullptr && mController.mOutputMidiManager->ShowsParamDisplay())
        mController.SetHardwareDisplayText(text);
}

void BaseController::DisplayHost::SetEditorDisplayText(const std::string& text)
{
    mController.ShowEditorDisplayText(text);
}

// Null stands for an unknown id. The parameter is looked up first because GetDescriptor returns a
// reference and so cannot answer "none" itself. The pointer leads into the controller's
// descriptors and is not the caller's to delete.
const ParamDescriptor* BaseController::DisplayHost::GetDisplayDescriptor(std::uint32_t paramId) const
{
    if (mController.FindExistingParameter(paramId) == nullptr)
        return nullptr;
    return &mController.mParamDescProxy.GetDescriptor(paramId);
}

// An unknown id gives an empty name, so the caller need not check the id first.
std::string BaseController::DisplayHost::GetDisplayParamName(std::uint32_t paramId) const
{
    const BaseParameter* param = mController.FindExistingParameter(paramId);
    return param != nullptr ? param->GetName() : std::string();
}

// An unknown id gives an empty list, the same as a parameter without item names.
std::vector<std::string> BaseController::DisplayHost::GetDisplayItemNames(std::uint32_t paramId) const
{
    const BaseParameter* param = mController.FindExistingParameter(paramId);
    return param != nullptr ? param->GetItemNames() : std::vector<std::string>();
}

std::string BaseController::DisplayHost::GetSourceDisplayName(std::uint32_t paramId) const
{
    return mController.mParamMappingMgr->GetParamDisplayName(static_cast<std::int32_t>(paramId), true);
}

bool BaseController::DisplayHost::GetSourceTarget(std::uint32_t paramId, std::int32_t& target) const
{
    return mController.mParamMappingMgr->GetMappingForParam(static_cast<std::int32_t>(paramId), target);
}

// -1 means that the id belongs to no slot.
std::int32_t BaseController::DisplayHost::GetDisplayParamSlot(std::uint32_t paramId) const
{
    std::int32_t slot = -1;
    return mController.mParamDescProxy.GetSlotIdFromParamId(paramId, slot) ? slot : -1;
}

// Turns a name within a slot into a full parameter id: the index found is local to the slot, and
// MakeParamId joins the two. The 64-bit result leaves room for -1 beside every unsigned 32-bit id;
// 4294967295, for example, stays positive and is not mistaken for "not found".
std::int64_t BaseController::DisplayHost::FindSlotParamId(std::int32_t slot, const std::string& name) const
{
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    const std::optional<std::uint32_t> index = mController.mParamDescProxy.FindParamIndex(slot, name);
    return index ? static_cast<std::int64_t>(MakeParamId(slot, *index)) : -1;
}

void BaseController::DisplayHost::SetDisplayParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value)
{
    mController.SetParamValue(origin, paramId, value);
}

// Gives the raw bytes of a parameter that holds data as text. An unknown id, or a parameter
// holding another sort of value, gives an empty string.
std::string BaseController::DisplayHost::GetDataParamText(std::uint32_t paramId) const
{
    const BaseParameter* param = mController.FindExistingParameter(paramId);
    if (param == nullptr || !param->GetValue().HoldsData())
        return {};
    const ParamValue& value = param->GetValue();
    // The length comes from the byte count, so the data needs no closing zero and zeros inside it
    // are kept.
    return std::string(reinterpret_cast<const char*>(value.GetDataBytes()), static_cast<std::size_t>(value.GetByteCount()));
}

std::string BaseController::DisplayHost::GetPresetHardwareText() const
{
    return mController.RequireBrowser().GetCurrentPresetDisplayText();
}

} // namespace Kestova::WrapperLib
