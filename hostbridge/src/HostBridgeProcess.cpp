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

// Layout 0: mono in, mono out; 1: stereo in, stereo out; 2: mono in, stereo out. Channels the
// host did not give read as silence.
void BypassByItself(const HostBridge_AlgorithmContext& context, const HostBridge_Parameters& instance,
                    std::int32_t layout, std::int32_t frames)
{
    float* const* in = context.mInputPP;
    float* const* out = context.mOutputPP;
    const auto input = [&](int channel) -> const float* {
        return in != nullptr && channel < instance.InputChannelCount() ? in[channel] : nullptr;
    };
    Copy(out[0], input(0), frames);
    if (layout != 0 && instance.OutputChannelCount() > 1)
        Copy(out[1], input(layout == 2 ? 0 : 1), frames);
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
                // The channels the host gave: the instance knows its layout; without one, the
                // described layout (stereo main output and sixteen stereo stems).
                const int channels = instance != nullptr ? instance->OutputChannelCount() : kOutputChannelCount;
                for (int c = 0; c < channels; ++c)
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
                BypassByItself(*context, *instance, host->GetChannelLayout(), frames);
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
