// The factory entries of the meters and lights.

#include "jucekestovalib/src/widgets/instrument/MeterCreators.h"

#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/widgets/instrument/FeedbackTracer.h"
#include "jucekestovalib/src/widgets/instrument/OpenGLKnob.h"
#include "jucekestovalib/src/widgets/instrument/Oscilloscope.h"
#include "jucekestovalib/src/widgets/instrument/Spectrum.h"
#include "jucekestovalib/src/widgets/instrument/StreamFeedbackTracer.h"
#include "jucekestovalib/src/widgets/instrument/VoiceLights.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterCompanions.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterMeterCreators(WidgetFactory& factory)
{
    factory.Register("softvumeter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // Its "optionnalcolor" children are colour zones, read by the meter itself.
        r.buildChildren = false;
        return SoftVuMeter::Create(r.element, r.componentName, r.context);
    });
    factory.Register("imagevumeter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ImageVuMeter::Create(r.element, r.componentName, r.context);
    });
    factory.Register("vumeterclip", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VuMeterClip::Create(r.element, r.componentName, r.context);
    });
    factory.Register("vumeterpeak", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VuMeterPeakDisplay::Create(r.element, r.componentName, r.context);
    });
    factory.Register("voicemodulator", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VoiceModulator::Create(r.element, r.componentName, r.context);
    });
    factory.Register("liveclock", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return LiveClock::Create(r.element, r.componentName, r.context);
    });
    factory.Register("opengl_knob", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Kestova::OpenGLSlider::Create(r.element, r.componentName, r.context);
    });
    // The views of the sound fed back from the output.
    factory.Register("spectrum", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Spectrum::Create(r.element, r.componentName, r.context);
    });
    factory.Register("oscilloscope", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Oscilloscope::Create(r.element, r.componentName, r.context);
    });
    factory.Register("opengl_oscilloscope", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return OpenGLOscilloscope::Create(r.element, r.componentName, r.context);
    });
    factory.Register("streamfeedbacktracer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return StreamFeedbackTracer::Create(r.element, r.componentName, r.context);
    });
    // A modulation source's recent output, fed back block by block through a data parameter.
    factory.Register("feedbacktracer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return FeedbackTracer::Create(r.element, r.componentName, r.context);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
