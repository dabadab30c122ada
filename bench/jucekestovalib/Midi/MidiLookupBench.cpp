// The audio thread's part of MIDI learn: one lookup plus takeover per incoming controller value,
// against reading the same facts from a plain array and from the configuration's hash table.

#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;

class BenchManager : public IMidiAssignmentManager
{
public:
    bool IsAftertouchController(std::int32_t c) const override { return c == 128; }
    bool IsPitchBendController(std::int32_t c) const override { return c == 129; }
    bool CheckAssignmentDimensions(std::int32_t a, std::int32_t b) const override { return a == 16 && b == 130; }
    bool IsMIDILearnOn() const override { return false; }
    void SetMIDILearn(bool) override {}
    std::int32_t GetLearnTarget() const override { return -1; }
    void SetLearnTarget(std::int32_t) override {}
    std::int32_t GetMIDILearnParamId() const override { return 0; }
    std::int32_t GetAssignmentDataParamId() const override { return 0; }
    std::string GetParamName(std::int32_t) const override { return {}; }
};

MidiAssignmentConfig HalfAssigned()
{
    MidiAssignmentConfig config;
    config.SetName("Bench");
    for (std::int32_t channel = 0; channel < 16; ++channel)
        for (std::int32_t controller = 0; controller < 130; controller += 2)
            config.AssignController(controller, channel, controller + 1000 * channel);
    return config;
}

void BM_ManagerLookupAndTakeover(benchmark::State& state)
{
    auto manager = std::make_unique<BenchManager>();
    MidiAssignmentConfig config = HalfAssigned();
    manager->SaveConfig("Bench", config, false);
    manager->LoadConfig("Bench");
    float value = 0.5f;
    for (auto _ : state) {
        for (std::int32_t key = 0; key < MidiAssignmentConfig::kNbAssignableControllers; ++key) {
            std::int32_t paramId = -1, mode = 0;
            float min = 0, max = 1;
            bool relative = false;
            manager->GetAssignmentInfo(key % 130, key / 130, paramId, min, max, relative, mode, true);
            if (paramId != -1)
                manager->ConvertMidiValue(1, key % 130, key / 130, mode, min + (max - min) * 0.7f, value);
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * MidiAssignmentConfig::kNbAssignableControllers);
}
BENCHMARK(BM_ManagerLookupAndTakeover);

void BM_ManagerLookupOnly(benchmark::State& state)
{
    auto manager = std::make_unique<BenchManager>();
    MidiAssignmentConfig config = HalfAssigned();
    manager->SaveConfig("Bench", config, false);
    manager->LoadConfig("Bench");
    float value = 0.0f;
    for (auto _ : state) {
        for (std::int32_t key = 0; key < MidiAssignmentConfig::kNbAssignableControllers; ++key) {
            std::int32_t paramId = -1, mode = 0;
            float min = 0, max = 1;
            bool relative = false;
            manager->GetAssignmentInfo(key % 130, key / 130, paramId, min, max, relative, mode, true);
            if (paramId != -1)
                value = min + (max - min) * 0.7f;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * MidiAssignmentConfig::kNbAssignableControllers);
}
BENCHMARK(BM_ManagerLookupOnly);

// Reference: the same facts from a plain array, no takeover.
void BM_ReferencePlainArray(benchmark::State& state)
{
    struct Entry
    {
        std::int32_t paramId;
        float min, max;
    };
    std::vector<Entry> table(MidiAssignmentConfig::kNbAssignableControllers, Entry{-1, 0.0f, 1.0f});
    for (std::size_t key = 0; key < table.size(); key += 2)
        table[key] = Entry{static_cast<std::int32_t>(key), 0.0f, 1.0f};
    float value = 0.0f;
    for (auto _ : state) {
        for (const Entry& entry : table) {
            benchmark::DoNotOptimize(entry);
            if (entry.paramId != -1)
                value = entry.min + (entry.max - entry.min) * 0.7f;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * MidiAssignmentConfig::kNbAssignableControllers);
}
BENCHMARK(BM_ReferencePlainArray);

// Reference: reading the configuration's hash table directly (what a lookup without the
// published tables would do, and not safe against a concurrent learn).
void BM_ReferenceHashTable(benchmark::State& state)
{
    const MidiAssignmentConfig config = HalfAssigned();
    float value = 0.0f;
    for (auto _ : state) {
        for (std::int32_t key = 0; key < MidiAssignmentConfig::kNbAssignableControllers; ++key) {
            const std::int32_t paramId = config.GetAssignedParamId(key % 130, key / 130);
            if (paramId != -1)
                value = config.GetAssignmentMin(key % 130, key / 130) + config.GetAssignmentMax(key % 130, key / 130) * 0.7f;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * MidiAssignmentConfig::kNbAssignableControllers);
}
BENCHMARK(BM_ReferenceHashTable);

} // namespace
