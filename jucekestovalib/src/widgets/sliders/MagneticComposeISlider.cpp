// The magnetic compositions of the view ISlider.

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Instantiates the ComposeMagneticTypes template with ISlider itself as the view and forwards the
// five arguments unchanged; whatever it builds passes to the caller as an owning pointer.
std::unique_ptr<ISlider> MagneticComposeISlider(std::string_view type, XmlNode* node, const std::string& name,
                                                IMidiAssignmentManager* midi, BuilderContext& context)
{
    return ComposeMagneticTypes<ISlider>(type, node, name, midi, context);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
