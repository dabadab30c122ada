// The editor built again on request, the small views, the build's version check and the warnings
// the editor shows for the controller.

#include "wrapperlib/src/VST3/BaseController.h"

#include "ZephVersion.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/dialogs/SampleMissingPopup.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// The component restart flag that makes the host read the latency again.
constexpr Steinberg::int32 kLatencyChanged = 8;

// The small-view files by variant (1..3); variant 0 is the editor's own file.
constexpr const char* kSmallViewFiles[] = {"", "gui_xml/gui-miniview-generated.xml", "gui_xml/gui-miniview-2-generated.xml",
                                           "gui_xml/gui-miniview-3-generated.xml"};

// The first sample-missing popup of the tree under `component`, or null.
JuceKestovaLib::SampleMissingPopup* FindSampleMissingPopup(juce::Component* component)
{
    // Callers hand over mViewComp.get(), which is null while no editor exists, so null simply
    // means no popup.
    if (component == nullptr)
        return nullptr;
    // The component itself is tested before its children, so with nested or repeated popups the
    // first one met from the top, depth first, is returned.
    if (auto* popup = dynamic_cast<JuceKestovaLib::SampleMissingPopup*>(component))
        return popup;
    for (juce::Component* child : component->getChildren())
        if (auto* found = FindSampleMissingPopup(child))
            return found;
    return nullptr;
}

} // namespace

std::string BaseController::GetVersionString()
{
    return ZEPH_PRODUCT_VERSION_TEXT;
}

// Returns an empty text when the versions agree, and CheckResourcesVersion reads that as nothing
// to report. The comparison is on exact text, so "1.2" and "1.2.0" count as different.
std::string BaseController::VersionMismatchMessage(const std::string& version, const std::string& resourcesVersion)
{
    if (version == resourcesVersion)
        return {};
    return "The instrument version (" + version + ") does not match its resources version (" + resourcesVersion
           + ").\n\nTo resolve this issue:\n"
           + "- Open the Kestova installer application and check the folders in its preferences.\n"
           + "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"
           + "- Reinstall the instrument from the Kestova installer application.\n";
}

// Returns a full path, or an empty string when the lookup fails. The candidates are the editor's
// own file, then a small view that replaces it while the preset manager is in minimalistic view,
// then a name derived from the module when both leave the name empty.
std::string BaseController::ChooseGuiXml() const
{
    std::string name = mGUIXML;
    if (mPresetManager != nullptr && mPresetManager->IsMinimalisticView()) {
        const std::int32_t variant = mPresetManager->GetMinimalisticViewLevel();
        // The range check guards the index into the four-entry table. A level outside 1 to 3 keeps
        // the editor's own file.
        if (variant >= 1 && variant <= 3)
            name = kSmallViewFiles[variant];
    }
    // The editor's own file was found at construction (a full path); a small view, or the
    // module's own "<name>_gui.xml" when construction found none, is looked up.
    if (!name.empty() && name == mGUIXML)
        return name;
    if (name.empty()) {
        std::string module = GetFileName(GetDyLibFullPath());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: a module "libOrgan.so" becomes "Organ_gui.xml", while "Mylib.so" keeps its name.
        if (module.rfind("lib", 0) == 0)
            module.erase(0, 3);
        name = RemoveExtension(module) + "_gui.xml";
    }
    std::string folder;
    // The lookup fills in the folder, which is joined to the name below with no separator added,
    // so it has to end with one.
    if (!Resources::GetInstance()->FindResourceFile(name, folder, false)) {
        LogError("description", "[XML] File not found " + name);
        return {};
    }
    return folder + name;
}

// Changes nothing but the reserved parameter; the view follows from whatever reacts to that value.
// False when slot 0 has no such parameter.
bool BaseController::SetMinimalisticView(bool on)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kReservedInternalMinimalisticView);
    if (id == kNoParamId)
        return false;
    return SetParamValue(kOriginAction, id, ParamValue(on ? 1.0f : 0.0f));
}

// Slot 0 with a built editor gives the text stored by CheckResourcesVersion, empty when the
// versions agree. A part slot with a builder has no message of its own. Every other case, a
// negative slot included, throws, so callers can tell "no message" from "no builder".
std::string BaseController::GetUIBuilderMessage(std::int32_t slot) const
{
    if (slot == 0 && mViewComp != nullptr && mViewComp->GetContent() != nullptr)
        return mUIBuilderMessage;
    if (slot >= 1 && slot < static_cast<std::int32_t>(kSlotCount)
        && mSlots[static_cast<std::size_t>(slot)].mUIBuilder != nullptr)
        return {};
    throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
}

