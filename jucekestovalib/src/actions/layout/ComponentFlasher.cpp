/*
 * Flashes one colour of each registered component towards a flash colour and back, using a single
 * timer and a step counter shared by all entries. Start restores any running flash, reads the
 * resting colours again and draws the first step. The timer then counts up through the fade-in and
 * down through the fade-out, with Blend computing each colour from the resting one. An entry whose
 * colour is changed from outside during a flash drops out and keeps the new colour.
 */
#include "jucekestovalib/src/actions/layout/ComponentFlasher.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

ComponentFlasher::ComponentFlasher(const std::string& name, const ComponentFlasherAttributes& attributes)
    : ISmartComponentListener(name), ComponentFlasherAttributes(attributes)
{
    RegisterSlot<void()>("FlashComponents", [this] { FlashComponents(); });
    // Lets a signal that carries an int be connected; the value is ignored.
    RegisterSlot<void(int)>("FlashComponentsInt", [this](int) { FlashComponents(); });
}

ComponentFlasher::~ComponentFlasher()
{
    // The slots capture this, so they are cut off before the timer and the entries go.
    ExpireSlotConnections();
    stopTimer();
    for (auto& [component, entry] : mFlashedComponents)
        component->RemoveListener(this);
    mFlashedComponents.clear();
}

std::unique_ptr<ComponentFlasher> ComponentFlasher::Create(XmlNode* node, UIBuilder& builder, const std::string& name)
{
    BuilderContext& context = builder.GetContext();
    // Attributes are arithmetic expressions that may use the builder's constants; the cast drops
    // any fraction.
    const auto number = [&](const char* attribute, std::int64_t fallback) {
        const XmlAttribute* a = node->first_attribute(attribute);
        return a != nullptr ? static_cast<std::int64_t>(ArithmeticExpression::evaluate(xml_tools::AttributeText(a), context.mConstants))
                            : fallback;
    };
    ComponentFlasherAttributes attributes;
    // A rate of 0 would divide the timer period by zero: one update per second at least.
    attributes.mRefreshRate = static_cast<std::uint32_t>(std::max<std::int64_t>(1, number("refresh-rate", 20)));
    const auto fadeIn = static_cast<std::uint32_t>(number("fade-in", 0));
    const auto fadeOut = static_cast<std::uint32_t>(number("fade-out", 1000));
    // Times become whole timer steps: 1000 ms at 20 updates per second is 20 steps. A fade-in
    // shorter than one update, such as 40 ms at that rate, gives 0, which Start takes as no
    // fade-in. The fade-out has at least 1 step because it is used as a divisor.
    attributes.mFadeInSteps = fadeIn * attributes.mRefreshRate / 1000u;
    attributes.mFadeOutSteps = std::max(1u, fadeOut * attributes.mRefreshRate / 1000u);
    if (const XmlAttribute* a = node->first_attribute("flash-color")) {
        const juce::Colour colour = KColour::GetColourFromAttribute(a, context);
        // The alpha is split off as the strength of the flash at its peak, and the colour itself
        // is made opaque. Blending then never pulls the component towards transparency because of
        // the flash colour.
        attributes.mFlashAlpha = static_cast<float>(colour.getAlpha()) / 255.0f;
        attributes.mFlashColour = colour.getARGB() | 0xFF000000u;
    }
    auto flasher = std::make_unique<ComponentFlasher>(name, attributes);
    for (XmlNode* child = node->first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent")) {
        const XmlAttribute* title = child->first_attribute("title");
        if (title == nullptr)
            KESTOVA_THROW("Attribute (title) required not defined");
        const std::string componentName = ReplaceAliases(xml_tools::AttributeText(title), context.mStringConstants);
        SmartComponent* component = builder.FindComponent(componentName);
        if (component == nullptr)
            KESTOVA_THROW("[ComponentFlasher] Unknown component " + componentName);
        const XmlAttribute* typeAttribute = child->first_attribute("flash-type");
        if (typeAttribute == nullptr)
            KESTOVA_THROW("Attribute (flash-type) required not defined");
        const std::string typeText = xml_tools::AttributeText(typeAttribute);
        std::int32_t type = kBackground;
        if (typeText == "bg-color")
            type = kBackground;
        else if (typeText == "fg-color")
            type = kForeground;
        else if (typeText == "text-color")
            type = kText;
        else
            KESTOVA_THROW("Unknown flash-type in component-flasher " + name + ": " + typeText);
        // kNoColour makes AddComponent fall back to the flasher's own colour and strength.
        std::uint32_t colour = kNoColour;
        if (const XmlAttribute* a = child->first_attribute("flash-color"))
            colour = KColour::GetColourFromAttribute(a, context).getARGB();
        flasher->AddComponent(component, type, colour);
    }
    return flasher;
}

int ComponentFlasher::GetPeriodMs() const
{
    // 20 updates per second give 50 ms; 30 give 33, as the fraction is cut off.
    return static_cast<int>(1000.0f / static_cast<float>(std::max(1u, mRefreshRate)));
}

std::uint32_t ComponentFlasher::ColourOf(SmartComponent* component, std::int32_t type)
{
    switch (type) {
    case kBackground:
        return component->GetBackgroundColour().getARGB();
    case kForeground:
        return component->GetForegroundColour().getARGB();
    case kText:
        return component->GetTextColour().getARGB();
    default:
        return kNoColour;
    }
}

