#pragma once

// One action of a controller description and one value turned into the bytes the controller
// gets: the SysEx messages of the keyboards' protocol in its two versions, and RPN or NRPN
// control changes. Handlers run on the sender's thread and never fail: what cannot be encoded
// sends nothing.

#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include <array>
#include <cstddef>

namespace juce {
class MidiMessage;
}

namespace Kestova::WrapperLib {

using ActionHandler = void (*)(IMidiOutputPort& output, const OutputMidiManager::ActionDesc& action,
                               const ParamValue& value, const OutputMidiManager& manager);

// Index: type * 2 + protocol version - 1; null where a (type, version) has no encoding.
extern const std::array<ActionHandler, 14> kActionHandlers;

// Logs the bytes in hexadecimal (category "midi", level debug) and sends them at once.
void SendMidiMessage(IMidiOutputPort& output, const juce::MidiMessage& message);
void SendMidiBytes(IMidiOutputPort& output, const std::uint8_t* bytes, std::size_t count);

void SetValueV1(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SetValueV2(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SetLedV1(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SetLedV2(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SetLedColor(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void DisplayString(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SendRpn(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SendNrpn(IMidiOutputPort&, const OutputMidiManager::ActionDesc&, const ParamValue&, const OutputMidiManager&);
void SendRpnValue(bool nrpn, IMidiOutputPort& output, const OutputMidiManager::ActionDesc& action,
                  const ParamValue& value, const OutputMidiManager& manager);

} // namespace Kestova::WrapperLib
