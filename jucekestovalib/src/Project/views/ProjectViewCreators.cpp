// The element names the concerts' views make. Only the main slot's editor has the concert panel
// and its popup (a secondary slot gets plain components and none of their children); a builder
// without a preset manager (the screen viewer) shows frames that take the screen's connections.

#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Project/views/ProjectComponent.h"
#include "jucekestovalib/src/Project/views/ProjectList.h"
#include "jucekestovalib/src/Project/views/ProjectSavePopup.h"
#include "jucekestovalib/src/dialogs/TopLevelComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// Registers three element names with the widget factory, each with a lambda that picks the
// component from the editor's slot index and the builder's preset manager. The two frame classes
// do no work of their own: they register slots with empty bodies and signals that nothing here
// emits, so that connections made by name find an endpoint. The working panel, popup and list come
// from their own Create functions, which the lambdas reach only in slot 0 with a manager present.
class ProjectPanelFrame : public SmartComponent
{
public:
    explicit ProjectPanelFrame(const std::string& name) : SmartComponent(name)
    {
        for (const char* slot : {"SaveProject", "SaveProjectAs", "NewProject", "LoadDemoProject",
                                 "RestoreUserDemoProject", "ShowCurrentConcertMenu"})
            RegisterSlot<void()>(slot, [] {});
        // This slot carries an int, so it can't join the loop above, which registers void() slots.
        RegisterSlot<void(int)>("PlaylistNbChanged", [](int) {});
    }
};

class ProjectListFrame : public SmartComponent
{
public:
    explicit ProjectListFrame(const std::string& name) : SmartComponent(name)
    {
        // The addresses of the frame's own members are registered, so the signals must live as
        // long as the frame.
        RegisterSignal("ShouldOpenPlaylistView", &mOpen);
        RegisterSignal("ShouldClosePlaylistView", &mClose);
        RegisterSignal("GoOnStage", &mStage);
        RegisterSlot<void(int)>("display-activeness", [](int) {});
    }

private:
    Signal<void()> mOpen;
    Signal<void()> mClose;
    Signal<void()> mStage;
};

} // namespace

void RegisterProjectViewCreators(WidgetFactory& factory)
{
    factory.Register("project-panel", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The slot test comes before the manager test, so a secondary slot gets the plain
        // component even when there is no manager.
        if (r.context.mSlotIndex != 0) {
            r.buildChildren = false;
            return std::make_unique<SmartComponent>(r.componentName);
        }
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        if (manager == nullptr)
            return std::make_unique<ProjectPanelFrame>(r.componentName);
        return ProjectComponent::Create(r.element, r.componentName, r.context, manager);
    });
    factory.Register("project-save-popup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        if (r.context.mSlotIndex != 0) {
            r.buildChildren = false;
            return std::make_unique<SmartComponent>(r.componentName);
        }
        if (r.builder.GetPresetManager() == nullptr) {
            // The base popup class serves as the frame; its attributes are read just as
            // ProjectSavePopup::Create does for the real one.
            auto frame = std::make_unique<KTopLevelComponent>(r.componentName, KTopLevelComponent::kCenterOnOpening);
            frame->ReadTopLevelAttributes(r.element, r.componentName, r.context);
            return frame;
        }
        return ProjectSavePopup::Create(r.element, r.componentName, r.context);
    });
    factory.Register("project-list", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        WrapperLib::IPresetManager* manager = r.builder.GetPresetManager();
        // Unlike the panel and the popup, a list in a secondary slot becomes a frame and leaves
        // buildChildren as it was.
        if (manager == nullptr || r.context.mSlotIndex != 0)
            return std::make_unique<ProjectListFrame>(r.componentName);
        return ProjectList::Create(r.element, r.componentName, r.context, manager);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
