#pragma once

// What a widget of the plug-in's editor shows as text, for a host-side test tool that has only
// the window's pixels otherwise: the text of the editor's component with a given name (its title
// in the GUI description). It only reads: nothing in the editor changes. The edit controller
// answers it through queryInterface. The call belongs to the host's UI thread; names and texts
// are UTF-8.

#include <pluginterfaces/base/funknown.h>

namespace Kestova::WrapperLib {

class IEditorTextQuery : public Steinberg::FUnknown
{
public:
    // Copies the text of the widget named `name` into `text` (at most `capacity` - 1 bytes, cut
    // on a character boundary, then a zero) and its whole length in bytes into `length`. Of
    // several widgets with that name the first one showing answers, else the first one. The
    // editor's bubbles (desktop windows of their own) answer with the text they show.
    // kResultFalse when the editor is not built, no widget has the name, or `text` is null or
    // `capacity` below 1.
    virtual Steinberg::tresult PLUGIN_API getEditorText(const char* name, char* text, Steinberg::int32 capacity,
                                                        Steinberg::int32& length) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IEditorTextQuery, 0x4B737476, 0x45646974, 0x54657874, 0x51727931)

} // namespace Kestova::WrapperLib
