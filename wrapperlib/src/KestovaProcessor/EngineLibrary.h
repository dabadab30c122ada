#pragma once

// Finding and loading the engine module and asking it for its factories.
//
// The engine is only ever loaded by an absolute path inside the plug-in's own library folder
// (the bundle's Contents/x86_64-linux/, where the plug-in module itself lies): never through the
// loader's search list, the process's current folder or a working copy, so a library planted
// next to a project file cannot run inside the host.

#include "basictools/resources/DynamicLibrary.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <memory>
#include <string>

namespace Kestova::WrapperLib {

// The result of loading one engine library; a null processor factory means the load failed.
// Both factories must go before the library that made them is freed.
struct EngineFactories
{
    std::unique_ptr<Processor::IProcessorFactory> preProcessor;
    std::unique_ptr<Processor::IProcessorFactory> processor;
};

// Frees what `library` holds, then loads `path` and calls its factory exports, logging each step
// on "process". Only absolute paths are loaded; anything else is reported as not found.
EngineFactories LoadEngineLibrary(DynamicLibrary& library, const std::string& path);

// The folder of the plug-in module this code is linked into, with a trailing '/'.
std::string PluginLibraryFolder();

// The absolute path of the engine library that the description names ("zephProcessor.dll" or
// "zephProcessor.so", with or without folders and backslashes) inside `folder`: "<folder>/lib<name>.so" when that file
// exists, else "<folder>/<name>.so". Folders in the name are dropped. Empty when `folder` is not
// absolute or the name is empty.
std::string EngineLibraryPath(const std::string& folder, const std::string& libraryName);

} // namespace Kestova::WrapperLib
