#pragma once

// The benchmark's host: the shared host driver around an in-process factory, the same factory
// the module exports, so the measured cost excludes nothing the plug-in's host would pay per block.
// Being in-process, it can also look inside the processor to check what a case claims to render.

#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"
#include "engine/factory/ZephProcessorFactory.h"
#include "tools/enginehost/EngineHost.h"

#include <memory>
#include <stdexcept>

namespace ZephBench {

class EngineHost : public Zeph::Host::EngineHost
{
public:
    explicit EngineHost(float sampleRate)
        : Zeph::Host::EngineHost(std::make_unique<Kestova::Processor::ZephProcessorFactory>(), sampleRate)
    {
    }

    // The synthesizer behind the processor interface (voice state for the cases' checks).
    Kestova::Processor::EngineSynthesizer& Synthesizer()
    {
        using Adapter = Kestova::Processor::DsplibProcessor<Kestova::Processor::EngineSynthesizer>;
        auto* adapter = dynamic_cast<Adapter*>(&Processor());
        if (adapter == nullptr)
            throw std::runtime_error("the factory's processor is not the synthesizer adapter");
        return adapter->GetSynthesizer();
    }
};

} // namespace ZephBench
