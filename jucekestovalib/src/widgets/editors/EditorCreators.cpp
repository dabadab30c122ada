// The element names the envelope and curve editors make.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/widgets/editors/ADSREnvelope.h"
#include "jucekestovalib/src/widgets/editors/BasicCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/editors/BrowsableVelocityEditor.h"
#include "jucekestovalib/src/widgets/editors/CurveEditor.h"
#include "jucekestovalib/src/widgets/editors/CurveSmallView.h"
#include "jucekestovalib/src/widgets/editors/DeprecatedCurveEditors.h"
#include "jucekestovalib/src/widgets/editors/DeprecatedParamEQ.h"
#include "jucekestovalib/src/widgets/editors/EnvelopeEditor.h"
#include "jucekestovalib/src/widgets/editors/EnvelopeMixer.h"
#include "jucekestovalib/src/widgets/editors/GraduationComponent.h"
#include "jucekestovalib/src/widgets/editors/LoopableMultipointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/editors/ModulationCurve.h"
#include "jucekestovalib/src/widgets/editors/MultiBandEQ.h"
#include "jucekestovalib/src/widgets/editors/NoteCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/ParamEQEditor.h"
#include "jucekestovalib/src/widgets/editors/SyncedTimeRuler.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/WaveformDisplay.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// The edit history the multi-point editors record into; none without a preset manager.
JuceKestovaLib::IUndoSystem* UndoSystemOf(const UIBuilder& builder)
{
    // The manager is tested before use because the builder may have none. A null result is not
    // treated as an error here: the "multisegment" and "loopablemultisegment" creators hand it
    // straight on to Create as the last argument.
    WrapperLib::IPresetManager* manager = builder.GetPresetManager();
    return manager != nullptr ? manager->GetUndoSystem() : nullptr;
}

} // namespace

// Fills the factory with one lambda for each element name. No editor is built during this call: a
// lambda takes its element, component name and context from the WidgetRequest it is given when it
// is invoked. The lambdas capture nothing, so they hold no reference to the factory or to local
// state after this function returns.
void RegisterEditorCreators(WidgetFactory& factory)
{
    // UndoSystemOf runs when the element is built, not when the name is registered. The preset
    // manager therefore has to be set on the builder before a layout with this element is built,
    // or the editor is created with a null undo system.
    factory.Register("multisegment", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return BasicMultiPointEnvelopEditor::Create(r.element, r.componentName, r.context, UndoSystemOf(r.builder));
    });
    // Asks the builder for the undo system in the same way as "multisegment", so under one builder
    // both kinds of editor get theirs from the same preset manager.
    factory.Register("loopablemultisegment", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return LoopableMultipointEnvelopEditor::Create(r.element, r.componentName, r.context, UndoSystemOf(r.builder));
    });
    factory.Register("notecurveeditor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return NoteCurveEditor::Create(r.element, r.componentName, r.context);
    });
    factory.Register("adsrenvelope", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ADSREnvelope::Create(r.element, r.componentName, r.context);
    });
    factory.Register("envelopeeditor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EnvelopeEditor::Create(r.element, r.componentName, r.context);
    });
    factory.Register("envelopemixer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EnvelopeMixer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("timeruler", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TimeRuler::Create(r.element, r.componentName, r.context);
    });
    factory.Register("syncedtimeruler", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SyncedTimeRuler::Create(r.element, r.componentName, r.context);
    });
    factory.Register("waveformdisplay", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return WaveformDisplay::Create(r.element, r.componentName, r.context);
    });
    // This is the one creator here that does not pass the context on, so its Create has just the
    // element and the component name to work from.
    factory.Register("basiccurveeditor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return BasicCurveEditor::Create(r.element, r.componentName);
    });
    factory.Register("velocitycurveeditor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // One element name stands for two classes, and the context flag is read again on each
        // request, so it must be set before the element is built. The explicit return type of the
        // lambda is needed here, since the two returns have different pointer types.
        if (r.context.mOlderVelocityEditor)
            return DeprecatedVelocityCurveEditor::Create(r.element, r.componentName, r.context);
        return VelocityCurveEditor::Create(r.element, r.componentName, r.context);
    });
    // The name is matched as a plain string, and some names here have hyphens while others do not.
    // A changed spelling would break the layouts that use the old one.
    factory.Register("modulation-curve", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ModulationCurve::Create(r.element, r.componentName, r.context);
    });
    factory.Register("graduation", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return GraduationComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("param-eq", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ParamEQ::Create(r.element, r.componentName, r.context);
    });
    // This product's "param-eq" is the current view; the older editor has a name of its own.
    factory.Register("deprecated-param-eq", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return DeprecatedParamEQ::Create(r.element, r.componentName, r.context);
    });
    // The request arrives by non-const reference, so the flag set in this lambda is visible to the
    // caller afterwards. No other creator here changes it; they leave it as it came.
    factory.Register("multibandeq", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The "band" children are the widget's own.
        r.buildChildren = false;
        return MultiBandEQ::Create(r.element, r.componentName, r.context);
    });
    factory.Register("curve-small-view", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CurveSmallView::Create(r.element, r.componentName, r.context);
    });
    factory.Register("curve-editor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CurveEditor::Create(r.element, r.componentName, r.context);
    });
    factory.Register("browsablevelocityeditor", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return BrowsableVelocityEditor::Create(r.element, r.componentName, r.context);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
