// Built only into zephProcessor.so: the module's single exported symbol.
#include "engine/factory/ModuleEntry.h"

#include "engine/factory/ZephProcessorFactory.h"

#include <new>

extern "C" __attribute__((visibility("default"))) Kestova::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new (std::nothrow) Kestova::Processor::ZephProcessorFactory();
}
