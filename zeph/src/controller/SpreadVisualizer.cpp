/*
 * Paints three horizontal tracks on which two dots and the bar between them show how far each
 * value lies from its midpoint. A parameter change only asks for a repaint; PaintContent then
 * fetches all three values afresh, turns each into two x positions with DotPositions and draws
 * from back to front. No value is cached, so nothing here has to be kept in step with the
 * parameters.
 */
#include "zeph/src/controller/SpreadVisualizer.h"

#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::Zeph {

namespace {
// PaintContent reads the values by index, 1 being the LFO and 2 the filter, so a new order needs
// new indices there.
const std::vector<std::string> kRoles = {"OscSpread", "LFOSpread", "FilterSpread"};
}

SpreadVisualizer::SpreadVisualizer(const std::string& name,
                                   JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles)
    : SmartComponent(name)
    , IViewControlledWithParamList(generator, this, kRoles.size(), kRoles, ids, titles)
{
    // Neither this component nor its children take clicks; they reach whatever lies beneath.
    setInterceptsMouseClicks(false, false);
}

std::unique_ptr<SpreadVisualizer> SpreadVisualizer::Create(XmlNode* element, const std::string& name,
                                                           JuceKestovaLib::DeclarativeUI::BuilderContext& context)
{
    const JuceKestovaLib::DeclarativeUI::ParametersAttributes record =
        JuceKestovaLib::DeclarativeUI::GetParametersAttributes(element, name, context, "param");
    return std::make_unique<SpreadVisualizer>(name, context.mGenerator, record.mIds, record.mTitles);
}

// With width 300, v = 1 gives 250 and 50, v = 0.75 gives 200 and 100, and v = 0 gives 50 and 250.
// For v in 0..1 the dots stay between one and five sixths of the width, inside the painted track.
std::pair<int, int> SpreadVisualizer::DotPositions(float value, int width)
{
    const int cx = width / 2;
    // (v x 2/3 - 1/3) x W, written so that the ends and the middle come out exact.
    const double half = (2.0 * static_cast<double>(value) - 1.0) * static_cast<double>(width) / 3.0;
    return {static_cast<int>(std::trunc(cx + half)), static_cast<int>(std::trunc(cx - half))};
}

// The id is not needed, because a paint reads all three values again.
void SpreadVisualizer::UpdateViewFromModel(std::int32_t)
{
    repaint();
}

void SpreadVisualizer::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto value = [this](std::int32_t index) {
        return GetParameterController(GetParamIdFromIdx(index)).GetValue();
    };
    // Top: oscillators (first entry); middle: filter (third); bottom: LFO (second).
    const float values[3] = {value(0), value(2), value(1)};
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const int cx = w / 2;
    const float r = 0.04f * fh;
    // Sizes follow the height: at 200 the radius is 8 and the centres are 66, 125 and 184. The
    // lower two are pulled up so that the last track keeps a radius of room below it.
    const int centres[3] = {static_cast<int>(std::trunc(fh / 3.0f)), static_cast<int>(std::trunc(fh * 2.0f / 3.0f - r)),
                            static_cast<int>(std::trunc(fh - 2.0f * r))};
    std::pair<int, int> dots[3];
    for (int i = 0; i < 3; ++i)
        dots[i] = DotPositions(values[i], w);

    g.setColour(juce::Colour(kTrackColour));
    for (const int y : centres)
        g.fillRoundedRectangle(static_cast<float>(cx) - 0.4f * fw, static_cast<float>(y) - r, 0.8f * fw, 2.0f * r, r);
    g.setColour(juce::Colour(kSpanColour));
    for (int i = 0; i < 3; ++i) {
        // Below 0.5 the dots have crossed over and the difference is negative, hence the absolute
        // value.
        const int span = std::abs(dots[i].second - dots[i].first);
        g.fillRect(static_cast<float>(cx - span / 2), static_cast<float>(centres[i]) - r, static_cast<float>(span),
                   2.0f * r);
    }
    // Dots come after the bars, so the opaque dots cover the ends of the translucent bars.
    g.setColour(juce::Colour(kDotColour));
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 3; ++i) {
            const int x = side == 0 ? dots[i].first : dots[i].second;
            g.fillEllipse(static_cast<float>(x) - r, static_cast<float>(centres[i]) - r, 2.0f * r, 2.0f * r);
        }
    g.setColour(juce::Colour(kLabelColour));
    g.setFont(GetEffectiveFont());
    const int labelHeight = static_cast<int>(std::trunc(2.0f * r));
    // Each label sits just above its own track: at height 200 the tops are 30, 90 and 149, each 16
    // high, while the tracks start at 58, 117 and 176.
    g.drawText("OSC", 0, static_cast<int>(std::trunc(3.8f * r)), w, labelHeight, juce::Justification::centred, true);
    g.drawText("FILTER", 0, static_cast<int>(std::trunc(fh / 3.0f + 3.0f * r)), w, labelHeight,
               juce::Justification::centred, true);
    g.drawText("LFO", 0, static_cast<int>(std::trunc(2.0f * fh / 3.0f + 2.0f * r)), w, labelHeight,
               juce::Justification::centred, true);
}

} // namespace Kestova::Zeph
