#pragma once

// The floating-point mode every call into an engine runs under is the engine's own guard:
// denormals read as zero and flush to zero (MXCSR DAZ and FTZ) for the scope, and the host
// thread's whole control word is put back afterwards, also when an engine call throws.

#include "engine/factory/DenormalGuard.h"

namespace Kestova::WrapperLib {

using ScopedEngineFloatMode = Processor::DenormalGuard;
inline constexpr unsigned kMxcsrEngineMode =
    Processor::DenormalGuard::kFlushToZero | Processor::DenormalGuard::kDenormalsAreZero;

} // namespace Kestova::WrapperLib
