#pragma once

// Buttons that grow the editor by a fixed amount (unscaled pixels, times the editor's scale) when
// switched on and shrink it by the same amount when switched off; the controlled form follows a
// parameter, so the editor size does too. The editor's content keeps its place and size: the room
// added at the right or the bottom shows what lies there (a strip outside the editor's first size).

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"

namespace Kestova::JuceKestovaLib {

struct ResizerAttributes
{
    std::int32_t mWidthDelta = 0;
    std::int32_t mHeightDelta = 0;
};

class IWindowResizer
{
public:
    virtual ~IWindowResizer() = default;
    // Adds (on) or takes away (off) the deltas on the outermost smart component above `button`.
    void Resize(DeclarativeUI::SmartComponent& button, bool on) const;
    virtual void ApplyInitialState() = 0;
    ResizerAttributes mResize;
};

ResizerAttributes GetResizerAttributes(const XmlNode* element, DeclarativeUI::BuilderContext& context);

class WindowResizerButton : public Button, public DeclarativeUI::ISmartComponentListener, public IWindowResizer
{
public:
    WindowResizerButton(const std::string& name, bool latching, ResizerAttributes resize);
    ~WindowResizerButton() override;
    static std::unique_ptr<WindowResizerButton> Create(XmlNode* element, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);
    void InitAfterAllGUILoaded() override;
    void ApplyInitialState() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;
};

class WindowResizerButtonControlled : public ButtonControlled,
                                      public DeclarativeUI::ISmartComponentListener,
                                      public IWindowResizer
{
public:
    WindowResizerButtonControlled(const std::string& name, bool latching,
                                  DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId,
                                  ResizerAttributes resize);
    ~WindowResizerButtonControlled() override;
    static std::unique_ptr<WindowResizerButtonControlled> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    void InitAfterAllGUILoaded() override;
    void ApplyInitialState() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;
};

} // namespace Kestova::JuceKestovaLib
