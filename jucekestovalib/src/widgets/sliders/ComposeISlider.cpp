// The compositions of the view ISlider.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"
#include "jucekestovalib/src/widgets/sliders/SliderCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

template class SliderComposer<ISlider, NoFeature, WithNoFeature>;

std::unique_ptr<ISlider> ComposeISlider(std::string_view type, XmlNode* node, const std::string& componentName,
                                   IMidiAssignmentManager* midiManager, BuilderContext& context)
{
    if (type == NoFeature::kName)
        return SliderComposer<ISlider, NoFeature, WithNoFeature>::Create(node, componentName, midiManager, context);
    return nullptr;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
