/*
 * Finds the slider for a pair of names, view and type. ComposeFeatureSlider looks the view up in a
 * constant table and asks that view's three factories in turn, handing each the same arguments.
 * The first slider that comes back is returned to the caller, who owns it. Null means that the
 * view has no row or that no factory of its row answered.
 */
#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"

#include <array>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

std::unique_ptr<ISlider> ComposeFeatureSlider(std::string_view view, std::string_view type, XmlNode* node,
                                              const std::string& componentName, IMidiAssignmentManager* midiManager,
                                              BuilderContext& context)
{
    using Factory = std::unique_ptr<ISlider> (*)(std::string_view, XmlNode*, const std::string&,
                                                 IMidiAssignmentManager*, BuilderContext&);
    // Array order is the order of asking, so an earlier family wins if two know the same type.
    struct ViewFamilies
    {
        std::string_view name;
        std::array<Factory, 3> families;
    };
    // The size has to equal the number of rows: a spare element would have an empty name and null
    // factories.
    static constexpr std::array<ViewFamilies, 8> kViews = {{
        {"slider", {&FeatureComposeISlider, &ModulationComposeISlider, &MagneticComposeISlider}},
        {"softbar", {&FeatureComposeSoftBar, &ModulationComposeSoftBar, &MagneticComposeSoftBar}},
        {"softknob", {&FeatureComposeSoftKnob, &ModulationComposeSoftKnob, &MagneticComposeSoftKnob}},
        {"softimageknob", {&FeatureComposeSoftImageKnob, &ModulationComposeSoftImageKnob, &MagneticComposeSoftImageKnob}},
        {"slidingknob", {&FeatureComposeSlidingKnob, &ModulationComposeSlidingKnob, &MagneticComposeSlidingKnob}},
        {"imageslider", {&FeatureComposeImageSlider, &ModulationComposeImageSlider, &MagneticComposeImageSlider}},
        {"textslider", {&FeatureComposeTextSlider, &ModulationComposeTextSlider, &MagneticComposeTextSlider}},
        {"imagetextslider",
         {&FeatureComposeImageTextSlider, &ModulationComposeImageTextSlider, &MagneticComposeImageTextSlider}},
    }};
    for (const ViewFamilies& entry : kViews) {
        if (entry.name != view)
            continue;
        for (const Factory factory : entry.families)
            if (std::unique_ptr<ISlider> slider = factory(type, node, componentName, midiManager, context))
                return slider;
        // The matching row is final; other rows are not tried.
        return nullptr;
    }
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
