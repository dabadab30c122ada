#pragma once

// State that the editor's root view shares with every smart component of its tree (copied down by
// AttachToRootView; not owned by the components). Message thread.

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct RootViewState
{
    float mScale = 1.0f;        // the editor's resolution scale (layout mode 2)
    float mDesktopScale = 1.0f; // the display's scale (layout mode 3)
    float mRenderScale = 1.0f;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
