#pragma once

// Two features:
// - WithHighlightedRegion shows and edits a region of values (lower and upper shown value) kept
//   in an 8-byte data parameter as two floats, (-1, -1) for none; other widgets reach it through
//   Highlightable, and the signal "HasHighlight" tells whether a region is on display;
// - WithNotifyOnMouseUp copies the edited value to a second parameter when the mouse is released.
// Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

#include <utility>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class Highlightable
{
public:
    virtual std::int32_t GetHighlightParamId() = 0;
    // A region of a quarter of the range from the value, when there is none.
    virtual void AddDefaultHighlight() = 0;
    virtual void RemoveHighlight() = 0;

protected:
    ~Highlightable() = default;
};

class WithHighlightedRegion : public SliderFeature, public Highlightable
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    void UpdateViewFromModel(std::int32_t paramId);
    void Draw(juce::Graphics& g);
    static void AddAttributes(AttributeTable& table);

    std::int32_t GetHighlightParamId() override;
    void AddDefaultHighlight() override;
    void RemoveHighlight() override;

    // Writes the region (with notification) unless it is the cached one.
    void SetRegion(float lower, float upper);
    // The region the parameter holds now.
    std::pair<float, float> ReadRegion();
    bool IsRegionShown();
    bool IsEditing();
    bool IsHovered();

    juce::Colour mHighlightColor{0xFFFFFF00u};
    bool mEditRange = true;
    std::int32_t mRegionIndex = -1;
    std::int32_t mOnIndex = -1;
    std::int32_t mEditIndex = -1;
    std::int32_t mHoverIndex = -1;
    float mLowerBound = -1.0f;
    float mUpperBound = -1.0f;
    bool mEditingLower = false;
    Signal<void(int)> mHasHighlightSignal;
    bool mHasHighlight = false;

protected:
    ~WithHighlightedRegion() = default;

private:
    float ShownOf(std::int32_t index);
    void UpdateSignal();
};

class WithNotifyOnMouseUp : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);

    std::int32_t mNotifiedIndex = 0;

protected:
    ~WithNotifyOnMouseUp() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
