#pragma once

#include <string>

namespace Kestova::Platform {

// Absolute, symlink-free path of the shared object (or executable) that contains `address`.
// Empty when the address belongs to no loaded module.
std::string ModulePathOf(const void* address);

// Path of the module this code is linked into: the plug-in, the engine or a test program.
std::string CurrentModulePath();

// Path of the running program (the host).
std::string ExecutablePath();

} // namespace Kestova::Platform
