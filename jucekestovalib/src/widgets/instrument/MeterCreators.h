#pragma once

// The element names of the meters and lights: "softvumeter", "imagevumeter", "vumeterclip",
// "vumeterpeak", "voicemodulator", "liveclock" and "opengl_knob"; the views of the fed-back
// output "spectrum", "oscilloscope", "opengl_oscilloscope" and "streamfeedbacktracer"; the fed-back
// value tracer "feedbacktracer".

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WidgetFactory;

void RegisterMeterCreators(WidgetFactory& factory);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
