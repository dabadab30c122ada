#pragma once

// The synthesizer that zephProcessor.so builds its processors around.
#include "engine/factory/ZephSynthesizer.h"

namespace Kestova::Processor {

using EngineSynthesizer = ZephSynthesizer;

} // namespace Kestova::Processor
