/*
 * Configures the inherited generator as a step clock; the set-up happens in the constructor, and
 * the base class does the running.
 */
#include "engine/voice/arp/ArpSeqPhaseHelper.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

const std::vector<float>& ArpSeqPhaseHelper::OwnSyncedRates()
{
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const std::vector<float> rates{0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
    return rates;
}

ArpSeqPhaseHelper::ArpSeqPhaseHelper() : IGenerator("", kInputCount, 0, {})
{
    SetRateInput(RateInputMode::kPerBlock, 0);
    InitParameter(kRateUnSynced, MappingTools::kMappingPolynomial, 0.1f, 50.0f, 5.0f, 0.5f, false);
    SetSyncedRates(OwnSyncedRates());
    SetPlainParameter(kMode, 1.0f);
    SetPlainParameter(kSppHardFollow, 1.0f);
}

} // namespace Kestova::dsp
