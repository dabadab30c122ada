#include "wrapperlib/src/GUI/JucedUIBuilder.h"

#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include <utility>

namespace Kestova::WrapperLib {

namespace {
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
}

std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> JucedUIBuilder::CreateParameterController(
    std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
    JuceKestovaLib::DeclarativeUI::IViewControlled* binding)
{
    return std::make_unique<JucedGuiParamController>(mManager, paramId, component, binding, GetMidiAssignmentManager());
}

void JucedUIBuilder::ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                                           std::uint32_t newParamId)
{
    if (auto* own = dynamic_cast<JucedGuiParamController*>(&controller))
        own->Rebind(newParamId);
}

std::uint32_t JucedUIBuilder::ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                             bool& internal)
{
    const std::int32_t id = mResolve ? mResolve(parameterText) : -1;
    // -1 is no name; other negative numbers are internal parameters (bit 31).
    if (id == -1)
        return UIBuilder::ResolveParamId(componentName, parameterText, internal);
    const auto resolved = static_cast<std::uint32_t>(id);
    internal = (resolved & kInternalBit) != 0;
    return resolved;
}

} // namespace Kestova::WrapperLib
