#pragma once

// The controller layer's editor builder: the declarative UI builder whose widgets bind the plug-in
// controller's parameters. Names in GUI XML resolve through the controller's parameter names, and
// every bound widget gets a JucedGuiParamController (reads from the parameter object, writes
// through the controller inside one host edit gesture, follows changes made elsewhere).
//
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {

class ParamMappingMgr;

class JucedUIBuilder : public JuceKestovaLib::DeclarativeUI::UIBuilder
{
public:
    // A parameter's identifier by its name in the description; negative when there is none.
    using NameResolver = std::function<std::int32_t(const std::string&)>;

    JucedUIBuilder(IParamManager& manager, NameResolver resolve, IPresetManager* presetManager,
                   JuceKestovaLib::IMidiAssignmentManager* midiManager, JuceKestovaLib::DeclarativeUI::SmartComponent* root,
                   std::int32_t slotIndex);

    std::unique_ptr<JuceKestovaLib::DeclarativeUI::IParameterController> CreateParameterController(
        std::uint32_t paramId, JuceKestovaLib::DeclarativeUI::SmartComponent* component,
        JuceKestovaLib::DeclarativeUI::IViewControlled* binding) override;
    void ChangeControllerParam(JuceKestovaLib::DeclarativeUI::IParameterController& controller,
                               std::uint32_t newParamId) override;

    IParamManager& GetParamManager() const { return mManager; }

    // Writes "param.txt" on the user's desktop: every host parameter of the builder's slot (the
    // "MIDI CC helper " ones only with `includeHelpers`), then every internal one, each with its
    // index, current value and item names.
    void DumpParametersInfo() override { DumpParametersInfo(false); }
    void DumpParametersInfo(bool includeHelpers);
    // The same list into `path` (written to a temporary name and renamed); false when it could not
    // be written.
    bool WriteParametersInfo(const std::string& path, bool includeHelpers);
    // The macro mapping manager the macro widgets are handed (the controller's; null without one).
    ParamMappingMgr* GetMappingManager() const { return mMappingMgr; }
    void SetMappingManager(ParamMappingMgr* manager) { mMappingMgr = manager; }

protected:
    // The controller layer's widget elements: "param-selector" and "macro-content-panel".
    std::unique_ptr<JuceKestovaLib::DeclarativeUI::SmartComponent> CreateCustomComponent(XmlNode* element,
                                                                                         const std::string& name) override;
    std::uint32_t ResolveParamId(const std::string& componentName, const std::string& parameterText,
                                 bool& internal) override;
    // The preset manager's sound-design mode ("SOUND_DESIGN_MODE" of the main section).
    bool IsSoundDesignMode() override;

private:
    IParamManager& mManager;
    NameResolver mResolve;
    ParamMappingMgr* mMappingMgr = nullptr;
};

} // namespace Kestova::WrapperLib
