#pragma once

// Shared libraries loaded at run time (the engine module, codecs, the database). They are
// looked up only in the module-relative and installed product folders, never in the
// process's current folder or a working copy (see Resources.h).

#include "basictools/resources/Resources.h"
#include "platform/DynamicLibrary.h"

#include <string>

namespace Kestova {

using Platform::DynamicLibrary;

// Finds `relativePath` with Resources::FindLibraryFile and loads it into `library`. False when
// it is not found (logged by Resources) or does not load (library.GetErrorText() says why,
// and the failure is logged on "description" as an error).
bool LoadLibraryFromResources(const std::string& relativePath, DynamicLibrary& library, Resources& resources);

} // namespace Kestova
