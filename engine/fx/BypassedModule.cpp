/*
 * Hands each block to PassThrough and reports it as processed; it keeps no signal state of its
 * own.
 */
#include "engine/fx/BypassedModule.h"

#include "engine/fx/PassThrough.h"

namespace Kestova::Processor {

BypassedModule::BypassedModule(std::string name) : UnitModule(std::move(name), 3, 2, {"BypassUselessParam"}) {}

bool BypassedModule::DoProcess(const dsp::ProcessContext& context)
{
    dsp::PassThrough(context);
    return true;
}

} // namespace Kestova::Processor
