#pragma once

#include "engine/framework/UnitModule.h"

#include <string>

namespace Kestova::Processor {

// The effect slot's "no effect" member (type 0): copies its left and right inputs to its
// outputs. Its one parameter only keeps the slot's index layout; nothing reads it.
class BypassedModule : public dsp::UnitModule
{
public:
    explicit BypassedModule(std::string name = "");

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool DoProcess(const dsp::ProcessContext& context) override;
};

} // namespace Kestova::Processor
