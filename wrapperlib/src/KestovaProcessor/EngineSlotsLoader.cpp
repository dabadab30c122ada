#include "wrapperlib/src/KestovaProcessor/EngineSlotsLoader.h"

#include "basictools/memory/ThreadHeap.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"

#include <system_error>
#include <utility>

namespace Kestova::WrapperLib {

namespace {

// About twice what one engine's making and set-up allocate in small pieces.
constexpr std::size_t kEngineHeapBytes = std::size_t(2) << 20;

} // namespace

EngineSlotsLoader::~EngineSlotsLoader()
{
    Discard();
}

void EngineSlotsLoader::Start(const std::string& engineFolder, IParametersModifier* controller)
{
    Discard();
    mStarted = true;
    try {
        mWorker = std::thread([this, engineFolder, controller] { Run(engineFolder, controller); });
    } catch (const std::system_error&) {
        Run(engineFolder, controller);
    }
}

void EngineSlotsLoader::Run(std::string engineFolder, IParametersModifier* controller) noexcept
{
    try {
        PrepareThreadHeap(kEngineHeapBytes);
        auto slots = std::make_unique<PlugInsManager>(std::move(engineFolder));
        // Both steps run whatever the first answers, as the engine host has always done: each
        // logs its own failure.
        mResult.initialised = slots->Init(controller);
        mResult.loaded = slots->LoadPlugInsFactories();
        mResult.slots = std::move(slots);
    } catch (...) {
        mFailure = std::current_exception();
    }
}

EngineSlotsLoader::Result EngineSlotsLoader::Take()
{
    if (mWorker.joinable())
        mWorker.join();
    mStarted = false;
    Result result = std::move(mResult);
    mResult = Result{};
    if (std::exception_ptr failure = std::exchange(mFailure, nullptr))
        std::rethrow_exception(failure);
    return result;
}

void EngineSlotsLoader::Discard()
{
    if (mWorker.joinable())
        mWorker.join();
    mStarted = false;
    mResult = Result{};
    mFailure = nullptr;
}

} // namespace Kestova::WrapperLib
