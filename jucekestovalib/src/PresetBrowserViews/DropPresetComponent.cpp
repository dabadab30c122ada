// A slot's preset drop zone.

#include "jucekestovalib/src/PresetBrowserViews/DropPresetComponent.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns drags over a slot's zone into signals and a background colour. Create reads the XML
// attributes; from then on isInterestedInDragSource decides which drags are let in, and the enter,
// exit and drop handlers emit the signals and set mCurrentColour, which PaintDebugFrame draws. The
// start flash writes the same colour from the timer, so the drag handlers stop the timer before
// they set it. kNoColour means that no colour is set, and a zone holding it paints no background.
constexpr juce::uint32 kNoColour = 0x00FFFFFFu;

// Null when the source component has been deleted during the drag or does not implement
// IPresetDragSource; callers must check.
IPresetDragSource* PresetSource(const juce::DragAndDropTarget::SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
}

// Every drop group that encloses `zone`, nearest first.
template <typename Visit>
void ForEachEnclosingGroup(juce::Component& zone, Visit visit)
{
    // The walk goes on to the top of the component tree instead of stopping at the first match, so
    // nested groups are visited too.
    for (juce::Component* c = zone.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* group = dynamic_cast<DropComponentMouseGroup*>(c))
            visit(*group);
}

} // namespace

std::unique_ptr<SmartComponent> DropPresetComponent::Create(XmlNode* element, const std::string& name,
                                                            BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // A zone without the attribute belongs to slot 0.
    int slot = 0;
    if (const XmlAttribute* a = FindAttribute("slot", element, style)) {
        const std::string text = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
        slot = std::stoi(text); // not a number: the build stops with the conversion's error
    }
    // The presence of the attribute turns this on; its value is not read.
    const bool dragOnly = FindAttribute("drag_only", element, style) != nullptr;
    juce::Colour drag(kNoColour);
    if (const XmlAttribute* a = FindAttribute("fg_drag_color", element, style))
        drag = KColour::GetColourFromAttribute(a, context);
    return std::make_unique<DropPresetComponent>(name, slot, dragOnly, drag);
}

DropPresetComponent::DropPresetComponent(const std::string& name, int slot, bool dragOnly, juce::Colour dragColour)
    : SmartComponent(name), mSlot(slot), mDragOnly(dragOnly), mDragColour(dragColour)
{
    RegisterSignal("SlotToLoad", &mSlotToLoad);
    RegisterSignal("DragEnteredOnDragOnly", &mDragEnteredOnDragOnly);
    RegisterSignal("DragEnter", &mDragEnter);
    RegisterSignal("DragExit", &mDragExit);
    RegisterSignal("DragIsOver", &mDragIsOver);
    RegisterSlot<void()>("StartDraggingPreset", [this] { StartFlash(); });
}

DropPresetComponent::~DropPresetComponent()
{
    // StartDraggingPreset leads to StartFlash, which starts the timer, so the connections go
    // before the timer is stopped.
    ExpireSlotConnections();
    stopTimer();
}

void DropPresetComponent::StartFlash()
{
    if (mDragOnly)
        return;
    // A new drag start during a running flash begins again at full strength. The first tick comes
    // after 10 ms, the later ones after 100 ms.
    mFadeCountdown = 10;
    startTimer(10);
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    // Without a foreground colour mNormalColour stays kNoColour, and the zone is bare again once a
    // drag leaves it.
    if (!mDragOnly && GetForegroundColour().getARGB() != kUnsetColourArgb)
        mNormalColour = GetForegroundColour();
}

void DropPresetComponent::PaintDebugFrame(juce::Graphics& g)
{
    SmartComponent::PaintDebugFrame(g);
    if (mCurrentColour.getARGB() != kNoColour)
        PaintBackground(g, false, false, mCurrentColour, false);
}

void DropPresetComponent::timerCallback()
{
    stopTimer();
    if (mDragOnly || mFadeCountdown < 0)
        return;
    // The fade scales the drag colour's own alpha: a half transparent colour at countdown 5 is
    // drawn at about a quarter. Countdown 0 still paints, fully transparent, and the tick after it
    // ends the flash.
    const float alpha = std::clamp(mDragColour.getFloatAlpha() * static_cast<float>(mFadeCountdown) / 10.0f, 0.0f, 1.0f);
    mCurrentColour = mDragColour.withAlpha(static_cast<juce::uint8>(alpha * 255.996f));
    repaint();
    --mFadeCountdown;
    startTimer(100);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    IPresetDragSource* source = PresetSource(details);
    if (source == nullptr)
        return false;
    // A slot holds one preset, so a drag of three is refused here, while a drag-only zone reports
    // a drag of any size.
    return mDragOnly || source->DraggedCount() == 1;
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    // A flash still fading would overwrite the drag colour at its next tick.
    stopTimer();
    mDragEnter();
    mDragIsOver(1);
    if (mDragOnly) {
        mDragEnteredOnDragOnly(1);
    } else {
        mCurrentColour = mDragColour;
        repaint();
    }
    // The groups around the zone learn of the drag once, on the first zone it enters.
    ForEachEnclosingGroup(*this, [&](DropComponentMouseGroup& group) {
        if (!group.IsDragInside())
            group.itemDragEnter(details);
    });
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    stopTimer();
    mDragExit();
    mDragIsOver(0);
    if (!mDragOnly) {
        mCurrentColour = mNormalColour;
        repaint();
    }
    // A group's mark clears only when the drag has ended (an exit at (0, 0)), not when it moves
    // on to another zone of the group.
    ForEachEnclosingGroup(*this, [&](DropComponentMouseGroup& group) {
        if (group.IsDragInside())
            group.itemDragExit(details);
    });
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (mDragOnly)
        return;
    stopTimer();
    // JUCE may send no itemDragExit after a drop, so the normal colour is restored here as well.
    mCurrentColour = mNormalColour;
    repaint();
    IPresetDragSource* source = PresetSource(details);
    const std::string path = source != nullptr ? source->GetDraggedPresetPath() : std::string();
    CLog::LogMessage("gui", LOG_NOTICE, "drop on slot " + std::to_string(mSlot) + " preset " + path);
    // A drag that yields no path is logged but loads nothing.
    if (!path.empty())
        mSlotToLoad(path, mSlot);
}

} // namespace Kestova::JuceKestovaLib
