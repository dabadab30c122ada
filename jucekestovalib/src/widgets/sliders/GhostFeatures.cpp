/*
 * Adds two independent slider features. The ghost paints the span between the shown value and the
 * slider's mGhostValue. Discretization takes a value and a delta and snaps their sum to evenly
 * spaced steps in the parameter's plain units, then converts it back to the normalised scale.
 */
#include "jucekestovalib/src/widgets/sliders/GhostFeatures.h"

#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <cmath>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// ---- Ghost ----------------------------------------------------------------------------------------

void WithGhost::ReadAttributes(XmlNode* node, const std::string&, BuilderContext& context)
{
    const FeatureReader read(node, context);
    mGhostColor = read.Colour("ghost-color", mGhostColor);
}

void WithGhost::Draw(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const float ghost = slider.mGhostValue;
    // Written as a negation so that NaN is skipped along with negative values.
    if (!(ghost >= 0.0f))
        return;
    const float v = slider.ShownValueOf(slider.GetParameterController(-1).GetParamId());
    const auto& entries = slider.GetEntries();
    juce::Colour overlay = UnsetColour();
    if (!entries.empty()) {
        // Without an entry whose id is -1, the first one supplies the tint.
        std::size_t index = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (static_cast<std::int32_t>(entries[i].mParamId) == -1) {
                index = i;
                break;
            }
        }
        overlay = entries[index].mAssignable->GetOverlayColour();
    }
    // The extent is signed: a ghost of 0.3 with a value of 0.5 gives -0.2.
    slider.PaintValueRange(g, v, ghost - v, mGhostColor, overlay, false);
}

// Stores nothing, as Draw reads the ghost from the slider.
void WithGhost::SetGhostValue(std::int32_t, float) { GetSlider().repaint(); }

void WithGhost::AddAttributes(AttributeTable& table)
{
    table.MakeColourMemberAttribute<WithGhost>("ghost-color", &WithGhost::mGhostColor, juce::Colour(0x3FFFFFFFu));
}

// ---- Discretization -------------------------------------------------------------------------------

void WithDiscretization::ReadAttributes(XmlNode* node, const std::string&, BuilderContext& context)
{
    // The style name is taken as written: no string constant is substituted in it.
    const XmlNode* style = GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, {});
    // Counts below 2, including the default -1, switch snapping off.
    mNbDiscretizationSteps = GetIntAttribute("steps", node, style, -1, context.mConstants);
    GetSlider().RegisterSlot<void(int)>("SetNbDiscretizationSteps", [this](int steps) { mNbDiscretizationSteps = steps; });
}

DeltaResult WithDiscretization::ApplyDelta(float a, float b, std::int32_t)
{
    if (b == 0.0f || std::isnan(b))
        return {a, false};
    const float c = a + b;
    if (mNbDiscretizationSteps < 2)
        return {c, false};
    ISlider& slider = GetSlider();
    const SliderRange range = slider.ParamRangeOf(slider.GetParameterController(-1).GetParamId());
    const float hi = range.PlainOf(1.0f);
    const float lo = range.PlainOf(0.0f);
    // Both ends count as steps, hence the minus one: 5 steps over 0..100 are 25 apart.
    const float d = (hi - lo) / static_cast<float>(mNbDiscretizationSteps - 1);
    // Two ends on one plain value leave no grid to snap to.
    if (d == 0.0f || !std::isfinite(d))
        return {c, false};
    const float k = 1.0f / d;
    const float p = range.PlainOf(c);
    // Rounds to a multiple of d: with d = 25, a plain 40 becomes 1.6, then 2, then 50.
    const float q = std::round(p * k) / k;
    const float value = range.NormalisedOf(q);
    // The flag is false when a small delta snaps back to the starting value.
    return {value, value != a};
}

void WithDiscretization::AddAttributes(AttributeTable& table)
{
    table.Add("steps", IntMemberEntry<WithDiscretization, std::int32_t>(&WithDiscretization::mNbDiscretizationSteps, -1));
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