// Builds the content anew inside the plug view that is already open. Returns false when there is
// no such view, when BuildGUI reports failure, or when a step throws a std::exception.
bool BaseController::RebuildGUI()
{
    auto* view = dynamic_cast<JucedBaseView*>(mPlugView);
    if (view == nullptr)
        return false;
    // The flag and the suspended macro mapping cover the whole build. The catch below keeps a
    // std::exception inside this method, so the lines that lift both are reached after a failure
    // too.
    mCreatingView = true;
    if (mParamMappingMgr)
        mParamMappingMgr->SetSuspended(0, true);
    bool built = false;
    try {
        built = BuildGUI(false);
        // The view is told the outcome and attached even when the build reported failure.
        view->AttachRoot(mViewComp.get(), built);
        FitEditorToScreen();
        // The new tree shows the current values; the refresh is part of making it, not an edit.
        GetSlot(0).mBuildingView = true;
        NotifySlotParams(0, kRefreshReasonView);
        GetSlot(0).mBuildingView = false;
        view->ResizeToContent(true);
    } catch (const std::exception& error) {
        // The throw may come from the parameter refresh, between setting and clearing this flag,
        // so it is cleared here as well.
        GetSlot(0).mBuildingView = false;
        LogError("gui", std::string("the editor was not built again: ") + error.what());
        // A step after BuildGUI may have thrown while built was already true; the caller must
        // still see a failure.
        built = false;
    }
    if (mParamMappingMgr)
        mParamMappingMgr->SetSuspended(0, false);
    mCreatingView = false;
    return built;
}

// The message is overwritten on each check, so matching versions also clear an earlier mismatch.
void BaseController::CheckResourcesVersion()
{
    mUIBuilderMessage = VersionMismatchMessage(GetVersionString(), mResourcesVersion);
    if (!mUIBuilderMessage.empty())
        LogError("init", mUIBuilderMessage);
}

void BaseController::AttachSamplesManagersToPopup()
{
    // Looked up before the loop, so without a popup no sample is resolved for nothing.
    JuceKestovaLib::SampleMissingPopup* popup = FindSampleMissingPopup(mViewComp.get());
    if (popup == nullptr)
        return;
    for (SlotData& slot : mSlots) {
        SamplesManager* manager = slot.mSamplesManager.get();
        if (manager == nullptr)
            continue;
        popup->AttachSamplesManager(manager);
        // The popup learns the samples' present state as a change would tell it (the manager's
        // other listeners heard it when it happened).
        for (const std::uint32_t id : manager->GetSampleParamIds()) {
            // Declared inside the loop, so the path found for one sample cannot be reported for
            // the next.
            std::string path;
            const JuceKestovaLib::SampleLoadResult result = manager->ResolveSample(manager->GetSample(id), path);
            popup->OnSampleChanged(id, result, path);
        }
    }
}

// Attaches one slot's manager without replaying its samples' present state, unlike
// AttachSamplesManagersToPopup. The slot indexes mSlots directly and must be in range.
void BaseController::AttachSamplesManagerToPopup(std::int32_t slot)
{
    SamplesManager* manager = mSlots[static_cast<std::size_t>(slot)].mSamplesManager.get();
    if (manager == nullptr)
        return;
    if (JuceKestovaLib::SampleMissingPopup* popup = FindSampleMissingPopup(mViewComp.get()))
        popup->AttachSamplesManager(manager);
}

// The popup is searched for again rather than remembered, because a rebuilt editor brings a new
// tree.
void BaseController::DetachSamplesManagerFromPopup(std::int32_t slot)
{
    SamplesManager* manager = mSlots[static_cast<std::size_t>(slot)].mSamplesManager.get();
    if (manager == nullptr)
        return;
    if (JuceKestovaLib::SampleMissingPopup* popup = FindSampleMissingPopup(mViewComp.get()))
        popup->DetachSamplesManager(manager);
}

// The flag and the host notice do not depend on an editor; the popup is shown just when a
// component tree exists.
void BaseController::ShowSampleRateWarning()
{
    mSampleRateSupported = false;
    auto* tree = mViewComp != nullptr ? dynamic_cast<JuceKestovaLib::DeclarativeUI::SmartComponent*>(mViewComp->GetContent())
                                      : nullptr;
    if (tree != nullptr) {
        auto* popup = dynamic_cast<JuceKestovaLib::MessagePopup*>(tree->GetChild("MessagePopup", true));
        if (popup == nullptr)
            throw std::runtime_error("Mandatory component MessagePopup not found");
        const std::string text =
            "This audio engine doesn't support sample rates higher than 96kHz. The sound can be degraded.";
        // The popup belongs to the tree and is not made here, so it is reset before being filled.
        popup->Reset();
        popup->SetTitle("Warning");
        popup->SetMessage(text);
        popup->AdjustSizeToMessage(text);
        popup->SetButton(0, "Ok", [] { return true; }, true);
        popup->Show({});
        popup->toFront(false);
    }
    NotifyHostRestart(kLatencyChanged);
}

} // namespace Kestova::WrapperLib
