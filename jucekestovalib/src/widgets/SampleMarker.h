#pragma once

// "samplemarker": the playable region and the loop of a sample as four vertical markers (sample
// start, sample end, loop start, loop end) over its waveform, each bound to a 0..1 parameter.
// Dragging a marker moves it under fixed constraints (start before end, the loop inside the
// region, a minimum loop width) and pushes the others along; parameter changes from elsewhere go
// through the parameter-side version of the same constraints. While a marker is dragged its value
// is written beside it. "Loop Active", "Tune Position" and "Feedback" are shown, not edited.
//
// Threads: everything runs on the message thread except RenderOpenGL, which draws the draw list
// the message thread published last (an immutable record behind an atomic shared pointer).

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/SampleDrawing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class SampleMarker : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Kind : std::int32_t
    {
        kSampleStart = 0,
        kSampleEnd = 1,
        kLoopStart = 2,
        kLoopEnd = 3,
        kLoopActive = 4,
        kTunePosition = 5,
        kFeedback = 6,
        kKindCount = 7,
        kNoMarker = 4, // as a hovered marker
    };
    static const std::array<const char*, kKindCount> kRoleNames;

    // ids and names: the bound parameters in XML order; names pick the roles.
    SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names);
    ~SampleMarker() override;

    // Widget factory entry; CException "Missing parameters for component '<name>' " without parameters.
    static std::unique_ptr<SampleMarker> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);
    void ReadAttributes(XmlNode* node, DeclarativeUI::BuilderContext& context);

    // The parameter-side constraint step.
    void SetMarker(std::int32_t paramId, float value, bool forceWrite);
    // Marker index under the point, or kNoMarker.
    std::int32_t HitTest(juce::Point<float> point) const;
    float GetPosition(std::int32_t marker) const { return mPositions[static_cast<std::size_t>(marker)]; }
    std::int32_t GetHovered() const { return mHovered; }
    bool IsDragging() const { return mDragging; }
    float GetMinLoopFraction() const { return mMinLoopFraction; }
    bool IsLoopActive() const { return mLoopActive; }
    float MarkerX(float position) const;
    std::int32_t GetRoleEntry(std::int32_t role) const { return mRoles[static_cast<std::size_t>(role)]; }
    // What the next frame draws (message thread builds it).
    SampleDrawList BuildDrawList() const;
    // The text shown beside the dragged marker; empty when none is dragged.
    std::string DragValueText() const;

    // Slots.
    void NewZoom(double length, double start);
    void SetSampleLength(int frames);
    void SetLocked(bool locked) { mLocked = locked; }

    void UpdateViewFromModel(std::int32_t paramId) override;
    void UpdateLayout() override;
    void RenderOpenGL() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    void UpdateMarkerShape(std::size_t marker);
    void UpdateMarkerShapes();
    void Publish();
    void Write(std::int32_t role, float value, bool notify = false);
    float ReadRole(std::int32_t role) const;
    std::int32_t IdOfRole(std::int32_t role) const;
    void SetHovered(std::int32_t marker);

    std::array<std::int32_t, kKindCount> mRoles;
    std::array<float, 4> mPositions{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<std::vector<std::array<juce::Point<float>, 3>>, 4> mShapes;
    std::array<juce::Colour, 4> mColours;
    std::int32_t mHovered = kNoMarker;
    float mTune = 0.5f;
    float mFeedback = 0.0f;
    float mAreaLeft = 0.0f;
    float mAreaWidth = 0.0f;
    float mZoomStart = 0.0f;
    float mZoomLength = 1.0f;
    std::int32_t mMinLoopSamples = 0;
    float mMinLoopFraction = 0.0f;
    std::int32_t mSampleLength = 0;
    float mRatio = 0.15f;
    bool mLoopActive = false;
    bool mLocked = false;
    bool mFillOutside = true;
    bool mHideLoopWhenInactive = false;
    bool mLoopMovedWhileInactive = false;
    bool mBottomLine = false;
    bool mFullLoopHandles = false;
    bool mPreserveLoopSize = false;
    bool mDragging = false;
    float mLoopWidth = 0.0f;
    juce::Colour mSampleColour{0xFFFFFFFFu};
    juce::Colour mLoopColour{0xFFFFFFFFu};
    juce::Colour mHoverColour{0x00FFFFFFu};
    juce::Colour mLoopFillColour{0x00FFFFFFu};
    DeclarativeUI::Signal<void(double, double)> mOptimalZoom;
    std::atomic<std::shared_ptr<const SampleDrawList>> mPicture;
};

} // namespace Kestova::JuceKestovaLib
