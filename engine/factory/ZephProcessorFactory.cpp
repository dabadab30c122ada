#include "engine/factory/ZephProcessorFactory.h"

#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"
#include "engine/framework/BlockSize.h"

#include <cstdio>
#include <new>

namespace Kestova::Processor {

ZephProcessorFactory::ZephProcessorFactory() noexcept
{
    std::snprintf(mVersionText, sizeof(mVersionText), "%s", kEngineVersionText);
    std::snprintf(mVendorText, sizeof(mVendorText), "%s", kEngineVendorText);
    std::snprintf(mProductName, sizeof(mProductName), "%s", kEngineProductName);
}

std::int32_t ZephProcessorFactory::GetInterfaceVersion()
{
    return kInterfaceVersion;
}

IProcessor* ZephProcessorFactory::CreateProcessor()
{
    const auto blockSize = static_cast<std::int32_t>(dsp::GetBlockSizeForSampleRate(44100.0f));
    return new (std::nothrow) DsplibProcessor<EngineSynthesizer>(blockSize);
}

} // namespace Kestova::Processor
