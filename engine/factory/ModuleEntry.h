#pragma once

#include "engine/interface/KestovaProcessorInterface.h"

namespace Kestova::Processor {

// The engine module's one export, looked up by this name after loading the module.
inline constexpr const char* kProcessorFactoryExportName = "GetProcessorFactory";

// Answers a new factory on every call (the caller deletes it), null when memory is short.
using GetProcessorFactoryFunction = IProcessorFactory* (*)();

} // namespace Kestova::Processor
