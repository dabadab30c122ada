#pragma once

// "sampleviewer": one slot of a multi-sample memory drawn as a filled outline per channel over one
// centre line (positive samples up). Far out each pixel column shows its samples' minimum and
// maximum; zoomed in the outline follows an interpolated curve, at least four scaled pixels thick.
//
// Threads: slot changes, zooms and layout run on the message thread, which computes the outlines
// and publishes them as an immutable record (atomic shared pointer) that RenderOpenGL reads.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/MultiSampleMemory.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class SampleViewer : public DeclarativeUI::SmartComponent, public MultiSampleMemory::Listener
{
public:
    struct Outlines
    {
        std::vector<juce::Point<float>> mChannels[2];
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        std::uint32_t mBackground = 0; // ARGB, 0: none
    };

    SampleViewer(const std::string& name, MultiSampleMemory* memory, std::int64_t slot, juce::Colour fill);
    ~SampleViewer() override;

    static std::unique_ptr<SampleViewer> Create(XmlNode* node, const std::string& name,
                                                DeclarativeUI::BuilderContext& context);

    void NewZoom(double length, double start);
    void ListenSlot(int index);
    void ComputeOutline();
    std::shared_ptr<const Outlines> GetOutlines() const { return mOutlines.load(); }
    float GetVerticalMargin() const { return mVerticalMargin; }

    void OnSampleChanged(std::int64_t slotIndex) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void RenderOpenGL() override;
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    MultiSampleMemory::SampleDataPtr CurrentData() const;
    void Recompute();

    float mHorizontalMargin = 0.0f;
    float mVerticalMargin = 0.0f;
    float mDrawWidth = 0.0f;
    float mDrawHeight = 0.0f;
    juce::Colour mFill;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    bool mZoomPending = true;
    std::atomic<std::shared_ptr<const Outlines>> mOutlines;
    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void(double)> mLengthChanged;
    DeclarativeUI::Signal<void(int)> mSampleLength;
    DeclarativeUI::Signal<void()> mClickOnEmpty;
};

} // namespace Kestova::JuceKestovaLib
