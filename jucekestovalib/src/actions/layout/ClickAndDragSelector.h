#pragma once

// One press-and-drag edits a group of controls side by side in one parent: over buttons it paints
// the pressed button's toggle state onto every button the pointer crosses (and writes each to its
// parameter); over a row (or column) of sliders it hands the gesture from slider to slider, the
// pointer projected onto the row of the press, so that each slider in turn receives the press.
// Each slider crossed gets one release at the end. GUI XML element "click_and_drag_selector".
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class Slider;
}
namespace Kestova::JuceKestovaLib::DeclarativeUI {
class ISlider;
}

namespace Kestova::JuceKestovaLib::Actions {

class ClickAndDragSelector : public DeclarativeUI::ISmartComponentListener
{
public:
    ClickAndDragSelector(const std::string& name, juce::Component* parent);
    ~ClickAndDragSelector() override;

    static std::unique_ptr<ClickAndDragSelector> Create(XmlNode* node, BuilderContext& context, const std::string& name);
    void AddChild(XmlNode* child, BuilderContext& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetSelectionValue() const { return mSelectionValue; }
    std::size_t GetChildCount() const { return mChildren.size(); }
    std::size_t GetCrossedCount() const { return mCrossedSliders.size() + mCrossedISliders.size(); }

private:
    template <typename SliderType>
    void HandOver(DeclarativeUI::SmartComponent* origin, const juce::MouseEvent& event, juce::Component* under,
                  SliderType*& current, std::vector<SliderType*>& crossed, bool rowOfSliders, bool noProjection);

    juce::Component* mParent;
    std::vector<DeclarativeUI::SmartComponent*> mChildren;
    bool mHasLeftOrigin = false;
    float mSelectionValue = -1.0f;
    bool mIsInMouseUp = false;
    Slider* mCurrentSlider = nullptr;
    std::vector<Slider*> mCrossedSliders;
    DeclarativeUI::ISlider* mCurrentISlider = nullptr;
    std::vector<DeclarativeUI::ISlider*> mCrossedISliders;
};

} // namespace Kestova::JuceKestovaLib::Actions
