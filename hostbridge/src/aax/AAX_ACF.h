#pragma once

// The module's exported entry points as a host finds them with dlsym. The host hands the module
// an IACFUnknown that answers the interface names below; the module answers its class factories
// by the same names.

#include "hostbridge/src/aax/AAX_Types.h"

#include <cstdint>

class IACFUnknown
{
public:
    // `iid` is one of the kACF_IID_* texts; *object is null when the interface is not offered.
    virtual AAX_Result QueryInterface(const char* iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IACFUnknown() = default;
};

// Offered by the host during registration: its AAX_ICollection.
constexpr const char* kACF_IID_Collection = "AAX_ICollection";
// Class ids of ACFGetClassFactory: answers the create function of that object kind.
constexpr const char* kACF_CLSID_EffectParameters = "AAX_IEffectParameters";
constexpr const char* kACF_CLSID_EffectGUI = "AAX_IEffectGUI";

constexpr std::uint64_t kACF_SDKVersion = 0x0002000100000000ull; // 2.1

extern "C" {
using ACFStartupProc = AAX_Result (*)(IACFUnknown* host);
using ACFShutdownProc = AAX_Result (*)(IACFUnknown* host);
using ACFRegisterPluginProc = AAX_Result (*)(IACFUnknown* host, std::int32_t* effectCount);
using ACFRegisterComponentProc = AAX_Result (*)(IACFUnknown* host, std::uint32_t index, char* effectID,
                                                std::int32_t capacity);
using ACFGetClassFactoryProc = AAX_Result (*)(IACFUnknown* host, const char* effectID, const char* classID,
                                              void** factory);
using ACFCanUnloadNowProc = AAX_Result (*)(IACFUnknown* host);
using ACFGetSDKVersionProc = AAX_Result (*)(std::uint64_t* version);
}
