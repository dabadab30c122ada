// The patch view's 25 ms timer on a bay like the MOD page's (ten source jacks, eight rows, every
// row connected): one tick with the mouse still and every rope at rest, against one tick of the
// same bay while the ropes swing (each rope simulated and its path rebuilt). Read the ratio, and
// the resting tick's time x 40 ticks a second as the timer's share of one core.
//
// The bay shows in a desktop window (only ropes that show are simulated): without a display run
// it under `xvfb-run -a -s "-screen 0 1920x1200x24 +extension GLX"`.

#include "jucekestovalib/src/widgets/CableJacks.h"
#include "jucekestovalib/src/widgets/CableManager.h"
#include "jucekestovalib/src/widgets/CableRope.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

void PrepareBenchDisplay(); // BenchDisplay.cpp

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

struct Bay
{
    Bay()
    {
        std::string params;
        for (std::uint32_t row = 1; row <= 8; ++row) {
            model.Add(row, {"Row" + std::to_string(row), 11, static_cast<float>(row) / 10.0f});
            params += "<multiple_params param=\"Row" + std::to_string(row) + "\"/>";
        }
        model.Add(20, {"PresetLoading", 2});
        model.Bind(context);
        ActionTest::Xml doc(R"(<cablemanager nb-inputs="8" nb-outputs="11" none-index="0">)" + params
                            + R"(<multiple_params param="PresetLoading" title="PresetLoading"/></cablemanager>)");
        manager = CableManager::Create(doc.Root(), "Bay", context, nullptr);
        manager->setBounds(0, 0, 520, 400);
        for (int j = 0; j <= 10; ++j) {
            auto jack = std::make_unique<CableOutput>("Bay Out " + std::to_string(j + 1), "Row1 " + std::to_string(j));
            jack->SetCableColour(juce::Colour(0xFF3FD0C8u));
            jack->setBounds(20, 30 * j + 20, 20, 20);
            jack->setVisible(j != 0);
            manager->addChildComponent(jack.get());
            manager->AddSmartChild(std::move(jack));
        }
        for (int i = 1; i <= 8; ++i) {
            auto jack = std::make_unique<CableInput>("Bay In " + std::to_string(i), static_cast<std::uint32_t>(i), 0, -1);
            jack->setBounds(460, 40 * i, 20, 20);
            manager->addAndMakeVisible(jack.get());
            manager->AddSmartChild(std::move(jack));
        }
        manager->UpdateAfterChildrenLoading();
        manager->addToDesktop(0);
        manager->setVisible(true);
        for (std::uint32_t row = 1; row <= 8; ++row)
            model.Notify(row);
        // Let every rope settle.
        for (int t = 0; t < 400; ++t)
            manager->Tick(now += 25, {-500, -500}, false);
    }
    ~Bay() { manager->removeFromDesktop(); }

    ActionTest::Model model;
    BuilderContext context;
    std::unique_ptr<CableManager> manager;
    std::int64_t now = 1000;
};

Bay& TheBay()
{
    static bool prepared = (PrepareBenchDisplay(), true);
    (void)prepared;
    static juce::ScopedJuceInitialiser_GUI gui;
    static Bay bay;
    return bay;
}

void BM_RestingTick(benchmark::State& state)
{
    Bay& bay = TheBay();
    const std::int64_t before = bay.manager->GetSimulatedTicks();
    for (auto _ : state)
        bay.manager->Tick(bay.now += 25, {-500, -500}, false);
    state.counters["simulated"] = static_cast<double>(bay.manager->GetSimulatedTicks() - before);
}
BENCHMARK(BM_RestingTick)->Unit(benchmark::kMicrosecond);

void BM_SwingingTick(benchmark::State& state)
{
    Bay& bay = TheBay();
    for (auto _ : state) {
        bay.now += 25;
        for (std::size_t k = 0; k < 8; ++k) {
            CableRope& rope = bay.manager->GetCable(k);
            rope.Simulate(bay.now);
            rope.UpdatePath();
        }
    }
}
BENCHMARK(BM_SwingingTick)->Unit(benchmark::kMicrosecond);

} // namespace
