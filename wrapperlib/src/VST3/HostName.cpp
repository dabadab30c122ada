#include "wrapperlib/src/VST3/HostName.h"

#include "platform/Utf16.h"
#include "wrapperlib/src/VST3/HostDetection.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

namespace Kestova::WrapperLib {

std::string QueryHostApplicationName(Steinberg::FUnknown* hostContext)
{
    if (hostContext == nullptr)
        return {};
    Steinberg::Vst::IHostApplication* application = nullptr;
    if (hostContext->queryInterface(Steinberg::Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) !=
            Steinberg::kResultOk ||
        application == nullptr)
        return {};
    Steinberg::Vst::String128 name{};
    const bool named = application->getName(name) == Steinberg::kResultOk;
    application->release();
    if (!named)
        return {};
    // The host may fill all 128 units without a terminator.
    std::size_t length = 0;
    while (length < 128 && name[length] != 0)
        ++length;
    return Platform::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(name), length));
}

bool ReadsComponentState(std::string_view hostName, std::int32_t hostKind)
{
    return hostName == kAUWrapperHostName && hostKind == kHostFruityLoops;
}

bool ResizesHostWindowItself(std::string_view hostName, std::int32_t hostKind)
{
    return IsVST2WrapperHostName(hostName) && IsCubaseFamilyHost(hostKind);
}

} // namespace Kestova::WrapperLib
