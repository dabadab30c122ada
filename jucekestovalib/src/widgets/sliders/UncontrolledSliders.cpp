#include "jucekestovalib/src/widgets/sliders/UncontrolledSliders.h"

#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void IUncontrolledSlider::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    g.setColour(mBarColour);
    g.fillRect(0, 0, static_cast<int>(GetValue() * static_cast<float>(getWidth())), getHeight());
    // The border and the value's text stay readable over the bar.
    PaintBorder(g);
    PaintText(g, false);
}

void IUncontrolledSlider::mouseDown(const juce::MouseEvent& e)
{
    mDragging = true;
    mStartValue = GetValue();
    mLastY = e.getScreenY();
}

void IUncontrolledSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!mDragging)
        return;
    const std::int32_t y = e.getScreenY();
    const std::int32_t d = y - mLastY;
    mLastY = y;
    const float v = std::clamp(mStartValue - 0.01f * static_cast<float>(d), 0.0f, 1.0f);
    SetValue(v);
    mStartValue = v;
    repaint();
}

void IUncontrolledSlider::mouseUp(const juce::MouseEvent&)
{
    mDragging = false;
    mStartValue = GetValue();
}

MidiMinMaxSlider::MidiMinMaxSlider(const std::string& name, MidiConfigManager* manager,
                                   const IParameterController* parameter, std::int32_t controller,
                                   std::int32_t channel, std::int32_t which)
    : IUncontrolledSlider(name), mManager(manager), mParameter(parameter), mController(controller),
      mChannel(channel), mWhich(which)
{
    Refresh();
}

void MidiMinMaxSlider::ReadBounds(float& min, float& max) const
{
    min = 0.0f;
    max = 1.0f;
    if (mManager == nullptr)
        return;
    std::int32_t paramId = -1;
    float lower = 0.0f;
    float upper = 1.0f;
    bool relative = false;
    std::int32_t takeover = 0;
    mManager->GetAssignmentInfo(mController, mChannel, paramId, lower, upper, relative, takeover, false);
    if (paramId != -1) {
        min = lower;
        max = upper;
    }
}

void MidiMinMaxSlider::Refresh()
{
    float min = 0.0f;
    float max = 1.0f;
    ReadBounds(min, max);
    mValue = mWhich == 0 ? min : mWhich == 1 ? max : 0.0f;
    SetText(ValueText());
    repaint();
}

void MidiMinMaxSlider::SetValue(float value)
{
    float min = 0.0f;
    float max = 1.0f;
    ReadBounds(min, max);
    if (mWhich == 0)
        min = value;
    else if (mWhich == 1)
        max = value;
    if ((mWhich == 0 || mWhich == 1) && mManager != nullptr)
        mManager->SetAssignmentRange(min, max, mController, mChannel);
    mValue = value;
    SetText(ValueText());
}

std::string MidiMinMaxSlider::ValueText() const
{
    if (mParameter == nullptr)
        return {};
    // The bound is shown in the parameter's own units and decimals.
    MappingTools::MappedRange range;
    mParameter->GetMappedRange(range);
    std::int32_t precision = -1;
    std::int32_t fine = -1;
    mParameter->GetMappedPrecision(precision, fine);
    std::string text = FloatToString(range.NormalizedToValue(mValue), precision);
    const std::string& unit = mParameter->GetUnit();
    if (!unit.empty())
        text += " " + unit;
    return text;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
