#include "zeph/src/controller/ZephController.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/GUI/EditorShortcuts.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephControllerObjects.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "zeph/src/controller/ZephEditorScreen.h"
#include "zeph/src/controller/ZephUIBuilder.h"

#include <exception>

namespace Kestova::Zeph {

using namespace Steinberg;
using namespace Steinberg::Vst;

ZephController::ZephController() = default;

ZephController::~ZephController()
{
    // Before this object stops being a ZephController: the engine host's timers call into it.
    ReleaseBeforeDestruction();
}

FUnknown* ZephController::CreateInstance(void*)
{
    ZephController* controller = nullptr;
    try
    {
        controller = new ZephController();
    }
    catch (const std::exception& error)
    {
        LogError("internal", std::string("could not create instance of controller: ") + error.what() + "\n");
        return nullptr;
    }
    catch (...)
    {
        LogError("internal", "could not create instance of controller\n");
        return nullptr;
    }
    return static_cast<IEditController*>(controller);
}

std::unique_ptr<WrapperLib::IParamAction> ZephController::CreateControllerObject(
    std::int32_t, const XmlNode* element, const JuceKestovaLib::DeclarativeUI::ConstantTables& constants,
    const WrapperLib::ParamNameResolver& resolve)
{
    return CreateZephControllerObject(*this, element, constants, resolve);
}

void ZephController::CreateUIBuilder(std::int32_t slot, const std::string& name, WrapperLib::JucedViewComp* root)
{
    if (slot != 0 || root == nullptr) {
        BaseController::CreateUIBuilder(slot, name, root);
        return;
    }
    auto screen = std::make_unique<ZephEditorScreen>();
    screen->SetSignalSource(root);
    // The tree shares the root view's render state (its scales and its OpenGL context).
    screen->SetRootViewState(&root->GetState());
    // While the tree is built the macro model leaves the widgets alone; at the end its selectors
    // show what the mappings hold.
    WrapperLib::ParamMappingMgr* macros = GetMacroManager();
    if (macros != nullptr)
        macros->SetBuildingEditor(true);
    screen->Build(*this, [this](const std::string& paramName) { return ResolveParamName(paramName); },
                  GetPresetManager(), GetBuildGuiXml(), slot, this);
    if (macros != nullptr)
        macros->SetBuildingEditor(false);
    ZephEditorScreen* shown = screen.get();
    root->SetKeyHandler([this, shown, root](const juce::KeyPress& key) {
        WrapperLib::EditorShortcutTargets targets;
        targets.root = root;
        targets.undo = &GetUndoSystem();
        targets.standaloneHost = IsStandaloneHost();
        targets.builder = shown->GetBuilder();
        targets.messages = targets.builder != nullptr ? targets.builder->GetMessageManager() : nullptr;
        return WrapperLib::HandleEditorShortcut(key, targets);
    });
    // A failed build still gives the editor a screen: it says why.
    root->SetContent(std::move(screen));
}

void ZephController::CreateSlotUIBuilder(std::int32_t slot, const std::string&,
                                         JuceKestovaLib::DeclarativeUI::SmartComponent* root)
{
    if ((slot != 1 && slot != 2) || root == nullptr)
        return;
    WrapperLib::SlotData& data = GetSlot(slot);
    data.mUIBuilder.reset();
    data.mUIBuilder = std::make_unique<ZephUIBuilder>(
        *this, [this, slot](const std::string& paramName) { return ResolveSlotParamName(slot, paramName); },
        GetPresetManager(), this, root, slot);
}

void ZephController::FitEditorToScreen()
{
    // A window manager's frame: its border on either side and its title bar.
    constexpr int kFrameBorder = 4;
    constexpr int kTitleBar = 24;
    WrapperLib::JucedViewComp* root = GetViewComp();
    auto* screen = root != nullptr ? dynamic_cast<ZephEditorScreen*>(root->GetContent()) : nullptr;
    if (screen == nullptr || screen->GetBuilder() == nullptr)
        return;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display =
        root->isShowing() ? displays.getDisplayForRect(root->getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return;
    screen->GetBuilder()->SelectResolutionForScreen(display->userArea.getWidth(),
                                                    display->userArea.getHeight() - 2 * kFrameBorder - kTitleBar,
                                                    static_cast<float>(display->scale));
}

} // namespace Kestova::Zeph
