#pragma once

// The plug-in's sound store as a host-side tool can drive it without the store's page: a pack's
// state as its tile shows it, and the pack's action button (get a free pack, install an owned
// one). The edit controller answers it through queryInterface. The calls belong to the host's UI
// thread; pack names are UTF-8.

#include <pluginterfaces/base/funknown.h>

namespace Kestova::WrapperLib {

class ISoundStoreControl : public Steinberg::FUnknown
{
public:
    // The tile state (0 to 8: 1 free, 3 installed, 5 under way...) of the pack named `name` and
    // its download progress (0..1); kResultFalse while the store lists no such pack (the
    // catalogue may still be on its way) or the plug-in has no store.
    virtual Steinberg::tresult PLUGIN_API getStorePackState(const char* name, Steinberg::int32& state,
                                                           double& progress) = 0;
    // Presses the pack's action button, as its tile does; kResultFalse for a pack not listed.
    virtual Steinberg::tresult PLUGIN_API pressStorePackAction(const char* name) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(ISoundStoreControl, 0x4B737476, 0x53746F72, 0x65436F6E, 0x74726C31)

} // namespace Kestova::WrapperLib
