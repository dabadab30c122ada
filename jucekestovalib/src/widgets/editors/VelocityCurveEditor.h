#pragma once

// The velocity curve editor ("velocitycurveeditor"): the basic curve editor bound to the point
// count and the x and y parameter of each point, written at every edit and followed at every
// change; and the velocities being played, each a grey line from the curve down to the bottom at
// its velocity that fades out over 20 ticks of 60 ms. Its parameters, in order: 128 velocity
// reports, the point count, then x and y of each point (0..1, y from the bottom). Message thread.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/widgets/editors/BasicCurveEditor.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class VelocityCurveEditor : public BasicCurveEditor, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kVelocities = 128;
    static constexpr int kFadeSteps = 20;
    static constexpr int kTickMs = 60;

    // Throws CException "Velocity curve editor - Wrong number of curve parameters" when the ids
    // after the first 129 are odd in number, or fewer than 129 ids are given.
    VelocityCurveEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& paramIds, bool seqXAxisConstraint, bool firstXAxisFixed,
                        bool lastXAxisFixed, int gapSize);
    ~VelocityCurveEditor() override;

    static std::unique_ptr<VelocityCurveEditor> Create(XmlNode* node, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void PointDragged(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint& point, int index, juce::Point<int> position, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    // Writes the count (count / M) and every point's x and y, in steps of 1/127.
    void PushCurveToParameters();

    // The points as fractions of the editor (x from the left, y from the bottom), in order.
    std::vector<std::pair<float, float>> GetCurvePoints() const;
    // Replaces the points by these (limited to 0..1; the first and last held at the edges) and
    // writes them to the parameters, so a stored curve reaches the engine at once. More points
    // than the editor holds: CException "Velocity curve editor - Trying to load too many points"
    // and nothing changes.
    void SetCurvePoints(const std::vector<std::pair<float, float>>& points);
    // Set by every edit with the mouse; a stored curve just loaded clears it.
    bool IsModified() const { return mModified; }
    void ClearModified() { mModified = false; }

    int GetPairCount() const { return static_cast<int>(mCurvePointParamIds.size()); }
    int GetVelocityAge(int slot) const { return mVelocityAges[static_cast<std::size_t>(slot)]; }
    float GetVelocityValue(int slot) const { return mVelocityValues[static_cast<std::size_t>(slot)]; }
    // The x pixel of the line a velocity report of `value` draws.
    int VelocityLineX(float value) const;

private:
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t id);
    float ValueOf(std::uint32_t id);
    void Write(std::uint32_t id, float value);

    std::vector<std::uint32_t> mVelocityParamIds;
    std::uint32_t mPointCountParamId = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mCurvePointParamIds;
    std::array<int, kVelocities> mVelocityAges{};
    std::array<float, kVelocities> mVelocityValues{};
    bool mModified = true;
};

} // namespace Kestova::JuceKestovaLib
