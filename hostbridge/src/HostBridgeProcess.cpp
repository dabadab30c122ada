// The native algorithm, on the host's audio thread: each instance's context is played through
// its host object, bypassed by the bridge itself, or silenced while a chunk is restored. Nothing
// here allocates, locks or logs, except to report an exception.

#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridgeContext.h"
#include "hostbridge/src/HostBridge_Parameters.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <cstring>
#include <exception>

using namespace Kestova;
using namespace Kestova::HostBridge;

namespace {

void Copy(float* to, const float* from, std::int32_t frames)
{
    if (to == nullptr)
        return;
    if (from == nullptr)
        std::fill(to, to + frames, 0.0f);
    else if (to != from)
        std::memmove(to, from, static_cast<std::size_t>(frames) * sizeof(float));
}

void BypassByItself(const HostBridge_AlgorithmContext& context, std::int32_t layout, std::int32_t frames)
{
    float* const* in = context.mInputPP;
    float* const* out = context.mOutputPP;
    Copy(out[0], in != nullptr ? in[0] : nullptr, frames);
    if (layout != 0)
        Copy(out[1], in != nullptr ? in[layout == 2 ? 0 : 1] : nullptr, frames);
}

} // namespace

void HostBridge_AlgorithmProcessFunction(void* const instances[], const void* end)
{
    CLog::SetRealtimeThread(true);
    for (void* const* at = instances; at != nullptr && static_cast<const void*>(at) < end; ++at) {
        auto* context = static_cast<HostBridge_AlgorithmContext*>(*at);
        if (context == nullptr)
            continue;
        try {
            const std::int32_t frames = context->mBufferLengthP != nullptr ? std::max(*context->mBufferLengthP, 0) : 0;
            const std::int32_t bypass = context->mBypassP != nullptr ? *context->mBypassP : 0;
            context->mAuxInputP = nullptr;
            if (context->mOutputPP == nullptr || context->mOutputPP[0] == nullptr || context->mInstanceP == nullptr)
                continue;
            HostBridge_Parameters* instance = *context->mInstanceP;
            if (instance == nullptr || instance->IsRestoringState()) {
                for (int c = 0; c < kOutputChannelCount; ++c)
                    if (context->mOutputPP[c] != nullptr)
                        std::fill(context->mOutputPP[c], context->mOutputPP[c] + frames, 0.0f);
                continue;
            }
            IFakeHost* host = instance->FakeHost();
            if (host == nullptr)
                continue;
            if (bypass == 0 || host->GetBypassParameterId() != -1)
                host->Process(*context);
            else
                BypassByItself(*context, host->GetChannelLayout(), frames);
        } catch (const CException& error) {
            CLog::LogMessage("process", LOG_ERROR, "Exception in Process - ", error.what());
            break;
        } catch (const std::exception& error) {
            CLog::LogMessage("process", LOG_ERROR, "Exception in Process - ", error.what());
            break;
        } catch (...) {
            CLog::LogMessage("process", LOG_ERROR, "Exception in Process - unknown");
            break;
        }
    }
}
