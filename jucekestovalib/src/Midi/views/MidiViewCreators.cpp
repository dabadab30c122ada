// The element names of the MIDI-learn views.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Midi/views/KestovaToolbarMidiConfig.h"
#include "jucekestovalib/src/Midi/views/MidiAssignmentResultList.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Ties three element names to creators that capture nothing: each takes its element, name and
// context from the request, and the managers from the request's builder, so one registration
// serves any number of builders.
void RegisterMidiViewCreators(WidgetFactory& factory)
{
    factory.Register("midiassignmentresultlist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The builder goes in twice, as source of both managers and as parameter controller
        // generator; the list holds all three as plain pointers and owns none, so they must
        // outlive it.
        return MidiAssigmentResultList::Create(r.element, r.componentName, r.context, r.builder.GetPresetManager(),
                                               r.builder.GetMidiAssignmentManager(), &r.builder);
    });
    // The two returns build different types, so the lambda needs its explicit return type to
    // compile.
    factory.Register("toolbar_midiconfig", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // A part's editor holds its place only: the MIDI configuration is the main editor's.
        if (r.context.mSlotIndex != 0) {
            // Slot 1, for example, gets a plain component under the same name, and the request's
            // children are declined with it.
            r.buildChildren = false;
            return std::make_unique<SmartComponent>(r.componentName);
        }
        return KestovaToolbarMidiConfig::Create(r.element, r.componentName, r.builder.GetMidiAssignmentManager(),
                                                &r.builder);
    });
    factory.Register("midiassignmentresultlistheader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return MidiAssigmentResultListHeader::Create(r.element, r.componentName, r.context);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
