/*
 * Provides a text label that shows a parameter as a whole number with a unit, and a component that
 * turns by a small angle on a timer. The label rebuilds its text from the controller on each
 * update, so its range and unit must be set before the first one. The spinner keeps the wish to
 * spin apart from the running timer, which needs the component to be visible as well.
 */
#include "jucekestovalib/src/widgets/ParamLabel.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// ---- ParamLabel -----------------------------------------------------------------------------------

ParamLabel::ParamLabel(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

ParamLabel::~ParamLabel() { ExpireSlotConnections(); }

std::unique_ptr<ParamLabel> ParamLabel::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const auto text = [&](std::string_view attribute) -> const XmlAttribute* {
        return FindAttribute(attribute, node, style);
    };
    const XmlAttribute* minimum = text("min-val");
    if (minimum == nullptr)
        KESTOVA_THROW(std::string("Attribute (") + "min-val" + ") required not defined");
    const XmlAttribute* maximum = text("max-val");
    if (maximum == nullptr)
        KESTOVA_THROW(std::string("Attribute (") + "max-val" + ") required not defined");
    auto label = std::make_unique<ParamLabel>(name, context.mGenerator, parameters.mId);
    if (const XmlAttribute* unit = text("unit"))
        label->mUnit = ReplaceAliases(std::string(unit->value(), unit->value_size()), context.mStringConstants);
    label->mMinimum = std::atoi(std::string(minimum->value(), minimum->value_size()).c_str());
    label->mMaximum = std::atoi(std::string(maximum->value(), maximum->value_size()).c_str());
    // Comes after the unit and both limits are set, because the first text is built from them.
    label->UpdateViewFromModel(static_cast<std::int32_t>(parameters.mId));
    RegisterParamComponent(*label, *label, nullptr, parameters);
    return label;
}

void ParamLabel::UpdateViewFromModel(std::int32_t)
{
    const float v = GetParameterController(-1).GetValue();
    // Maps 0 to mMinimum and 1 to mMaximum; the cast drops the fraction towards zero. With limits
    // 0 and 127, a value of 0.5 gives 63.5 and shows 63.
    const auto shown = static_cast<std::int32_t>(static_cast<float>(mMaximum - mMinimum) * v + static_cast<float>(mMinimum));
    SetText(std::to_string(shown) + " " + mUnit);
    repaint();
}

// ---- Spinner --------------------------------------------------------------------------------------

Spinner::Spinner(const std::string& name, double period)
    : SmartComponent(name), mStep(40.0 * juce::MathConstants<double>::pi / (1000.0 * period))
{
    RegisterSlot<void(int)>("SetSpinning", [this](int v) { SetSpinning(v != 0); });
}

Spinner::~Spinner()
{
    // The registered slot captures this, so it is cut off first. In the other order, a late
    // SetSpinning call could start the timer again after it was stopped.
    ExpireSlotConnections();
    stopTimer();
}

std::unique_ptr<Spinner> Spinner::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    bool spinning = true;
    if (const XmlAttribute* a = FindAttribute("spinning", node, style))
        spinning = xml_tools::GetBoolAttribute(a, "spinner", context.mConstants);
    const auto period = GetOptionalNumberAttribute("period", node, style, context.mConstants);
    if (!period)
        KESTOVA_THROW(std::string("Attribute (") + "period" + ") required not defined");
    auto spinner = std::make_unique<Spinner>(name, *period);
    // While the component is not visible this only records the wish; visibilityChanged starts the
    // timer later.
    spinner->SetSpinning(spinning);
    return spinner;
}

void Spinner::SetSpinning(bool spinning)
{
    mSpinning = spinning;
    if (!spinning) {
        stopTimer();
        // Stopping returns to the upright position, whereas hiding keeps the angle and resumes
        // from it.
        mTextRotation = 0.0f;
        mRotationPivot = 0;
        repaint();
    } else if (isVisible() && !isTimerRunning()) {
        startTimer(20);
    }
}

void Spinner::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mSpinning && isVisible())
        startTimer(20);
    else
        stopTimer();
}

// Advances one timer tick. mStep is a full turn times 20 ms over the period in seconds: a period
// of 1 gives about 0.126 radians, so 50 ticks make a turn. The interval passed to startTimer and
// the 40 in the constructor must change together.
void Spinner::Step()
{
    // The remainder keeps the angle below one turn, so the float does not lose precision over
    // time: 6.2 plus 0.126 wraps to about 0.04.
    mTextRotation = static_cast<float>(std::fmod(static_cast<double>(mTextRotation) + mStep,
                                                 2.0 * juce::MathConstants<double>::pi));
    mRotationPivot = 0;
    repaint();
}

} // namespace Kestova::JuceKestovaLib
