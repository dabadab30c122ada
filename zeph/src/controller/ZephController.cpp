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
#include "jucekestovalib/src/widgets/WindowResizerButton.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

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
    screen->SetSlotSource(root);
    // The tree shares the root view's render state (its scales and its OpenGL context).
    screen->SetRootViewState(&root->GetState());
    // While the tree is built the macro model leaves the widgets alone; at the end its selectors
    // show what the mappings hold.
    WrapperLib::ParamMappingMgr* macros = GetMacroManager();
    if (macros != nullptr)
        macros->SetBuildingEditor(true);
    const bool checkMode = IsBuildingInCheckMode();
    screen->Build(*this, [this](const std::string& paramName) { return ResolveParamName(paramName); },
                  GetPresetManager(), GetBuildGuiXml(), slot, this,
                  [this, slot, checkMode](ZephUIBuilder& builder) { PrepareUIBuilder(builder, slot, checkMode); });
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
    root->SetUIBuilder(shown->GetBuilder());
    root->SetAutomap([this] {
        if (WrapperLib::ParamMappingMgr* mapping = GetMacroManager())
            mapping->LoadCurrentSlot(2, true, true);
    });
    root->SetScreenFit({[this](int width, int space) { FitEditorToSpace(width, space); },
                        [this](int width, int space) { return FitsLargerSize(width, space); }});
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

namespace {

// How much taller than its size's row the screen is now (the panels it shows, as KEYS's strip).
double GrowthOverRow(const ZephUIBuilder& builder, const juce::Component& screen)
{
    for (const JuceKestovaLib::DeclarativeUI::Resolution& row : builder.GetResolutions())
        if (row.mName == builder.GetCurrentResolution() && row.mHeight > 0)
            return std::max(1.0, static_cast<double>(screen.getHeight()) / static_cast<double>(row.mHeight));
    return 1.0;
}

} // namespace

void ZephController::FitEditorToSpace(int width, int space)
{
    WrapperLib::JucedViewComp* root = GetViewComp();
    auto* screen = root != nullptr ? dynamic_cast<ZephEditorScreen*>(root->GetContent()) : nullptr;
    if (screen == nullptr || screen->GetBuilder() == nullptr || width <= 0 || space <= 0)
        return;
    ZephUIBuilder& builder = *screen->GetBuilder();
    // A row fits when its height, grown as the screen is grown now, fits the space.
    const double growth = GrowthOverRow(builder, *screen);
    // The panels that grew the screen (KEYS) take their room again at the new size: the builder
    // gives every window resizer that is on its strip after it sized the screen.
    builder.SelectResolutionForScreen(width, static_cast<std::int32_t>(static_cast<double>(space) / growth), 1.0f);
}

bool ZephController::FitsLargerSize(int width, int space) const
{
    const WrapperLib::JucedViewComp* root = GetViewComp();
    const auto* screen = root != nullptr ? dynamic_cast<const ZephEditorScreen*>(root->GetContent()) : nullptr;
    if (screen == nullptr || screen->GetBuilder() == nullptr)
        return false;
    const ZephUIBuilder& builder = *screen->GetBuilder();
    // Only a size shown to fit the screen gives way to a larger one; the user's own stays.
    if (builder.GetScreenFitFrom().empty())
        return false;
    const double growth = GrowthOverRow(builder, *screen);
    const std::vector<JuceKestovaLib::DeclarativeUI::Resolution> rows = builder.GetResolutions();
    bool pastShown = false;
    for (const JuceKestovaLib::DeclarativeUI::Resolution& row : rows) {
        if (pastShown && row.mWidth < width && static_cast<double>(row.mHeight) * growth < space)
            return true;
        if (row.mName == builder.GetCurrentResolution())
            pastShown = true;
        if (row.mName == builder.GetScreenFitFrom())
            break;
    }
    return false;
}

} // namespace Kestova::Zeph
