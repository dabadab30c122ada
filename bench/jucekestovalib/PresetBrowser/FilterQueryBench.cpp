// The browser's filter run over 10,000 presets: the result query and the available values of every
// list in use, as one click or keystroke costs it. Reference in the same run: reading the key,
// name and path of every preset row once, the floor of any listing of the whole database.
// Target: a filtered search well under 20 ms.

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "tests/jucekestovalib/PresetBrowser/PresetRootGenerator.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

constexpr std::size_t kPresets = 10000;

fs::path Folder()
{
    return fs::temp_directory_path() / ("zeph-filter-bench-" + std::to_string(::getpid()));
}

// One database of generated preset rows for the whole program (rows only: the files play no part
// in a filter run), removed at exit.
PresetBrowserController& Controller()
{
    static PresetBrowserController* controller = [] {
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        std::atexit([] { fs::remove_all(Folder()); });
        auto* made = new PresetBrowserController((Folder() / "db.db3").string(), {"Zeph V", "Poly Synth V"},
                                                 kInstrumentZeph, "");
        made->InitFilters(false);
        Database::Transaction transaction(made->GetModel().GetDatabase());
        for (std::size_t i = 0; i < kPresets; ++i) {
            const PresetDataId id = PresetRootTest::MakeIdentity(i);
            made->AddOrUpdatePreset(id, PresetRootTest::PresetPath(Folder(), id).string(), 1000 + i, false);
        }
        transaction.Commit();
        made->GetModel().GetDatabase().execute("UPDATE Preset_Id SET favorite = 1 WHERE key_id % 10 = 0");
        made->UpdateSmartFilledControllers(false);
        return made;
    }();
    return *controller;
}

void Run(benchmark::State& state, const std::vector<std::string>& banks, const std::vector<std::string>& types,
         const std::string& search, bool favoritesFirst)
{
    PresetBrowserController& controller = Controller();
    controller.GetPacks().SetSelection(banks, false);
    controller.GetTypes().SetSelection(types, false);
    PresetBrowserController::FilterRequest request;
    request.mSearchText = search;
    request.mFavoritesFirst = favoritesFirst;
    for (auto _ : state) {
        controller.filterPresetList(request);
        benchmark::DoNotOptimize(controller.GetModel().mResults.data());
    }
    state.counters["rows"] = static_cast<double>(controller.GetModel().mResults.size());
}

void BM_ReadAllRowsReference(benchmark::State& state)
{
    Database& database = Controller().GetModel().GetDatabase();
    for (auto _ : state) {
        std::vector<std::pair<std::string, std::string>> rows;
        rows.reserve(kPresets);
        database.execute("SELECT name, file_path FROM Preset_Id", &CollectTextPairs, &rows);
        benchmark::DoNotOptimize(rows.data());
    }
}

void BM_FilteredSearch(benchmark::State& state)
{
    Run(state, {"Pack 3", "Pack 5"}, {"Bass", "Pad"}, "preset 1", true);
}

void BM_SearchOnly(benchmark::State& state)
{
    Run(state, {}, {}, "3", false);
}

void BM_NoFilter(benchmark::State& state)
{
    Run(state, {}, {}, "", false);
}

BENCHMARK(BM_ReadAllRowsReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoFilter)->Unit(benchmark::kMillisecond);

} // namespace

