// The magnetic compositions of the view SoftBar.

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Instantiates ComposeMagneticTypes with SoftBar as the view, forwarding the arguments as they
// come; ownership moves to the caller, typed as ISlider whatever the concrete class.
std::unique_ptr<ISlider> MagneticComposeSoftBar(std::string_view type, XmlNode* node, const std::string& name,
                                                IMidiAssignmentManager* midi, BuilderContext& context)
{
    return ComposeMagneticTypes<SoftBar>(type, node, name, midi, context);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
