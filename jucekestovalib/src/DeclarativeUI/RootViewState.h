#pragma once

// State that the editor's root view shares with every smart component of its tree (copied down by
// AttachToRootView; not owned by the components): scales, the OpenGL target and context, the clip
// and viewport stacks of the OpenGL drawing, the read-back buffer of snapshots and the shader
// programs compiled for this view. Message thread, except that the OpenGL parts run on the
// thread the root view's context renders on.

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

struct RootViewState
{
    RootViewState();
    ~RootViewState();
    RootViewState(const RootViewState&) = delete;
    RootViewState& operator=(const RootViewState&) = delete;

    // ---- Clip stack (OpenGL scissor and viewport) -----------------------------------------------
    // Scales the rectangle by the render scale (the smallest pixel rectangle holding it), pushes it
    // as viewport and its intersection with
    // the current clip (0, 0, 0, 0 when they do not meet) as clip; sets scissor and viewport.
    void PushClip(juce::Rectangle<int> rectangle);
    // Back to the new tops, or to the target's bounds times the render scale when empty.
    void PopClip();
    bool IsClipStackEmpty() const { return mClipStack.empty(); }
    juce::Rectangle<int> TopClip() const { return mClipStack.empty() ? juce::Rectangle<int>() : mClipStack.back(); }

    // ---- Shader programs ------------------------------------------------------------------------
    // Makes program `position` of the shader table current: 0 unbinds, 1..5 compile on first use
    // (a failed program is kept, reported on standard output and never rebuilt), 6 and above
    // change nothing. Needs the context current on the calling thread for positions below 6.
    void UseShaderProgram(std::int32_t position);
    // True when the program of that position compiled and linked: callers that need a program
    // which failed paint without it.
    bool IsShaderProgramUsable(std::int32_t position) const;
    juce::OpenGLShaderProgram* GetShaderProgram(std::int32_t position) const;
    // How many programs this view compiled, counting failures (each position at most once).
    int GetShaderCompileCount() const { return mShaderCompileCount; }
    // Deletes every compiled program (their GL objects go with the context that is current) and
    // forgets the current one; the next selection compiles again.
    void ReleaseShaderPrograms();

    float mScale = 1.0f;        // the editor's resolution scale (layout mode 2)
    float mDesktopScale = 1.0f; // the display's scale (layout mode 3)
    float mRenderScale = 1.0f;  // pixels per component unit for OpenGL
    bool mOpenGLNeeded = false; // some component of the tree draws with OpenGL (only grows)
    bool mSnapshotsUsed = false; // some component of the tree has drawn from a snapshot (only grows)
    juce::Component* mOpenGLTarget = nullptr; // its height flips the OpenGL y axis
    // While a frame renders: the target's height in the tree's units (the target's own height
    // divided by the content scale a host puts on the tree; 0: the target's height) and the
    // whole frame in pixels (empty: the target's bounds scaled).
    int mTargetHeight = 0;
    juce::Rectangle<int> mFrame;
    juce::OpenGLContext* mOpenGLContext = nullptr; // set while a context is attached
    // What a snapshot reads back of its own face. The tree keeps no picture of itself: snapshots
    // draw their OpenGL faces themselves, so nothing would ask for one.
    juce::Image mReadBackImage;
    std::vector<std::uint8_t> mReadBackPixels;
    std::int32_t mCurrentShaderPosition = 6; // 6: none selected yet

    // Seam for tests of the clip arithmetic: called with each clip as pushed (already scaled and
    // intersected). OpenGL state is touched only while a context is set.
    std::function<void(const juce::Rectangle<int>& clip, const juce::Rectangle<int>& viewport)> mOnPushClip;

private:
    void ApplyClip(const juce::Rectangle<int>& scissor, const juce::Rectangle<int>& viewport) const;

    std::vector<juce::Rectangle<int>> mClipStack;
    std::vector<juce::Rectangle<int>> mViewportStack;
    std::array<std::unique_ptr<juce::OpenGLShaderProgram>, 6> mShaderPrograms;
    std::array<bool, 6> mShaderUsable{};
    int mShaderCompileCount = 0;
};

// Records where a widget that the frame can draw was painted (`here`: by the component layer), for
// the frame to read. A frame draws the tree before it runs the component layer's paints, so the
// paint that hands a widget over to the frame comes after that frame has left the widget's area
// empty: it asks for one more frame, which draws it. Later paints ask for nothing (an idle editor
// renders no frames). `root` may be null (no view: painted here).
void RecordWherePainted(const RootViewState* root, std::atomic<bool>& paintedHere, bool here);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
