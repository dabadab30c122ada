// The magnetic compositions of the view ImageSlider.

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Instantiates ComposeMagneticTypes with ImageSlider as the view and forwards the arguments
// unchanged; the caller owns the result and sees it only through the ISlider interface.
std::unique_ptr<ISlider> MagneticComposeImageSlider(std::string_view type, XmlNode* node, const std::string& name,
                                                    IMidiAssignmentManager* midi, BuilderContext& context)
{
    return ComposeMagneticTypes<ImageSlider>(type, node, name, midi, context);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
