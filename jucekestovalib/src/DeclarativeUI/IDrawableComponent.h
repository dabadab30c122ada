#pragma once

// A widget that edits by drawing with the pointer (the curve editor). A widget laid over it that
// takes a gesture of its own (the range selector's handles) clears the flag for that gesture, and
// the drawing widget then leaves its own drags and releases alone. Message thread only.

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IDrawableComponent
{
public:
    virtual ~IDrawableComponent() = default;

    bool IsDrawable() const { return mIsDrawable; }
    void SetDrawable(bool drawable) { mIsDrawable = drawable; }

private:
    bool mIsDrawable = true;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
