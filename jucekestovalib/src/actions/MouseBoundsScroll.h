#pragma once

// Scrolls a zoomed time ruler while a point of an editor below it is dragged towards or past
// the edge of the visible window, and keeps the point moving with the scroll ("mouseboundsscroll":
// "dragged-comp" names the editor, "time-ruler" the ruler). It ticks every 33 ms from the first
// drag step until the button is released. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {
class IMouseBoundsScrollComp;
class TimeRuler;
namespace DeclarativeUI {
struct BuilderContext;
class SmartComponent;
} // namespace DeclarativeUI
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::Actions {

class MouseBoundsScroll : public DeclarativeUI::ISmartComponentListener, public juce::Timer
{
public:
    static constexpr int kTickMs = 33;

    // Throws CException for a missing attribute, an unknown component, an editor without
    // draggable parts or a component that is not a time ruler.
    static std::unique_ptr<MouseBoundsScroll> Create(XmlNode* node, const std::string& name,
                                                     DeclarativeUI::BuilderContext& context);
    MouseBoundsScroll(const std::string& name, TimeRuler* ruler, DeclarativeUI::SmartComponent* dragged);
    ~MouseBoundsScroll() override;

    // The pixels the ruler should move now so that the dragged point stays inside the window
    // (positive: right), kept so that the ruler never leaves the window. The window is the
    // ruler's: an editor with a handle inset (its time axis inside its edges) scrolls once a
    // point leaves the visible part of the axis.
    int ComputeScrollAmount() const;
    int GetScrollAmount() const { return mScrollAmount; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    TimeRuler* mRuler;
    IMouseBoundsScrollComp* mDraggedParts;
    DeclarativeUI::SmartComponent* mDragged;
    int mScrollAmount = 0;
    bool mInCallback = false;
};

} // namespace Kestova::JuceKestovaLib::Actions
