// The element names the instrument widgets make: the modulation matrix's lines and highlight,
// the partial selector and the copy icon, the effect screens (drive curve, reverb room), the XY
// pad and pin, and the playing widgets: the three keyboards (image-drawn,
// picture folder and eight positions), the ribbon and the joystick, the circular bands viewer, the step sequencer, the harmonic histogram, the piano roll and the drawbar wave drawer.

#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/widgets/instrument/CircularBandsViewer.h"
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"
#include "jucekestovalib/src/widgets/instrument/EffectScreens.h"
#include "jucekestovalib/src/widgets/instrument/EightPositionsKeyboard.h"
#include "jucekestovalib/src/widgets/instrument/Histogram.h"
#include "jucekestovalib/src/widgets/instrument/Joystick.h"
#include "jucekestovalib/src/widgets/instrument/Keyboard.h"
#include "jucekestovalib/src/widgets/instrument/KeyboardSelector.h"
#include "jucekestovalib/src/widgets/instrument/MeterCreators.h"
#include "jucekestovalib/src/widgets/instrument/MatrixHighlight.h"
#include "jucekestovalib/src/widgets/instrument/PartialSelector.h"
#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"
#include "jucekestovalib/src/widgets/instrument/RangeSelector.h"
#include "jucekestovalib/src/widgets/instrument/Ribbon.h"
#include "jucekestovalib/src/widgets/instrument/SoftKeyboard.h"
#include "jucekestovalib/src/widgets/instrument/StepSequencer.h"
#include "jucekestovalib/src/widgets/instrument/VelmoWaveDrawer.h"
#include "jucekestovalib/src/widgets/instrument/XYControls.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// The lambdas capture nothing, so they can outlive this call; what they need arrives in the
// request, and each passes the element, component name and context on to a static Create. The
// return type is written out because Create may give a pointer to the derived class, as
// Joystick::Create does, while the factory is handed an owned SmartComponent. The strings are
// element names, so changing one changes which elements are recognised, whereas a class can be
// renamed without touching them. A new widget takes an include above and one Register call here.
void RegisterInstrumentCreators(WidgetFactory& factory)
{
    // No header in the list above is named after MatrixLine, so its declaration arrives through
    // one of the others. An include whose name seems unused may therefore still be needed here.
    factory.Register("matrixline", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return MatrixLine::Create(r.element, r.componentName, r.context);
    });
    factory.Register("matrixhighlight", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return MatrixHighlight::Create(r.element, r.componentName, r.context);
    });
    factory.Register("partialselector", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PartialSelector::Create(r.element, r.componentName, r.context);
    });
    factory.Register("copyicon", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CopyIcon::Create(r.element, r.componentName, r.context);
    });
    factory.Register("soft-keyboard", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SoftKeyboard::Create(r.element, r.componentName, r.context);
    });
    // This name and its two hyphenated relatives, soft-keyboard and eight-positions-keyboard, lead
    // to three unrelated Create functions, so a change to one keyboard's entry leaves the other
    // two alone.
    factory.Register("keyboard", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Keyboard::Create(r.element, r.componentName, r.context);
    });
    factory.Register("eight-positions-keyboard", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EightPositionsKeyboard::Create(r.element, r.componentName, r.context);
    });
    // The two selector names are written as one word, unlike the hyphenated names around them; the
    // spelling belongs to the element name and cannot be worked out from the class.
    factory.Register("keyboardselector", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return KeyboardSelector::Create(r.element, r.componentName, r.context);
    });
    factory.Register("rangeselector", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return RangeSelector::Create(r.element, r.componentName, r.context);
    });
    factory.Register("ribbon", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Ribbon::Create(r.element, r.componentName, r.context);
    });
    // Joystick::Create throws when fewer than two parameters are bound or its image strip cannot
    // be found. The lambda does not catch, so the exception passes through to whoever invoked it.
    factory.Register("joystick", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Joystick::Create(r.element, r.componentName, r.context);
    });
    factory.Register("distortion-screen", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return DistortionScreen::Create(r.element, r.componentName, r.context);
    });
    factory.Register("reverb-screen", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ReverbScreen::Create(r.element, r.componentName, r.context);
    });
    // The element is vocalfilter but the class is VocalFilterComponentXY, so a search for one of
    // the names does not find the other outside this line.
    factory.Register("vocalfilter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VocalFilterComponentXY::Create(r.element, r.componentName, r.context);
    });
    factory.Register("xyparameterpin", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return XYParameterPin::Create(r.element, r.componentName, r.context);
    });
    // The element ends in view and the class in Viewer.
    factory.Register("circular-bands-view", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CircularBandsViewer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("step-sequencer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return StepSequencer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("histogram", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Histogram::Create(r.element, r.componentName, r.context);
    });
    factory.Register("pianoroll", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PianoRoll::Create(r.element, r.componentName, r.context);
    });
    // The hyphen stands only after the first word, although the class name has three.
    factory.Register("velmo-wavedrawer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VelmoWaveDrawer::Create(r.element, r.componentName, r.context);
    });
    // The meters go into the same factory, so one call of this function is enough for both groups.
    // Their names share one set with those above: check a new name against both places.
    RegisterMeterCreators(factory);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
