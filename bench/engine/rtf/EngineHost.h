#pragma once

// The benchmark's host: the shared host driver around an in-process factory, the same factory
// the module exports, so the measured cost excludes nothing the plug-in's host would pay per block.

#include "engine/factory/ZephProcessorFactory.h"
#include "tools/enginehost/EngineHost.h"

#include <memory>

namespace ZephBench {

class EngineHost : public Zeph::Host::EngineHost
{
public:
    explicit EngineHost(float sampleRate)
        : Zeph::Host::EngineHost(std::make_unique<Kestova::Processor::ZephProcessorFactory>(), sampleRate)
    {
    }
};

} // namespace ZephBench
