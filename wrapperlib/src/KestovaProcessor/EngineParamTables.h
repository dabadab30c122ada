#pragma once

// An engine processor's parameter records as the handler keeps them: by engine index and by
// name. A processor class reports the same thousands of parameters for every instance, so one
// immutable copy serves every engine of the process that reports the same list: a second
// plug-in instance checks its engine's list against the shared copy instead of building its own
// (a megabyte of records and a name table). The copy lives while one handler holds it.
//
// Threads: Acquire may run on several threads at once (instances created on two host threads);
// the tables it answers are never changed afterwards.

#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/Params/NameIndex.h"
#include "wrapperlib/src/KestovaProcessor/ParamInfoTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

struct EngineParamTables
{
    ParamInfoTable infos;
    NameIndex indexByName;
    // A list that repeats a name or an index is never shared: which of the repeats wins depends
    // on the order the records come in, which the check of a later engine does not compare.
    bool hasDuplicates = false;
    // What the list was read from: a shared copy is offered only for the same class and count.
    const void* processorClass = nullptr;
    std::int32_t parameterCount = 0;
};

class EngineParamTableCache
{
public:
    // Reads the processor's `count` parameters, numbered from `idOffset`, onto a copy of `base`
    // (empty tables without one). Logs what a fresh read logs; nullptr when the engine refuses a
    // record (logged). Lists read from offset 0 onto no base are shared with later processors that
    // report exactly the same records.
    static std::shared_ptr<const EngineParamTables> Acquire(Processor::IProcessor& processor, std::int32_t count,
                                                            std::int32_t idOffset, const EngineParamTables* base);

    // Lists the cache holds now (expired ones are dropped on the way); for tests.
    static std::size_t SharedCount();

private:
    static std::shared_ptr<const EngineParamTables> Read(Processor::IProcessor& processor, std::int32_t count,
                                                         std::int32_t idOffset, const EngineParamTables* base);
    static bool Matches(Processor::IProcessor& processor, const EngineParamTables& tables);
};

} // namespace Kestova::WrapperLib
