#pragma once

// Draws attention to widgets by blending one of their colours (background, foreground or text)
// towards a flash colour and back again, one step per timer tick: optionally fading in, then
// fading out. A widget whose colour someone else changes during the flash stops flashing and keeps
// the new colour. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

struct ComponentFlasherAttributes
{
    std::uint32_t mFlashColour = 0xFFFFFFFFu; // alpha byte forced to 0xFF
    float mFlashAlpha = 1.0f;
    std::uint32_t mFadeInSteps = 0;
    std::uint32_t mFadeOutSteps = 20;
    std::uint32_t mRefreshRate = 20; // Hz
    std::uint32_t mStep = 0;
    bool mIsFadingIn = true;
};

class ComponentFlasher : public DeclarativeUI::ISmartComponentListener,
                         public DeclarativeUI::Slots,
                         public juce::Timer,
                         public ComponentFlasherAttributes
{
public:
    enum FlashType : std::int32_t
    {
        kBackground = 0,
        kForeground = 1,
        kText = 2,
    };
    // The colour that marks "none given".
    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

    ComponentFlasher(const std::string& name, const ComponentFlasherAttributes& attributes);
    ~ComponentFlasher() override;

    static std::unique_ptr<ComponentFlasher> Create(XmlNode* node, DeclarativeUI::UIBuilder& builder,
                                                    const std::string& name);

    void AddComponent(DeclarativeUI::SmartComponent* component, std::int32_t type, std::uint32_t colour);
    void FlashComponents();
    void FlashComponent(DeclarativeUI::SmartComponent* component);
    void StopFlashing();

    // The timer period, ms.
    int GetPeriodMs() const;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    struct FlashedComponent
    {
        std::int32_t mType = kBackground;
        std::uint32_t mFlashColour = 0xFFFFFFFFu;
        float mAlpha = 1.0f;
        std::uint32_t mBaseColour = 0xFFFFFFFFu;
        std::uint32_t mLastColour = 0xFFFFFFFFu;
        bool mActive = false;
    };

    static std::uint32_t ColourOf(DeclarativeUI::SmartComponent* component, std::int32_t type);
    static void Write(DeclarativeUI::SmartComponent* component, std::int32_t type, std::uint32_t colour);
    void Start(DeclarativeUI::SmartComponent* only);
    void Blend(DeclarativeUI::SmartComponent* component, FlashedComponent& entry, std::uint32_t divisor);

    std::map<DeclarativeUI::SmartComponent*, FlashedComponent> mFlashedComponents;
};

} // namespace Kestova::JuceKestovaLib
