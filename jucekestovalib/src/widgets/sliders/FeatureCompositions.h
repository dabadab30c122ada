/*
 * Turns a type name into a slider for a view that is fixed at compile time. ComposeFeatureTypes
 * compares the name with one kName after another and calls Create on the SliderComposer that joins
 * the view with the features of the matching type. The per-view functions put that choice behind
 * one shared signature, with the view in the function's name instead of in an argument.
 * ComposeFeatureSlider can therefore keep them in a table and go on to another family after a
 * null.
 */
#pragma once

// The compositions of every view with the types whose features are the fader, the feedback, the
// hide-on-default and varying colour pair, the mapped sensitivity, the constraint, the custom
// reset, the switch, the highlighted region and the mouse-up notification. One translation unit
// per view instantiates them (FeatureCompose<View>.cpp, written from SliderViewCompositions.cpp.in);
// ComposeFeatureSlider picks the view.

#include "jucekestovalib/src/widgets/sliders/FaderFeature.h"
#include "jucekestovalib/src/widgets/sliders/FeedbackFeature.h"
#include "jucekestovalib/src/widgets/sliders/HighlightFeatures.h"
#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"
#include "jucekestovalib/src/widgets/sliders/SwitchFeature.h"
#include "jucekestovalib/src/widgets/sliders/ValueFeatures.h"

#include <memory>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Null when `type` is none of the types above or `view` is no view.
std::unique_ptr<ISlider> ComposeFeatureSlider(std::string_view view, std::string_view type, XmlNode* node,
                                              const std::string& componentName, IMidiAssignmentManager* midiManager,
                                              BuilderContext& context);

// The view is a template argument, so each instantiation compiles nine SliderComposer classes. A
// type added as a branch here becomes available to each view that instantiates the template.
template <typename View>
std::unique_ptr<ISlider> ComposeFeatureTypes(std::string_view type, XmlNode* node, const std::string& name,
                                             IMidiAssignmentManager* midi, BuilderContext& context)
{
    // The class after View supplies the name to match, and those after it are the features mixed
    // in. The comparison is exact, so upper and lower case differ.
    if (type == Fader::kName)
        return SliderComposer<View, Fader, WithFader>::Create(node, name, midi, context);
    if (type == Feedback::kName)
        return SliderComposer<View, Feedback, WithFeedback>::Create(node, name, midi, context);
    // The only branch where one type name brings two feature classes.
    if (type == HiddenAndVarying::kName)
        return SliderComposer<View, HiddenAndVarying, WithHideOnDefaultValue, WithVaryingColor>::Create(node, name,
                                                                                                          midi, context);
    if (type == MappedSensitivity::kName)
        return SliderComposer<View, MappedSensitivity, WithMappedSensitivity>::Create(node, name, midi, context);
    if (type == Constrained::kName)
        return SliderComposer<View, Constrained, WithParamConstrainer>::Create(node, name, midi, context);
    if (type == CustomReset::kName)
        return SliderComposer<View, CustomReset, WithCustomResetValue>::Create(node, name, midi, context);
    if (type == Switch::kName)
        return SliderComposer<View, Switch, WithSwitch>::Create(node, name, midi, context);
    if (type == Highlight::kName)
        return SliderComposer<View, Highlight, WithHighlightedRegion>::Create(node, name, midi, context);
    if (type == MouseUpNotifier::kName)
        return SliderComposer<View, MouseUpNotifier, WithNotifyOnMouseUp>::Create(node, name, midi, context);
    // Null says that the name belongs to none of these types. It is not an error here, since
    // ComposeFeatureSlider still has the modulation and magnetic factories to ask.
    return nullptr;
}

// The eight declarations must keep the signature of the Factory pointer in ComposeFeatureSlider,
// which stores their addresses. The first argument is the type name.
std::unique_ptr<ISlider> FeatureComposeISlider(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                               BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeSoftBar(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                               BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeSoftKnob(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                                BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeSoftImageKnob(std::string_view, XmlNode*, const std::string&,
                                                     IMidiAssignmentManager*, BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeSlidingKnob(std::string_view, XmlNode*, const std::string&,
                                                   IMidiAssignmentManager*, BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeImageSlider(std::string_view, XmlNode*, const std::string&,
                                                   IMidiAssignmentManager*, BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeTextSlider(std::string_view, XmlNode*, const std::string&,
                                                  IMidiAssignmentManager*, BuilderContext&);
std::unique_ptr<ISlider> FeatureComposeImageTextSlider(std::string_view, XmlNode*, const std::string&,
                                                       IMidiAssignmentManager*, BuilderContext&);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