void ComponentFlasher::Write(SmartComponent* component, std::int32_t type, std::uint32_t colour)
{
    switch (type) {
    case kBackground:
        component->SetBackgroundColour(juce::Colour(colour));
        break;
    case kForeground:
        component->SetForegroundColour(juce::Colour(colour));
        break;
    case kText:
        component->SetTextColour(juce::Colour(colour));
        break;
    default:
        break;
    }
}

// The map holds one entry per component, so adding the same one again replaces its type and
// colour. A colour of 0x80FF0000 becomes opaque red with a strength of 128/255, about 0.5.
void ComponentFlasher::AddComponent(SmartComponent* component, std::int32_t type, std::uint32_t colour)
{
    if (component == nullptr)
        return;
    FlashedComponent entry;
    entry.mType = type;
    if (colour == kNoColour) {
        entry.mFlashColour = mFlashColour;
        entry.mAlpha = mFlashAlpha;
    } else {
        entry.mAlpha = static_cast<float>(colour >> 24) / 255.0f;
        entry.mFlashColour = colour | 0xFF000000u;
    }
    entry.mBaseColour = entry.mLastColour = ColourOf(component, type);
    entry.mActive = false;
    mFlashedComponents[component] = entry;
    component->AddListener(this);
}

void ComponentFlasher::Blend(SmartComponent* component, FlashedComponent& entry, std::uint32_t divisor)
{
    // At step 10 of 20 with a strength of 0.5, the flash colour contributes 0.25. A divisor of 0
    // means full strength.
    const float proportion =
        divisor == 0 ? entry.mAlpha : static_cast<float>(mStep) * entry.mAlpha / static_cast<float>(divisor);
    // Blending starts from the resting colour, not the last one written, so rounding does not
    // build up and step 0 gives back exactly the resting colour.
    const std::uint32_t colour =
        juce::Colour(entry.mBaseColour).interpolatedWith(juce::Colour(entry.mFlashColour), proportion).getARGB();
    // timerCallback compares this with the component's colour to notice a change made by someone
    // else.
    entry.mLastColour = colour;
    Write(component, entry.mType, colour);
    component->repaint();
}

void ComponentFlasher::Start(SmartComponent* only)
{
    // This must come before the colours are read below; otherwise a restart in mid-flash would
    // take a blended colour as the resting one.
    StopFlashing();
    mIsFadingIn = mFadeInSteps != 0;
    // A fade-in begins at step 0, the resting colour. Without one, the first Blend shows the peak
    // immediately.
    mStep = mIsFadingIn ? 0 : mFadeOutSteps;
    for (auto& [component, entry] : mFlashedComponents) {
        if (only != nullptr && component != only)
            continue;
        entry.mBaseColour = ColourOf(component, entry.mType);
        entry.mActive = true;
        Blend(component, entry, mIsFadingIn ? mFadeInSteps : mFadeOutSteps);
    }
    startTimer(GetPeriodMs());
}

void ComponentFlasher::FlashComponents()
{
    Start(nullptr);
}

void ComponentFlasher::FlashComponent(SmartComponent* component)
{
    // An unregistered component is ignored and leaves a running flash alone. A registered one
    // stops the flash of all the others.
    if (mFlashedComponents.count(component) != 0)
        Start(component);
}

void ComponentFlasher::StopFlashing()
{
    stopTimer();
    mStep = 0;
    for (auto& [component, entry] : mFlashedComponents) {
        // Inactive entries are skipped because their colour may have been set by other code since,
        // and writing the old one back would undo that.
        if (!entry.mActive)
            continue;
        Write(component, entry.mType, entry.mBaseColour);
        component->repaint();
    }
}

void ComponentFlasher::timerCallback()
{
    // The switch happens on the tick after the peak, and that tick already takes the first step
    // down. With 2 steps in and 4 out, the ticks show 1/2, 2/2, 3/4, 2/4, 1/4 and 0; a seventh
    // stops the timer.
    if (mIsFadingIn && mStep >= mFadeInSteps) {
        mStep = mFadeOutSteps;
        mIsFadingIn = false;
    }
    std::uint32_t divisor = 0;
    if (mIsFadingIn) {
        ++mStep;
        divisor = mFadeInSteps;
    } else {
        if (mStep == 0) {
            stopTimer();
            return;
        }
        --mStep;
        divisor = mFadeOutSteps;
    }
    for (auto& [component, entry] : mFlashedComponents) {
        // A colour that no longer matches the last one written was changed by other code, so the
        // entry is released without overwriting it.
        if (!entry.mActive || ColourOf(component, entry.mType) != entry.mLastColour) {
            entry.mActive = false;
            continue;
        }
        Blend(component, entry, divisor);
        // The resting colour is back, so the entry is closed and a later StopFlashing will not
        // write it again.
        if (!mIsFadingIn && mStep == 0)
            entry.mActive = false;
    }
}

void ComponentFlasher::onSmartComponentDeleted(SmartComponent* component)
{
    // Erasing the entry keeps the timer and the destructor away from the dead pointer; the
    // remaining components go on flashing.
    mFlashedComponents.erase(component);
}

} // namespace Kestova::JuceKestovaLib
