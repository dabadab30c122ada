// The modulation compositions of the view TextSlider.

#include "jucekestovalib/src/widgets/sliders/ModulationCompositions.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Instantiating the template here compiles its eight TextSlider compositions in this one unit.
// Callers need only the declaration in the header, and get null for a type outside that family.
std::unique_ptr<ISlider> ModulationComposeTextSlider(std::string_view type, XmlNode* node, const std::string& name,
                                                     IMidiAssignmentManager* midi, BuilderContext& context)
{
    return ComposeModulationTypes<TextSlider>(type, node, name, midi, context);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
