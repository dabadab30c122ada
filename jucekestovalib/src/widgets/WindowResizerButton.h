#pragma once

// Buttons that grow the editor by a fixed amount (unscaled pixels, times the editor's scale) when
// switched on and shrink it by the same amount when switched off; the controlled form follows a
// parameter, so the editor size does too. The editor's content keeps its place and size: the room
// added at the right or the bottom shows what lies there (a strip outside the editor's first size).

#include "jucekestovalib/src/DeclarativeUI/IResolutionFollower.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"

namespace Kestova::JuceKestovaLib {

struct ResizerAttributes
{
    std::int32_t mWidthDelta = 0;
    std::int32_t mHeightDelta = 0;
};

// The builder gives each one that is on its delta again after every change of resolution. A
// button not yet inside an editor view retries every 50 ms until it is.
class IWindowResizer : public DeclarativeUI::IResolutionFollower, private juce::Timer
{
public:
    explicit IWindowResizer(DeclarativeUI::SmartComponent& button) : mButton(button) {}
    ~IWindowResizer() override { stopTimer(); }
    // Adds (on) or takes away (off) the deltas on the outermost smart component above the button;
    // the height starts from the one last asked of the editor's view, not the one shown (which
    // the display may have cut).
    void Resize(bool on);
    ResizerAttributes mResize;

protected:
    virtual bool IsOn() const = 0;
    // Set once the whole editor is built: only from then on does the button size the editor.
    bool mLoaded = false;

private:
    void timerCallback() override;

    DeclarativeUI::SmartComponent& mButton;
    bool mRetryPending = false;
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

protected:
    bool IsOn() const override { return GetToggleState(); }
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

protected:
    bool IsOn() const override { return GetToggleState(); }
};

} // namespace Kestova::JuceKestovaLib
