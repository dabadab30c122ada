#pragma once

// A component shown above everything else in its parent. While shown, a transparent panel that it
// owns covers the parent just beneath it, optionally darkens it, and catches the clicks beside the
// component. It takes the keyboard focus while shown and, when it hides with the keys, gives them
// back to the component that had them before it showed (or to nothing, when that one is gone or
// hidden), so that the editor goes on taking keys as it did. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

class KTopLevelComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::uint8_t kCloseOnClick = 1;
    static constexpr std::uint8_t kCloseOnEscape = 2;
    static constexpr std::uint8_t kDarkeningParent = 8;
    static constexpr std::uint8_t kCenterOnOpening = 16;

    KTopLevelComponent(const std::string& name, std::uint8_t style);
    ~KTopLevelComponent() override;

    virtual void ReadTopLevelAttributes(const XmlNode* element, const std::string& name,
                                        DeclarativeUI::BuilderContext& context);
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void Show(const std::string& text) override;
    void Hide(const std::string& text) override;
    void CenterInParent();
    bool keyPressed(const juce::KeyPress& key) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    std::uint8_t GetStyle() const { return mStyle; }
    juce::Colour GetDarkeningColour() const { return mDarkeningColour; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mPanel; }

private:
    DeclarativeUI::SmartComponent mPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    juce::Component::SafePointer<juce::Component> mFocusBefore;
    std::uint8_t mStyle;
    juce::Colour mDarkeningColour{0x7F000000u};
};

} // namespace Kestova::JuceKestovaLib
