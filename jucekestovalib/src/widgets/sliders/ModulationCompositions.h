/*
 * Turns a type name from the description into a concrete slider class for a given view. Two
 * function templates compare the name with the kName of one composition tag after another and call
 * Create on the SliderComposer specialization that matches. A name outside the template's own
 * family gives null, so a null result from one family says nothing about the other. The macro at
 * the end declares one plain function per family and view, which lets callers reach the
 * compositions without instantiating the templates themselves.
 */
#pragma once

// The compositions of every view with the types that carry the modulation display (alone, with
// magnetism, the secondary parameter, the fader, the steps or the highlighted region), and with
// the types of the secondary parameter, the ghost, the steps and the magnet zones. The feature
// order of each type is the order in which its hooks run. One translation unit per view and
// family instantiates them (ModulationCompose<View>.cpp and MagneticCompose<View>.cpp, written from
// SliderViewCompositions.cpp.in).

#include "jucekestovalib/src/widgets/sliders/FaderFeature.h"
#include "jucekestovalib/src/widgets/sliders/GhostFeatures.h"
#include "jucekestovalib/src/widgets/sliders/HighlightFeatures.h"
#include "jucekestovalib/src/widgets/sliders/MagnetismFeature.h"
#include "jucekestovalib/src/widgets/sliders/ModulationFeature.h"
#include "jucekestovalib/src/widgets/sliders/SecondaryFeature.h"
#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"
#include "jucekestovalib/src/widgets/sliders/SwitchFeature.h"

#include <memory>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Each branch names a different SliderComposer specialization, so instantiating this for one view
// compiles all eight classes, whichever type is asked for at run time. The names are compared
// whole, so the order of the tests matters only if two tags share a kName. A new type needs its
// own branch here, or it falls through to null.
template <typename View>
std::unique_ptr<ISlider> ComposeModulationTypes(std::string_view type, XmlNode* node, const std::string& name,
                                                IMidiAssignmentManager* midi, BuilderContext& context)
{
    if (type == Modulation::kName)
        return SliderComposer<View, Modulation, WithModulationDisplay>::Create(node, name, midi, context);
    // WithMagnetism stands before WithModulationDisplay, so its hooks see an event or a delta
    // first. Swapping the two would change the behaviour, not just the spelling of the type.
    if (type == MagneticModulation::kName)
        return SliderComposer<View, MagneticModulation, WithMagnetism, WithModulationDisplay>::Create(node, name, midi,
                                                                                                      context);
    // Here the modulation display precedes the secondary parameter, the reverse of putting the
    // added feature first as the magnetic types do.
    if (type == DoubleAndModulation::kName)
        return SliderComposer<View, DoubleAndModulation, WithModulationDisplay, WithSecondaryParam>::Create(
            node, name, midi, context);
    if (type == ModulationFader::kName)
        return SliderComposer<View, ModulationFader, WithModulationDisplay, WithFader>::Create(node, name, midi,
                                                                                               context);
    // Keeps the order of ModulationFader and appends the secondary parameter, whose hooks
    // therefore run last.
    if (type == DoubleModulationFader::kName)
        return SliderComposer<View, DoubleModulationFader, WithModulationDisplay, WithFader,
                              WithSecondaryParam>::Create(node, name, midi, context);
    if (type == ModulationDiscretized::kName)
        return SliderComposer<View, ModulationDiscretized, WithModulationDisplay, WithDiscretization>::Create(
            node, name, midi, context);
    if (type == ModulationHighlight::kName)
        return SliderComposer<View, ModulationHighlight, WithModulationDisplay, WithHighlightedRegion>::Create(
            node, name, midi, context);
    // The highlighted region comes after both features that take part in drags, as it does in
    // ModulationHighlight.
    if (type == MagneticModulationHighlight::kName)
        return SliderComposer<View, MagneticModulationHighlight, WithMagnetism, WithModulationDisplay,
                              WithHighlightedRegion>::Create(node, name, midi, context);
    // Null means that no name matched; Create has not been called and nothing was built.
    return nullptr;
}

