#pragma once

// Lets one component, the mask, stand in front of others and hand the mouse on to them: a press,
// drag or release on the mask with the right button goes to the targets registered for right
// clicks, one with the left button to the others. GUI XML element "mouse_dispatcher". Message
// thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

class MouseDispatcher : public DeclarativeUI::ISmartComponentListener
{
public:
    struct Target
    {
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        // 0: right-button target ("right_click"), 1: left-button target (anything else).
        std::int32_t mKind = 1;
    };

    MouseDispatcher(const std::string& name, DeclarativeUI::SmartComponent* mask);
    ~MouseDispatcher() override;

    static std::unique_ptr<MouseDispatcher> Create(XmlNode* node, const std::string& name, BuilderContext& context);

    void AddTarget(DeclarativeUI::SmartComponent* component, std::int32_t kind);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    template <typename Send>
    void ForEachOfButton(const juce::MouseEvent& event, Send send);

    DeclarativeUI::SmartComponent* mMask;
    std::vector<Target> mTargets;
};

} // namespace Kestova::JuceKestovaLib::Actions
