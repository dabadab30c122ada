#pragma once

#include "engine/modulation/VoiceList.h"
#include "engine/synth/ZephTree.h"

#include <memory>

namespace ZephTest {

// A product tree with a voice list of its own (the tree keeps a pointer to it).
struct TreeUnderTest
{
    Kestova::Processor::VoiceList voices;
    std::unique_ptr<Kestova::Processor::ZephTree> tree = std::make_unique<Kestova::Processor::ZephTree>(&voices);
};

} // namespace ZephTest
