#pragma once

// The module's one plug-in factory, announcing the product controller.

#include <pluginterfaces/base/ipluginbase.h>

namespace Kestova::Zeph {

// The live factory with one more reference, or a new one (reference count 1) when none lives.
Steinberg::IPluginFactory* AcquirePluginFactory();

// The records the factory is filled from; each built once per process and then reused.
const Steinberg::PFactoryInfo& ZephFactoryInfo();
const Steinberg::PClassInfo2& ZephClassInfo();

} // namespace Kestova::Zeph
