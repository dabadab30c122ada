#pragma once

#include "engine/synth/SynthTree.h"

namespace Kestova::Processor {

// The product's module tree: the tree with the product's 63 synth-level parameters, the links
// from the synth-level controls to the modules they drive, the ranges and values the product
// gives its arpeggiator, and each oscillator voice's unison index (voice v gets v mod 8). The
// synthesizer processor builds on it; the parameter reactions are the processor's.
class ZephTree : public SynthTree
{
public:
    // voices: the synthesizer's sounding voices, read by the modulation manager; not owned.
    explicit ZephTree(const VoiceList* voices);
};

} // namespace Kestova::Processor
