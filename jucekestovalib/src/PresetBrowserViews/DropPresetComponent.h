#pragma once

// A drop zone for one slot of the instrument: a single preset dragged from the result list (or a
// playlist) and dropped here is announced with "SlotToLoad" (path, slot). A single-preset drag
// start flashes the zone ("fg_drag_color", fading out in ten steps of 100 ms); a drag over it
// shows the drag colour. A drag-only zone accepts nothing and only reports drags over it.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class DropPresetComponent : public DeclarativeUI::SmartComponent,
                            public juce::DragAndDropTarget,
                            public juce::Timer
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);

    DropPresetComponent(const std::string& name, int slot, bool dragOnly, juce::Colour dragColour);
    ~DropPresetComponent() override;

    void StartFlash();
    juce::Colour GetCurrentColour() const { return mCurrentColour; }
    int GetSlot() const { return mSlot; }

    void UpdateAfterChildrenLoading() override;
    void PaintDebugFrame(juce::Graphics& g) override;
    void timerCallback() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDropped(const SourceDetails& details) override;

private:
    int mSlot;
    int mFadeCountdown = 10;
    bool mDragOnly;
    juce::Colour mDragColour;
    juce::Colour mNormalColour{0x00FFFFFFu};
    juce::Colour mCurrentColour{0x00FFFFFFu};
    DeclarativeUI::Signal<void(const std::string&, int)> mSlotToLoad;
    DeclarativeUI::Signal<void(int)> mDragEnteredOnDragOnly;
    DeclarativeUI::Signal<void()> mDragEnter;
    DeclarativeUI::Signal<void()> mDragExit;
    DeclarativeUI::Signal<void(int)> mDragIsOver;
};

} // namespace Kestova::JuceKestovaLib
