#pragma once

// "rangeselector": a key-range selector laid over a keyboard child (the child named
// <name>_Child). Two handles along the top edge, start and stop, show a range given by two
// normalised parameters (start <= stop); the widget shades what lies outside it and the user drags
// the handles, which never cross. Two optional "split" parameters are mirrored into start and
// stop, so that another control can move them. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    // ids: start, stop, then the split parameters (stop's first) when given. Throws CException for
    // a stop value below the start value or a value outside [0, 1].
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& ids, const std::vector<juce::Image>& images);
    ~RangeSelector() override;

    // Widget factory entry of "rangeselector".
    static std::unique_ptr<RangeSelector> Create(XmlNode* element, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    void SetSplitIds(std::uint32_t stop, std::uint32_t start)
    {
        mSplitStop = stop;
        mSplitStart = start;
    }
    void SetHandleColour(juce::Colour colour) { mColour = colour; }
    float GetTolerance() const { return mTolerance; }
    bool IsDragging() const { return mDragging; }
    std::uint32_t GetDraggedId() const { return mDragged; }
    // Where a value lies along the keyboard child.
    float PositionOf(float value) const;
    float StartValue() const { return ValueOfEntry(0); }
    float StopValue() const { return ValueOfEntry(1); }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void PaintDebugFrame(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Over a keyboard that is played, the zone's ends are read from its handles: the message line
    // shows the dragged end's value while a handle is dragged, and nothing otherwise.
    void GetTooltipTexts(std::vector<DeclarativeUI::TooltipRecord>& records) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    float ValueOfEntry(std::size_t index) const;
    float ValueOfId(std::uint32_t id) const;
    void SetDraggedValue(float value);
    juce::Point<int> InOwnSpace(const juce::MouseEvent& e) const;

    juce::Component* mChild = nullptr;
    bool mDragging = false;
    std::uint32_t mDragged = kNoId;
    std::uint32_t mSplitStop = kNoId;
    std::uint32_t mSplitStart = kNoId;
    float mReferenceWidth = 1.0f;
    float mTolerance = 10.0f;
    std::vector<juce::Image> mImages;
    juce::Colour mColour{0x00FFFFFFu};
};

} // namespace Kestova::JuceKestovaLib
