#pragma once

// Makes an engine host's slots and loads their engines on a worker thread: the libraries, their
// factories, slot 0's engine made and set up, its parameter tables read. A host that creates the
// plug-in waits for this only when the engine is first needed; the controller reads the rest of
// its description and makes its parameters meanwhile.
//
// Threads: Start, Take and the destructor come from the one thread that owns the object. Between
// Start and Take the worker reads the processor table (complete once the description's processors
// are read) and nothing else of the controller's; nothing may change that table meanwhile.

#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"

#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace Kestova::WrapperLib {

class PlugInsManager;

class EngineSlotsLoader
{
public:
    struct Result
    {
        // Null only when making it threw (rethrown by Take instead).
        std::unique_ptr<PlugInsManager> slots;
        // PlugInsManager::Init's and LoadPlugInsFactories's answers.
        bool initialised = false;
        bool loaded = false;
    };

    EngineSlotsLoader() = default;
    // Waits for a load still running; what it made is deleted here.
    ~EngineSlotsLoader();
    EngineSlotsLoader(const EngineSlotsLoader&) = delete;
    EngineSlotsLoader& operator=(const EngineSlotsLoader&) = delete;

    // Starts making the slots for `controller` with the engines of `engineFolder` (empty: the
    // plug-in module's own folder). A load started earlier and not taken is discarded first. When
    // no thread can be started, the load runs here.
    void Start(const std::string& engineFolder, IParametersModifier* controller);
    bool IsStarted() const { return mStarted; }
    // Waits for the load and hands its result over; rethrows what the load threw. Nothing
    // started: an empty result.
    Result Take();
    // Waits for a load still running and deletes what it made.
    void Discard();

private:
    void Run(std::string engineFolder, IParametersModifier* controller) noexcept;

    std::thread mWorker;
    bool mStarted = false;
    Result mResult;
    std::exception_ptr mFailure;
};

} // namespace Kestova::WrapperLib
