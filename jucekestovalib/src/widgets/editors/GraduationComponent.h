#pragma once

// The graduation ("graduation"): a numbered scale along one edge of a control, ticks at the
// multiples of a step placed through a value mapping (a parameter's own, or one described in the
// GUI XML), with the first and last values always shown and marks closer than a minimum
// distance left out. Passive: no mouse, no signals. Sizes are those at load and scale with the
// component. Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class GraduationComponent : public DeclarativeUI::SmartComponent
{
public:
    enum Style : int
    {
        kBottomToTop = 0,
        kTopToBottom = 1,
        kLeftToRight = 2,
        kRightToLeft = 3,
    };

    struct Mark
    {
        float position = 0.0f; // pixels along the scale's axis
        float value = 0.0f;    // already times the factor
    };

    explicit GraduationComponent(const std::string& name);

    // Reads the attributes of the table in the class's documentation; throws CException for a
    // mapping given together with "param", an unknown style, or a malformed expression.
    static std::unique_ptr<GraduationComponent> Create(XmlNode* node, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;

    void BuildMarks();
    const std::vector<Mark>& GetMarks() const { return mMarks; }

    int mPadding = 0;
    MappingTools::MappedRange mMapping;
    int mPrecision = -1;
    float mStep = 0.1f;
    int mStyle = kBottomToTop;
    float mFactor = 1.0f;
    int mMinDistance = 15;
    int mHeightAtLoad = 0;
    int mWidthAtLoad = 0;
    bool mDrawText = true;

private:
    std::vector<Mark> mMarks;
};

} // namespace Kestova::JuceKestovaLib
