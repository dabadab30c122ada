#pragma once

// The MIDI configuration file format: a "rootnode" with an optional "defaultmidiconfig" and one
// "midiconfig" element per configuration, each holding "assignment" elements.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include <vector>

namespace Kestova::JuceKestovaLib {

// Reads every "midiconfig" child of `element` into new configurations appended to `list`.
// Assignments that cannot be taken (and elements without a name) are logged and skipped; the
// rest of their configuration is kept. `resolver` may be empty.
void GetMidiConfigsFromXmlDocument(std::vector<MidiAssignmentConfig>& list, const XmlNode* element,
                                   const MidiConfigManager::ParamNameResolver& resolver);

// Appends one "midiconfig" element with the configuration's controller assignments (channel by
// channel, controller by controller); RPN and NRPN assignments and takeover modes are not written.
void WriteMidiConfigToXml(XmlDocument& document, XmlNode* parent, const MidiAssignmentConfig& config);

// "%f" in the C locale whatever the process locale: six decimals.
std::string FormatFixed6(double value);

} // namespace Kestova::JuceKestovaLib
