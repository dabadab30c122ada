#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"

#include <array>
#include <utility>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

std::unique_ptr<ISlider> ComposeFeatureSlider(std::string_view view, std::string_view type, XmlNode* node,
                                              const std::string& componentName, IMidiAssignmentManager* midiManager,
                                              BuilderContext& context)
{
    using Factory = std::unique_ptr<ISlider> (*)(std::string_view, XmlNode*, const std::string&,
                                                 IMidiAssignmentManager*, BuilderContext&);
    static constexpr std::array<std::pair<std::string_view, Factory>, 8> kViews = {{
        {"slider", &FeatureComposeISlider},
        {"softbar", &FeatureComposeSoftBar},
        {"softknob", &FeatureComposeSoftKnob},
        {"softimageknob", &FeatureComposeSoftImageKnob},
        {"slidingknob", &FeatureComposeSlidingKnob},
        {"imageslider", &FeatureComposeImageSlider},
        {"textslider", &FeatureComposeTextSlider},
        {"imagetextslider", &FeatureComposeImageTextSlider},
    }};
    for (const auto& [name, factory] : kViews)
        if (name == view)
            return factory(type, node, componentName, midiManager, context);
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
