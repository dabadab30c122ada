/*
 * Builds cable jacks from XML elements and paints the ring marker of the stackable ones. Each
 * Create gathers the attribute values through the shared helpers and then constructs the jack, so
 * a missing required binding or target throws before a component exists. The stackable variants
 * reuse the plain jacks' helpers and add their own demands. Their paint methods draw the ordinary
 * content first and then the common marker in a fixed hue.
 */
#include "jucekestovalib/src/widgets/CableJacks.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCableJacksSource = "jucekestovalib/src/widgets/CableJacks";

// The length comes from value_size(), so the attribute's text need not end in a null character.
std::string CableJacksTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// The style reference is looked up on the element alone: a style cannot supply its own name.
const XmlNode* CableJacksStyleOf(const XmlNode* element, BuilderContext& context)
{
    return GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
}

// The fallback stands in for an absent attribute only. Text that is present but not a number gives
// atoi's 0, and "12px" gives 12.
std::int32_t IntegerOr(const XmlNode* element, const XmlNode* style, const char* name, std::int32_t fallback)
{
    const XmlAttribute* a = FindAttribute(name, element, style);
    return a != nullptr ? std::atoi(CableJacksTextOf(a).c_str()) : fallback;
}

} // namespace

CableInput::CableInput(const std::string& name, std::uint32_t paramId, std::int32_t noneIndex, std::int32_t bypassIndex)
    : SmartComponent(name), mParamId(paramId), mNoneIndex(noneIndex), mBypassIndex(bypassIndex)
{
}

CableInput::Fields CableInput::ReadFields(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlNode* style = CableJacksStyleOf(element, context);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    Fields fields;
    // A single bound id wins over the list. When neither gives an id, paramId keeps its
    // all-bits-set default, which HasParam reports as unbound.
    if (parameters.mId != kNoParamId)
        fields.paramId = parameters.mId;
    else if (!parameters.mIds.empty() && parameters.mIds.front() != kNoParamId)
        fields.paramId = parameters.mIds.front();
    fields.noneIndex = IntegerOr(element, style, "none-index", -1);
    fields.bypassIndex = IntegerOr(element, style, "bypass-index", -1);
    return fields;
}

// An element without a parameter is accepted here, unlike in the stackable variant.
std::unique_ptr<CableInput> CableInput::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const Fields f = ReadFields(element, name, context);
    return std::make_unique<CableInput>(name, f.paramId, f.noneIndex, f.bypassIndex);
}

CableOutput::CableOutput(const std::string& name, const std::string& outTarget)
    : SmartComponent(name), mOutTarget(outTarget)
{
}

std::string CableOutput::ReadOutTarget(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const XmlAttribute* target = element->first_attribute("out-target");
    if (target == nullptr)
        throw CException("Attribute (out-target) required not defined on cable output " + name, kCableJacksSource, __LINE__);
    return ReplaceAliases(CableJacksTextOf(target), context.mStringConstants);
}

// An absent colour gives alpha 0, so callers receive a valid but fully transparent colour.
juce::Colour CableOutput::ReadColour(XmlNode* element, BuilderContext& context)
{
    const XmlAttribute* colour = FindAttribute("cable-color", element, CableJacksStyleOf(element, context));
    return colour != nullptr ? KColour::GetColourFromAttribute(colour, context) : juce::Colour(0x00000000u);
}

std::unique_ptr<CableOutput> CableOutput::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    auto jack = std::make_unique<CableOutput>(name, ReadOutTarget(element, name, context));
    jack->SetCableColour(ReadColour(element, context));
    return jack;
}

void IStackableCableIO::PaintMarker(juce::Graphics& g, int width, int height, float hue) const
{
    if (!mMarkerShown)
        return;
    juce::Colour colour = juce::Colour::fromHSV(hue, 1.0f, 1.0f, 153.0f / 255.0f);
    const float m = static_cast<float>(std::min(width, height));
    float thickness = m * 0.08f;
    if (mMarkerHighlighted) {
        colour = colour.interpolatedWith(juce::Colours::white, 0.4f);
        thickness *= 1.5f;
    }
    const float r = m / 3.0f;
    g.setColour(colour);
    g.drawEllipse(static_cast<float>(width / 2) - r, static_cast<float>(height / 2) - r, 2.0f * r, 2.0f * r, thickness);
}

std::unique_ptr<StackableCableInput> StackableCableInput::Create(XmlNode* element, const std::string& name,
                                                                 BuilderContext& context)
{
    const Fields f = ReadFields(element, name, context);
    // Checked before construction, so a stackable input that exists through this path has a
    // parameter.
    if (f.paramId == kNoParamId)
        throw CException("Stackable cable input " + name + " binds no parameter", kCableJacksSource, __LINE__);
    return std::make_unique<StackableCableInput>(name, f.paramId, f.noneIndex, f.bypassIndex);
}

void StackableCableInput::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    // Painted after the base content so that the ring lies on top; hue 0 is red.
    PaintMarker(g, getWidth(), getHeight(), 0.0f);
}

StackableCableOutput::StackableCableOutput(const std::string& name, const std::string& outTarget, std::int32_t stackMax)
    : CableOutput(name, outTarget), mStackMax(stackMax)
{
}

std::unique_ptr<StackableCableOutput> StackableCableOutput::Create(XmlNode* element, const std::string& name,
                                                                   BuilderContext& context)
{
    const std::string target = ReadOutTarget(element, name, context);
    std::int32_t stackMax = 1;
    // The cast drops the fraction, so 2.7 allows two cables. A result of 0 or less makes a jack
    // that accepts none, since its count starts at 0.
    if (const XmlAttribute* a = FindAttribute("stack-max", element, CableJacksStyleOf(element, context)))
        stackMax = static_cast<std::int32_t>(ArithmeticExpression::evaluate(CableJacksTextOf(a), context.mConstants));
    auto jack = std::make_unique<StackableCableOutput>(name, target, stackMax);
    jack->SetCableColour(ReadColour(element, context));
    return jack;
}

void StackableCableOutput::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    // A hue of 0.36 is green, which tells output rings from the red input rings.
    PaintMarker(g, getWidth(), getHeight(), 0.36f);
}

} // namespace Kestova::JuceKestovaLib
