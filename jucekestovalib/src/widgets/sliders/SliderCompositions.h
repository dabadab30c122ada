#pragma once

// The per-view entries of the slider factory. Each lives in its own translation unit with the
// explicit instantiations of that view's compositions, so a change to one view rebuilds only its
// own compositions. `type` is one of the names of kSliderTypeNames; the entry answers null for a
// type whose features this build does not make.

#include "jucekestovalib/src/widgets/sliders/ISlider.h"

#include <memory>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

using SliderCompositionFactory = std::unique_ptr<ISlider> (*)(std::string_view type, XmlNode* node,
                                                              const std::string& componentName,
                                                              IMidiAssignmentManager* midiManager,
                                                              BuilderContext& context);

std::unique_ptr<ISlider> ComposeISlider(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                        BuilderContext&);
std::unique_ptr<ISlider> ComposeSoftBar(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                        BuilderContext&);
std::unique_ptr<ISlider> ComposeSoftKnob(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                         BuilderContext&);
std::unique_ptr<ISlider> ComposeSoftImageKnob(std::string_view, XmlNode*, const std::string&,
                                              IMidiAssignmentManager*, BuilderContext&);
std::unique_ptr<ISlider> ComposeSlidingKnob(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                            BuilderContext&);
std::unique_ptr<ISlider> ComposeImageSlider(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                            BuilderContext&);
std::unique_ptr<ISlider> ComposeTextSlider(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*,
                                           BuilderContext&);
std::unique_ptr<ISlider> ComposeImageTextSlider(std::string_view, XmlNode*, const std::string&,
                                                IMidiAssignmentManager*, BuilderContext&);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
