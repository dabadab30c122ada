#pragma once

// "circular-bands-view": n band levels (n >= 4) drawn as a closed smooth curve around the centre,
// band i at the middle of its sector, farther out the higher its parameter; neighbours are joined
// by cubic Bezier segments. The inside is filled with a radial gradient and the curve stroked, both
// as strong as the mean level. A press or drag near a band writes that band's parameter from the
// pointer's distance to the centre (one host gesture per drag).
//
// Threads: parameters, layout, mouse and the software painting run on the message thread, which
// rebuilds the shape when it is dirty and publishes it whole (an atomic shared pointer); the
// OpenGL frame only reads the published shape.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class CircularBandsViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // What one rebuild produces, in the OpenGL frame (y upward, origin bottom left).
    struct Shape
    {
        float width = 0.0f;
        float height = 0.0f;
        float level = 0.0f; // L, the mean band value through a cubic
        std::vector<OpenGLHelpers::BezierSegment> segments;
        OpenGLHelpers::PointList outline; // the sampled closed curve
        std::vector<float> strip;         // its thick line as triangle-strip vertices
        juce::Colour backdrop{0u};        // the nearest opaque ground of the parents (none: 0)
    };

    // Throws CException for a title that is not "Band" + i with i < bandCount.
    CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& ids, const std::vector<std::string>& titles,
                        juce::Colour curveColour, std::size_t bandCount);

    // Widget factory entry of "circular-bands-view"; throws CException below 4 bands.
    static std::unique_ptr<CircularBandsViewer> Create(XmlNode* element, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void RenderOpenGL() override;
    bool NeedsOpenGLRendering() const override { return false; }
    void PaintContent(juce::Graphics& g) override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // L = (mean - 1)^3 + 1; E, its ease in and out, shapes the fill.
    static float LevelOfMean(float mean);
    static float Ease(float level);
    // 0 at or below 0, 255 at or above 1, else (int)(x * 255.996).
    static int Alpha(float x);

    std::size_t GetBandCount() const { return mBandCount; }
    const std::vector<float>& GetAngles() const { return mAngles; }
    juce::Colour GetCurveColour() const { return mCurveColour; }
    bool IsDirty() const { return mDirty; }
    // Band i's value; a band that no parameter drives shows 0.
    float GetBandValue(std::size_t band) const;
    // Rebuilds now when dirty (message thread) and answers the published shape.
    std::shared_ptr<const Shape> CurrentShape();
    // The band whose sector holds the point (component coordinates, y down) and the value the
    // point's distance from the centre gives; band -1 at the centre itself.
    std::pair<int, float> BandAt(juce::Point<float> point) const;

private:
    void RebuildShape();
    void WriteBandFrom(juce::Point<float> point);
    // The band under the pointer (or dragged) becomes the binding's current parameter, so that
    // its value bubble and message line name that band's weight, not the first band's.
    void FollowBand(int band);
    juce::Colour Backdrop() const;

    std::size_t mBandCount;
    juce::Colour mCurveColour;
    std::vector<float> mAngles;
    // Entry index of each band's parameter, -1 when none carries its title.
    std::vector<int> mBandEntries;
    bool mDirty = false;
    float mLevel = 0.0f;
    int mDraggedBand = -1;
    std::atomic<std::shared_ptr<const Shape>> mShape;
    std::atomic<bool> mPaintedHere{true};
};

} // namespace Kestova::JuceKestovaLib
