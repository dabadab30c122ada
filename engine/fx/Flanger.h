#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/fx/Chorus.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// A one-voice chorus re-ranged for flanging: its sweep is set as a minimum delay plus a depth,
// both in milliseconds, which the flanger turns into the chorus's "Delay" and "Depth". Inputs as
// the chorus's. Indices 0-15 are the chorus's parameters, 16 and 17 the flanger's own.
class Flanger : public ModuleContainer<Chorus>
{
public:
    static constexpr std::uint32_t kMinDelay = Chorus::kParameterCount; // 16
    static constexpr std::uint32_t kDepthFlanger = Chorus::kParameterCount + 1; // 17
    static constexpr std::uint32_t kDeclaredVoiceValues = 8; // more than the chorus has: it limits

    explicit Flanger(std::string name = "Flanger");

    Chorus& GetChorus() { return GetMember<0>(); }

    // Rest: the chorus's (the sweep settings are parameters of that chorus).
    bool CanRest() { return GetChorus().CanRest(); }
    void Rest(const ProcessContext& context) { GetChorus().Rest(context); }
    template <typename F>
    void ForEachLine(F&& f)
    {
        GetChorus().ForEachLine(f);
    }

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override { ApplySweep(); }
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    // Chorus "Depth" = "DepthFlanger", "Delay" = "MinDelay" + "DepthFlanger" (plain, ms): the
    // read delay then sweeps from "MinDelay" to "MinDelay" + 2 x "DepthFlanger".
    void ApplySweep();
};

} // namespace Kestova::dsp
