#pragma once

// The plug-in's MIDI learn as a host (or a host-side test tool) can drive it without the editor:
// arm learn on a parameter, then read which controller the parameter was bound to. The edit
// controller answers it through queryInterface. Both calls belong to the host's UI thread.

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/vsttypes.h>

namespace Kestova::WrapperLib {

class IMidiLearnControl : public Steinberg::FUnknown
{
public:
    // Arms MIDI learn with `id` as its target; kNoParamId switches learn off. kResultFalse for a
    // parameter that cannot be learned.
    virtual Steinberg::tresult PLUGIN_API armMidiLearn(Steinberg::Vst::ParamID id) = 0;
    // The controller (0..129) and channel (0..15) the user's configuration assigns to `id`;
    // kResultFalse when it has none.
    virtual Steinberg::tresult PLUGIN_API getMidiLearnAssignment(Steinberg::Vst::ParamID id,
                                                                 Steinberg::int32& controller,
                                                                 Steinberg::int32& channel) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IMidiLearnControl, 0x4B737476, 0x4D69644C, 0x6561726E, 0x43746C31)

} // namespace Kestova::WrapperLib