// Works like ComposeModulationTypes for the nine types without a modulation display. Types that
// combine magnet zones with modulation are not found here, although their names may suggest it:
// they belong to the other template.
template <typename View>
std::unique_ptr<ISlider> ComposeMagneticTypes(std::string_view type, XmlNode* node, const std::string& name,
                                              IMidiAssignmentManager* midi, BuilderContext& context)
{
    if (type == Double::kName)
        return SliderComposer<View, Double, WithSecondaryParam>::Create(node, name, midi, context);
    if (type == Ghost::kName)
        return SliderComposer<View, Ghost, WithGhost>::Create(node, name, midi, context);
    // This type also carries the steps, which its name does not show; removing WithDiscretization
    // would take them from every ghost fader.
    if (type == GhostFader::kName)
        return SliderComposer<View, GhostFader, WithGhost, WithFader, WithDiscretization>::Create(node, name, midi,
                                                                                                  context);
    if (type == Magnetic::kName)
        return SliderComposer<View, Magnetic, WithMagnetism>::Create(node, name, midi, context);
    // The secondary parameter runs ahead of the magnet zones here, while in the other magnetic
    // types of this template WithMagnetism comes first.
    if (type == DoubleMagnetic::kName)
        return SliderComposer<View, DoubleMagnetic, WithSecondaryParam, WithMagnetism>::Create(node, name, midi,
                                                                                               context);
    if (type == MagneticFader::kName)
        return SliderComposer<View, MagneticFader, WithMagnetism, WithFader>::Create(node, name, midi, context);
    if (type == Discretized::kName)
        return SliderComposer<View, Discretized, WithDiscretization>::Create(node, name, midi, context);
    if (type == MagneticSwitch::kName)
        return SliderComposer<View, MagneticSwitch, WithMagnetism, WithSwitch>::Create(node, name, midi, context);
    // Extends MagneticFader with the switch in last place, so the zones and the fader keep the
    // same relative order in both types.
    if (type == MagneticFaderSwitch::kName)
        return SliderComposer<View, MagneticFaderSwitch, WithMagnetism, WithFader, WithSwitch>::Create(node, name,
                                                                                                       midi, context);
    return nullptr;
}

// Pastes the family name in front of each view name, so ModulationCompose and TextSlider give
// ModulationComposeTextSlider. A definition must use exactly that name and signature, or callers
// fail at link time. A new view needs a line here and a definition for both families.
#define ZEPH_SLIDER_FAMILY_ENTRIES(Family)                                                                         \
    std::unique_ptr<ISlider> Family##ISlider(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*, \
                                             BuilderContext&);                                                     \
    std::unique_ptr<ISlider> Family##SoftBar(std::string_view, XmlNode*, const std::string&, IMidiAssignmentManager*, \
                                             BuilderContext&);                                                     \
    std::unique_ptr<ISlider> Family##SoftKnob(std::string_view, XmlNode*, const std::string&,                      \
                                              IMidiAssignmentManager*, BuilderContext&);                           \
    std::unique_ptr<ISlider> Family##SoftImageKnob(std::string_view, XmlNode*, const std::string&,                 \
                                                   IMidiAssignmentManager*, BuilderContext&);                      \
    std::unique_ptr<ISlider> Family##SlidingKnob(std::string_view, XmlNode*, const std::string&,                   \
                                                 IMidiAssignmentManager*, BuilderContext&);                        \
    std::unique_ptr<ISlider> Family##ImageSlider(std::string_view, XmlNode*, const std::string&,                   \
                                                 IMidiAssignmentManager*, BuilderContext&);                        \
    std::unique_ptr<ISlider> Family##TextSlider(std::string_view, XmlNode*, const std::string&,                    \
                                                IMidiAssignmentManager*, BuilderContext&);                         \
    std::unique_ptr<ISlider> Family##ImageTextSlider(std::string_view, XmlNode*, const std::string&,               \
                                                     IMidiAssignmentManager*, BuilderContext&);

// The two uses declare sixteen functions, eight views for each family. The macro is undefined
// right after them so that it does not leak into files that include this header.
ZEPH_SLIDER_FAMILY_ENTRIES(ModulationCompose)
ZEPH_SLIDER_FAMILY_ENTRIES(MagneticCompose)

#undef ZEPH_SLIDER_FAMILY_ENTRIES

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
