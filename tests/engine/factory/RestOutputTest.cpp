// The processor at rest, as the plug-in's engine host drives it: a synthesizer that takes its
// idle shortcuts (blocks known silent pass the DC blockers and the output meter by) renders every
// bit and reports every output level exactly as one that takes none, through a chord, its tail,
// long rests, a note waking the rest, writes, a rack switched on and off.
#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"
#include "engine/factory/ZephProcessorFactory.h"
#include "tools/enginehost/EngineHost.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Kestova::Processor;
using Adapter = DsplibProcessor<EngineSynthesizer>;

class Host : public Zeph::Host::EngineHost
{
public:
    Host() : EngineHost(std::make_unique<ZephProcessorFactory>(), 48000.0f) {}

    Adapter& Engine()
    {
        auto* adapter = dynamic_cast<Adapter*>(&Processor());
        if (adapter == nullptr)
            throw std::runtime_error("not the engine's processor");
        return *adapter;
    }
    void Set(const std::string& name, float normalized) { ASSERT_TRUE(SetParameterByName(name, normalized)) << name; }
};

TEST(ProcessorRest, SilentBlocksPassedByRenderAndMeterAsBlocksThatRun)
{
    Host fast;
    Host full;
    full.Engine().GetSynthesizer().SetIdleShortcutsAllowed(false);
    const std::uint32_t levels[] = {fast.Engine().OutputLevelIndex(0), fast.Engine().OutputLevelIndex(1)};
    for (Host* h : {&fast, &full}) {
        h->Set("PresetLoading", 1.0f);
        h->RunBlock();
        for (const auto& [name, value] : std::vector<std::pair<const char*, float>>{
                 {"Polyphony", 1.0f}, {"Spread_Mode", 1.0f}, {"Spread_Global_Amount", 0.5f}, {"FX_Enable", 0.0f}})
            h->Set(name, value);
        h->Set("PresetLoading", 0.0f);
        h->RunBlock();
    }
    std::uint32_t block = 0;
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            fast.RunBlock();
            full.RunBlock();
            for (std::int32_t f = 0; f < fast.Frames(); ++f)
                if (std::bit_cast<std::uint32_t>(fast.Left()[f]) != std::bit_cast<std::uint32_t>(full.Left()[f]) ||
                    std::bit_cast<std::uint32_t>(fast.Right()[f]) != std::bit_cast<std::uint32_t>(full.Right()[f]))
                    return ::testing::AssertionFailure() << "block " << block << " frame " << f << " differs";
            // The meter is read now and then, as an editor polls it (each read starts it over).
            if (block % 7 == 0)
                for (const std::uint32_t level : levels) {
                    const auto a = fast.GetParameter(level);
                    const auto b = full.GetParameter(level);
                    if (!a || !b || std::bit_cast<std::uint32_t>(*a) != std::bit_cast<std::uint32_t>(*b))
                        return ::testing::AssertionFailure() << "block " << block << " level " << level << " differs";
                }
        }
        return ::testing::AssertionSuccess();
    };
    auto both = [&](auto&& f) {
        f(fast);
        f(full);
    };
    const std::uint8_t chord[] = {48, 55, 60, 64};
    ASSERT_TRUE(run(2000));
    both([&](Host& h) { for (auto n : chord) h.NoteOn(n, 100); });
    ASSERT_TRUE(run(1000));
    both([&](Host& h) { for (auto n : chord) h.NoteOff(n); });
    ASSERT_TRUE(run(20000)); // the tail, then rest
    const std::uint64_t passed = fast.Engine().GetSynthesizer().PassedDcBlocks();
    EXPECT_GT(passed, 5000u) << "silent blocks pass the DC blockers by";
    both([](Host& h) { h.NoteOn(72, 90); });
    ASSERT_TRUE(run(300));
    both([](Host& h) { h.NoteOff(72); });
    ASSERT_TRUE(run(6000));
    both([](Host& h) { h.Set("Master_Volume", 0.4f); });
    ASSERT_TRUE(run(500));
    // The rack on: its rest writes +0 too; then a note through it and its tail.
    both([](Host& h) {
        h.Set("FX_Enable", 1.0f);
        h.Set("FX1_ModuleType", 2.0f / 9.0f);
        h.Set("FX1_Bypass", 0.0f);
        h.Set("FX1_Dry_Wet", 1.0f);
    });
    ASSERT_TRUE(run(2000));
    both([](Host& h) { h.NoteOn(67, 110); });
    ASSERT_TRUE(run(300));
    both([](Host& h) { h.NoteOff(67); });
    ASSERT_TRUE(run(30000));
    EXPECT_GT(fast.Engine().GetSynthesizer().PassedDcBlocks(), passed + 5000u) << "and with the rack resting";
    both([](Host& h) { h.Set("FX_Enable", 0.0f); });
    ASSERT_TRUE(run(2000));
    EXPECT_EQ(full.Engine().GetSynthesizer().PassedDcBlocks(), 0u);
}

} // namespace
