#pragma once

// What an editor with draggable points tells the mouse-bounds scroll action: which point is being
// dragged, where, and the last drag event, which the action replays to keep the point moving
// while it scrolls the time ruler. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Kestova::JuceKestovaLib {

class DraggablePoint;

class IMouseBoundsScrollComp
{
public:
    // The point of that index, or null when it may not be dragged (the editors answer null for
    // the first point and beyond their list).
    virtual DraggablePoint* GetDraggedComponent(int index) = 0;
    // The margin between the editor's left edge and the start of its time axis (the ruler's 0):
    // an editor whose points keep a handle inset from its edges answers that inset.
    virtual int GetTimeAxisInset() { return 0; }

    void SetLastDrag(int x, int index, const juce::MouseEvent& e)
    {
        mDraggedPointX = x;
        mDraggedPointIndex = index;
        mLastDrag = std::make_unique<juce::MouseEvent>(e);
    }
    int GetDraggedPointX() const { return mDraggedPointX; }
    int GetDraggedPointIndex() const { return mDraggedPointIndex; }
    const juce::MouseEvent* GetLastDrag() const { return mLastDrag.get(); }

protected:
    ~IMouseBoundsScrollComp() = default;

private:
    int mDraggedPointX = 0;
    int mDraggedPointIndex = -1;
    std::unique_ptr<juce::MouseEvent> mLastDrag;
};

} // namespace Kestova::JuceKestovaLib
