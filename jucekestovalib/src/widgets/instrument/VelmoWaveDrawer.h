#pragma once

// "velmo-wavedrawer": a row of level parameters shown as drawbar images (one image per parameter,
// pulled down as its value falls, leaning slightly right on the way down). A press or drag sets
// the parameter of the drawbar under the pointer to the pointer's height, so a sweep draws a level
// curve; Ctrl at the press holds that drawbar for the drag; a double click resets the drawbar (with
// Shift: every one). With a parameter count other than "nb-sliders" the widget is inactive: every
// drawbar at half height, the mouse ignored. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class VelmoWaveDrawer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    VelmoWaveDrawer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids, const std::string& image, std::int32_t sliderCount);

    // Widget factory entry of "velmo-wavedrawer"; throws CException without "image" or "nb-sliders".
    static std::unique_ptr<VelmoWaveDrawer> Create(XmlNode* element, const std::string& name,
                                                   DeclarativeUI::BuilderContext& context);

    // Makes the drawbars from the folder's 1.png, 2.png ...; throws CException for a missing one.
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    // The drawbar nearest the point (component coordinates).
    std::int32_t DrawbarAt(float x, float y) const;
    bool IsInactive() const { return mInactive; }
    std::int32_t GetLockedIndex() const { return mLocked; }
    // Drawbar i's child (null before the drawbars are made).
    DeclarativeUI::SmartComponent* GetDrawbar(std::size_t index) const;
    int GetBaseX(std::size_t index) const;

private:
    void PositionDrawbar(std::uint32_t id);
    std::int32_t ChooseDrawbar(const juce::MouseEvent& event);
    void WriteValue(std::int32_t index, float y);
    DeclarativeUI::IParameterController* Controller(std::size_t index) const;

    std::vector<std::uint32_t> mParamIds;
    std::int32_t mSliderCount = 0;
    bool mLoaded = false;
    bool mInactive = false;
    int mRefWidth = 0;
    std::string mImageFolder;
    std::map<std::uint32_t, DeclarativeUI::SmartComponent*> mSliders;
    std::map<std::uint32_t, int> mBaseX;
    std::int32_t mLocked = -1;
};

} // namespace Kestova::JuceKestovaLib
