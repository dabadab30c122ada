/*
 * Converts between pointer x and a parameter value from 0 to 1, with the press point as the zero
 * of both directions. Create builds and registers the widget, mouseDown stores the press,
 * mouseDrag and mouseUp write the parameter, and UpdateViewFromModel shows the thumb and starts
 * the hide timer. Painting takes the thumb's place from the parameter through GetThumbX, not from
 * the pointer, so mPressX has to outlive the release until timerCallback clears it.
 */
#include "jucekestovalib/src/widgets/instrument/Ribbon.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kRibbonSource = "jucekestovalib/src/widgets/instrument/Ribbon";

} // namespace

Ribbon::Ribbon(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
}

std::unique_ptr<Ribbon> Ribbon::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const XmlAttribute* a = FindAttribute("image", element, nullptr);
    if (a == nullptr)
        throw CException("Attribute (image) required not defined", kRibbonSource, __LINE__);
    const std::string image = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    auto ribbon = std::make_unique<Ribbon>(name, context.mGenerator, parameters.mId);
    if (!ribbon->AddImage("image", image, true))
        throw CException("Can't find image " + image + " for ribbon " + name,
                         "Kestova::JuceKestovaLib::Ribbon::Create", __LINE__);
    RegisterParamComponent(*ribbon, *ribbon, nullptr, parameters);
    return ribbon;
}

int Ribbon::Travel()
{
    const juce::Image thumb = GetImage("image");
    return getWidth() - (thumb.isValid() ? thumb.getWidth() : 0);
}

int Ribbon::Anchor()
{
    // Without a press (-1), as when the value moves from elsewhere, the middle of the travel
    // stands for 0.5.
    return mPressX >= 0 ? mPressX : Travel() / 2;
}

void Ribbon::mouseDown(const juce::MouseEvent& event)
{
    mPressX = juce::roundToInt(event.position.x);
}

void Ribbon::mouseDrag(const juce::MouseEvent& event)
{
    const int n = Travel();
    if (n <= 0)
        return;
    float x = std::min(event.position.x, static_cast<float>(n));
    if (x < 1.0f)
        x = 0.0f;
    // x equal to the anchor gives 0.5. With a travel of 200 and a press at 100, x = 150 gives (100
    // + 150) / 400 = 0.625.
    const float value = std::clamp((static_cast<float>(n - Anchor()) + x) / (2.0f * static_cast<float>(n)), 0.0f, 1.0f);
    SetValue(value, true);
}

void Ribbon::mouseUp(const juce::MouseEvent&)
{
    SetValue(0.5f, true);
}

void Ribbon::UpdateViewFromModel(std::int32_t)
{
    mActive = true;
    // startTimer on a running timer begins the interval again, so a run of changes keeps the thumb
    // visible.
    startTimer(kThumbShownMs);
    repaint();
}

void Ribbon::timerCallback()
{
    stopTimer();
    mActive = false;
    mPressX = -1;
    repaint();
}

int Ribbon::GetThumbX()
{
    const int n = Travel();
    const float value = GetEntries().empty() ? 0.5f : GetEntries()[0].mController->GetValue();
    // The inverse of mouseDrag's formula: 0.625 with travel 200 and anchor 100 gives 250 - 100 =
    // 150.
    float x = std::trunc(value * 2.0f * static_cast<float>(n) + static_cast<float>(Anchor() - n));
    x = std::clamp(x, 0.0f, static_cast<float>(std::max(0, n)));
    return x < 1.0f ? 0 : static_cast<int>(x);
}

void Ribbon::PaintContent(juce::Graphics& g)
{
    if (!mActive)
        return;
    const juce::Image thumb = GetImage("image");
    if (!thumb.isValid())
        return;
    g.drawImage(thumb, GetThumbX(), 0, thumb.getWidth(), getHeight(), 0, 0, thumb.getWidth(), thumb.getHeight());
}

} // namespace Kestova::JuceKestovaLib
