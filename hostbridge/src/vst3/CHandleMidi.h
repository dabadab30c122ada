#pragma once

// Turns the MIDI packets of a block into VST 3 events and parameter changes: notes and poly
// pressure become events; controllers, channel aftertouch and pitch bend become points on the
// parameter the plug-in's MIDI mapping assigns them; a program change sets the channel's
// program-change parameter. Values that the MIDI produced are also queued for the editor side.
//
// Audio thread; allocation-free. Data bytes are masked to 7 bits, short packets and system
// messages are ignored, debug lines are built only when "midi" is enabled at level debug.

#include "hostbridge/src/aax/AAX_Host.h"
#include "hostbridge/src/vst3/ChangeRing.h"

#include <cstdint>

namespace Kestova::HostBridge {

class CVST3Loader;
class HostEventList;
class HostParameterChanges;

struct MidiTargets
{
    HostEventList* events = nullptr;     // null: the plug-in has no event input
    HostParameterChanges* changes = nullptr;
    CVST3Loader* loader = nullptr;
    ChangeRing* guiChanges = nullptr;
};

// Packets whose time lies in [start, start + frames) of the host's block go into this sub-block,
// with offsets made relative to `start`; when `last` is set, later packets come at its last frame.
void PushInputMidiEvents(AAX_IMIDINode* node, std::int32_t start, std::int32_t frames, bool last,
                         const MidiTargets& targets);

} // namespace Kestova::HostBridge
