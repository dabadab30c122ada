#pragma once

// The synthesizer that zephProcessor.so builds its processors around. Swapping in the product
// synthesizer is this include and the alias below.
#include "engine/factory/PlaceholderSynthesizer.h"

namespace Kestova::Processor {

using EngineSynthesizer = PlaceholderSynthesizer;

} // namespace Kestova::Processor
