#include "zeph/src/controller/ZephController.h"

#include "basictools/log/Log.h"

#include <exception>

namespace Kestova::Zeph {

using namespace Steinberg;
using namespace Steinberg::Vst;

ZephController::ZephController() = default;

ZephController::~ZephController()
{
    // Before this object stops being a ZephController: the engine host's timers call into it.
    ReleaseBeforeDestruction();
}

FUnknown* ZephController::CreateInstance(void*)
{
    ZephController* controller = nullptr;
    try
    {
        controller = new ZephController();
    }
    catch (const std::exception& error)
    {
        LogError("internal", std::string("could not create instance of controller: ") + error.what() + "\n");
        return nullptr;
    }
    catch (...)
    {
        LogError("internal", "could not create instance of controller\n");
        return nullptr;
    }
    return static_cast<IEditController*>(controller);
}

} // namespace Kestova::Zeph
