#pragma once

#include "ZephVersion.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <cstdint>

namespace Kestova::Processor {

inline constexpr const char* kEngineVersionText = ZEPH_PRODUCT_VERSION_TEXT;
inline constexpr const char* kEngineVendorText = "Kestova";
inline constexpr const char* kEngineProductName = "Zeph V";

// The factory that GetProcessorFactory hands out: the engine's texts and one processor per call.
class ZephProcessorFactory final : public IProcessorFactory
{
public:
    static constexpr std::int32_t kInterfaceVersion = 5;

    ZephProcessorFactory() noexcept;

    std::int32_t GetInterfaceVersion() override;
    // A new processor set up for 44100 Hz (44-frame blocks), owned by the caller and deleted
    // through its virtual destructor. Null when the memory cannot be had; an exception from the
    // synthesizer's construction passes to the caller, with the memory released.
    IProcessor* CreateProcessor() override;
};

} // namespace Kestova::Processor
