#pragma once

// How far the plug-in's editor has drawn, for a host-side test tool that reads the window's
// pixels back: it asks for a frame that shows everything asked of the editor so far and waits
// until that frame has been handed to the display, instead of waiting a fixed time. It changes
// nothing the editor shows: pending repaints are painted at once (as an expose would), and where
// the editor draws through OpenGL one frame more is rendered. The edit controller answers it
// through queryInterface. Both calls may come from any thread: the work is posted to the
// editor's message thread (which a modal loop of the plug-in's, a menu, keeps serving), and
// nothing on the audio path takes part.

#include <pluginterfaces/base/funknown.h>

namespace Kestova::WrapperLib {

class IEditorFrameQuery : public Steinberg::FUnknown
{
public:
    // Asks for a frame showing everything asked of the editor before the request reached its
    // message thread; `ticket` numbers the request (1, 2 ...). kResultFalse when no editor is
    // built.
    virtual Steinberg::tresult PLUGIN_API requestEditorFrame(Steinberg::int32& ticket) = 0;
    // `drawn`: the highest ticket whose frame has been handed to the display (its last drawing
    // request sent to the X server); `openGLFrames`: the OpenGL frames rendered since the editor
    // was built, -1 while it paints in software. kResultFalse when no editor is built.
    virtual Steinberg::tresult PLUGIN_API getEditorFrames(Steinberg::int32& drawn, Steinberg::int32& openGLFrames) = 0;
    // The OpenGL context as the editor's last frame found it: its sample count (0 without
    // multisampling) and its swap interval (frames between buffer swaps). kResultFalse when no
    // editor is built or it paints in software.
    virtual Steinberg::tresult PLUGIN_API getEditorOpenGLState(Steinberg::int32& samples, Steinberg::int32& swapInterval) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorFrameQuery, 0x4B737476, 0x45646974, 0x4672616D, 0x51727931)

} // namespace Kestova::WrapperLib
