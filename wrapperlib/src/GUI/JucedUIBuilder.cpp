/*
 * Turns the names and elements of GUI XML into parameter ids, parameter controllers and macro
 * widgets, and can write a slot's parameters out as a text list. Its overrides serve the base
 * builder: ResolveParamId gives a widget its id, CreateParameterController ties such an id to the
 * shared parameter manager, and ChangeControllerParam moves a controller to another id. The macro
 * mapping pointer is looked up once at construction and handed to each macro widget and controller
 * as it is created.
 */
#include "wrapperlib/src/GUI/JucedUIBuilder.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Macros/views/MacroContentPanel.h"
#include "wrapperlib/src/Macros/views/ParamSelector.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <utility>

namespace Kestova::WrapperLib {

namespace {
// Bit 31 of an id marks an internal parameter; an id without it belongs to a host parameter.
constexpr std::uint32_t kInternalBit = 0x80000000u;
}

JucedUIBuilder::JucedUIBuilder(IParamManager& manager, NameResolver resolve, IPresetManager* presetManager,
                               JuceKestovaLib::IMidiAssignmentManager* midiManager,
                               JuceKestovaLib::DeclarativeUI::SmartComponent* root, std::int32_t slotIndex)
    : UIBuilder(presetManager, midiManager, root, slotIndex)
    , mManager(manager)
    , mResolve(std::move(resolve))
{
    mHosted = true;
    // Only a BaseController brings a macro manager. With any other manager the pointer stays null
    // and is handed on as null until SetMappingManager is called, and this builder does not pass a
    // later pointer to widgets it has already made.
    if (auto* controller = dynamic_cast<BaseController*>(&manager))
        mMappingMgr = controller->GetMacroManager();
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> JucedUIBuilder::CreateCustomComponent(
    XmlNode* element, const std::string& name)
{
    // rapidxml gives the name and its length separately, so the string is built from both instead
    // of relying on a terminator.
    const std::string elementName(element->name(), element->name_size());
    if (elementName != "param-selector" && elementName != "macro-content-panel")
        return UIBuilder::CreateCustomComponent(element, name);
    // The component's name is its title with the builder's constants applied.
    std::string componentName = name;
    // Without a title the name passed in is used as it stands, with no constants applied.
    if (const XmlAttribute* title = element->first_attribute("title"))
        componentName = JuceKestovaLib::DeclarativeUI::ReplaceAliases(std::string(title->value(), title->value_size()),
                                                                      GetContext().mStringConstants);
    if (elementName == "param-selector")
        return ParamSelector::Create(element, componentName, mMappingMgr, GetContext());
    return std::make_unique<MacroContentPanel>(componentName, mMappingMgr);
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> JucedUIBuilder::CreateParameterController(
    std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
    JuceKestovaLib::DeclarativeUI::IViewControlled* binding)
{
    return std::make_unique<JucedGuiParamController>(mManager, paramId, component, binding, GetMidiAssignmentManager(),
                                                     mMappingMgr);
}

void JucedUIBuilder::ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                                           std::uint32_t newParamId)
{
    // A controller of another type is left on its old parameter, without an error.
    if (auto* own = dynamic_cast<JucedGuiParamController*>(&controller))
        own->Rebind(newParamId);
}

std::uint32_t JucedUIBuilder::ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                             bool& internal)
{
    // Without a resolver every name counts as unknown. The internal flag is read before it is
    // written: on entry it picks the word for the error text or goes on to the base lookup, and a
    // found id overwrites it.
    const std::int32_t id = mResolve ? mResolve(parameterText) : -1;
    // -1 is no name; other negative numbers are internal parameters (bit 31).
    if (id == -1) {
        // An editor's build takes names only: an unknown one fails it here, naming the widget.
        if ((GetBuildFlags() & kFlagStrictParamLookup) != 0)
            KESTOVA_THROW(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + parameterText
                          + ",idx:" + std::to_string(static_cast<std::uint32_t>(id)) + ") not defined for component "
                          + componentName);
        return UIBuilder::ResolveParamId(componentName, parameterText, internal);
    }
    // The sign bit of the answer becomes bit 31: 12 stays 12, a host parameter, while -2147483645
    // becomes 0x80000003, the internal parameter 3.
    const auto resolved = static_cast<std::uint32_t>(id);
    internal = (resolved & kInternalBit) != 0;
    return resolved;
}

bool JucedUIBuilder::IsSoundDesignMode()
{
    const IPresetManager* presets = GetPresetManager();
    // Without a preset manager the mode counts as off.
    return presets != nullptr && presets->IsSoundDesignMode();
}

void JucedUIBuilder::DumpParametersInfo(bool includeHelpers)
{
    const juce::File desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    CLog::LogMessage("gui", LOG_NOTICE, "Parameters Infos");
    WriteParametersInfo(desktop.getChildFile("param.txt").getFullPathName().toStdString(), includeHelpers);
    CLog::LogMessage("gui", LOG_NOTICE, "Parameters Infos Done");
}

bool JucedUIBuilder::WriteParametersInfo(const std::string& path, bool includeHelpers)
{
    auto* controller = dynamic_cast<BaseController*>(&mManager);
    if (controller == nullptr)
        return false;
    const InstrumentParamDescProxy& proxy = controller->GetParamDescProxy();
    const std::int32_t slot = GetContext().mSlotIndex;
    // The list is built beside the target, so a write that fails halfway leaves an earlier list at
    // the path untouched.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (!out) {
            CLog::LogMessage("gui", LOG_ERROR, "could not write the parameters' list to " + path);
            return false;
        }
        const auto entry = [&](std::uint32_t index) {
            const ParamDescriptor& d = proxy.GetDescriptor(slot, index);
            // The manager's ids are spaced 60000 apart per slot, while the descriptors are looked
            // up by slot and index. In slot 1, index 7 gives 60007, and the internal index 7 gives
            // 60007 plus bit 31, 2147543655.
            const std::uint32_t id = static_cast<std::uint32_t>(slot) * 60000u + (index & ~kInternalBit) + (index & kInternalBit);
            // The Id column shows the index within the slot, not the manager's id; an internal
            // index is printed with bit 31 in it, so internal 7 reads 2147483655.
            out << std::left << "Param: " << std::setw(20) << d.mName << " - Id:" << std::setw(20) << index
                << " - Val: " << std::setw(20) << mManager.GetParam(id).GetValue().GetFloat() << "\n";
            for (const std::string& item : d.GetItemTexts())
                out << " ---- " << item << "\n";
        };
        for (std::uint32_t k = 0; k < proxy.GetVstParamCount(slot); ++k) {
            // The text may stand anywhere in the name. Skipped parameters are not renumbered, so
            // the printed indexes then have gaps.
            if (!includeHelpers && proxy.GetDescriptor(slot, k).mName.find("MIDI CC helper ") != std::string::npos)
                continue;
            entry(k);
        }
        for (std::uint32_t k = 0; k < proxy.GetInternalParamCount(slot); ++k)
            entry(k | kInternalBit);
        // Output is buffered, so a full disk may show only at the flush; the stream is tested
        // after it, not after each entry.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    // The block above has closed the stream by now, which matters on Windows, where an open file
    // generally cannot be renamed. An existing list at the path is replaced, and the error code
    // form reports failure without throwing.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::remove(temporary.c_str());
        CLog::LogMessage("gui", LOG_ERROR, "could not write the parameters' list to " + path);
        return false;
    }
    return true;
}

} // namespace Kestova::WrapperLib
