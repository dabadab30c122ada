// The preset result list with 10,000 presets: the time to show its first page (the rows model
// refilled from the records, the list laid out and its first page painted) and to scroll one page
// and paint it, against the same two steps on a list of one page (40 presets) in the same run. A
// scroll repaints the page in view and never rebuilds the rows, so the ratio of the scroll steps
// stays near 1 however long the list is. The list is painted by JUCE's software renderer into an
// image of its size (no window: no display needed).

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

constexpr int kWidth = 1272;
constexpr int kHeight = 672; // 28 rows of 24 pixels

struct Fixture
{
    Fixture()
    {
        // The icon font of the featured marks and stars.
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        folder = fs::temp_directory_path() / ("zeph-bench-results-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        controller = std::make_unique<PresetBrowserController>((folder / "db.db3").string(),
                                                               std::vector<std::string>{"Zeph V"}, 51,
                                                               folder.string());
        // The open database lives on without its folder; nothing is left behind.
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::unique_ptr<PresetBrowserResultList> MakeList()
    {
        ResultListAttributes a;
        a.mFont = "DejaVu Sans";
        a.mFontSize = 12.0f;
        a.mRowHeight = 24.0f;
        a.mPaddingX = 0.01f;
        a.mActiveBgColour = juce::Colour(0xFF1F4A4Au);
        a.mHoverBgColour = juce::Colour(0xFF20252Bu);
        a.mActiveTextColour = juce::Colour(0xFF3FD0C8u);
        a.mHoverTextColour = juce::Colour(0xFFE6E9ECu);
        a.mSecondaryTextColour = juce::Colour(0xFF6C7682u);
        auto list = std::make_unique<PresetBrowserResultList>("PRL Body", *controller, a);
        list->setSize(kWidth, kHeight);
        list->UpdateAfterChildrenLoading();
        return list;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    fs::path folder;
    std::unique_ptr<PresetBrowserController> controller;
};

// Kept for the whole process: JUCE's GUI layer outlives the font cache's typefaces only so.
Fixture& TheFixture()
{
    static Fixture* const fixture = new Fixture;
    return *fixture;
}

// The records as the browser view turns them into rows.
std::vector<SBrowserRow> Records(int count)
{
    std::vector<SBrowserRow> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records.push_back({"Preset " + std::to_string(i), i % 3 == 0 ? "Evolving Pad" : "Bass Line",
                           "Zeph Sound Design", false, i % 7 == 0, i % 11 == 0});
    return records;
}

void Paint(PresetBrowserResultList& list, juce::Image& image)
{
    juce::Graphics g(image);
    list.paintEntireComponent(g, false);
}

void BM_ShowFirstPage(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto list = TheFixture().MakeList();
    const std::vector<SBrowserRow> records = Records(count);
    juce::Image image(juce::Image::RGB, kWidth, kHeight, true);
    for (auto _ : state) {
        list->GetRowsVector() = records;
        list->OnRowsChanged();
        list->ScrollToRow(0);
        Paint(*list, image);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
    state.counters["rows"] = count;
}

void BM_ScrollOnePage(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto list = TheFixture().MakeList();
    list->GetRowsVector() = Records(count);
    list->OnRowsChanged();
    juce::Image image(juce::Image::RGB, kWidth, kHeight, true);
    int position = 0;
    for (auto _ : state) {
        position += kHeight;
        if (position > list->GetMaxScrollPosition())
            position = 0;
        list->SetScrollPosition(position);
        Paint(*list, image);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
    state.counters["rows"] = count;
}

BENCHMARK(BM_ShowFirstPage)->Arg(40)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOnePage)->Arg(40)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
