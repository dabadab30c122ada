// Building an editor of 500 widgets from GUI XML (constants, styles, a loop, nested panels and a
// bound widget), against parsing the same file alone. Read the median of the repetitions and
// the ratio x_parse (build time / parse time).

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

constexpr int kPanels = 50;
constexpr int kCellsPerPanel = 9; // 50 panels + 450 cells = 500 widgets

std::string FiveHundredWidgets()
{
    std::string text = R"(<rootnode>
  <constants><double name="CELL_W" value="36"/><double name="CELL_H" value="20"/><string name="LABEL" value="Cell"/></constants>
  <predefined-styles>
    <predefined-style title="panel" bg-color="FF303030" w="400" h="40"/>
    <predefined-style title="cell" bg-color="FF606060" text-color="FFFFFFFF" fontsize="10" w="CELL_W" h="CELL_H"/>
  </predefined-styles>
  <components x="0" y="0" w="1200" h="2100" bg-color="FF101010">
)";
    for (int p = 0; p < kPanels; ++p) {
        text += "    <smartcomponent title=\"Panel " + std::to_string(p) + "\" predefined-style=\"panel\" x=\"" +
                std::to_string((p % 2) * 600) + "\" y=\"" + std::to_string((p / 2) * 80) + "\">\n";
        text += "      <for src=\"K\" from=\"1\" to=\"" + std::to_string(kCellsPerPanel - 1) + "\">\n";
        text += "        <label title=\"LABEL " + std::to_string(p) +
                " K\" predefined-style=\"cell\" x=\"4 + (K - 1) * 40\" y=\"10\" text=\"K\"/>\n";
        text += "      </for>\n";
        text += "      <cpumeter title=\"Meter " + std::to_string(p) + "\" param=\"Level\" x=\"360\" y=\"10\" w=\"36\" "
                "h=\"20\"/>\n";
        text += "    </smartcomponent>\n";
    }
    text += "  </components>\n</rootnode>\n";
    return text;
}

struct BenchFile
{
    BenchFile()
    {
        path = (std::filesystem::temp_directory_path() / ("zeph-builder-bench-" + std::to_string(getpid()) + ".xml"))
                   .string();
        text = FiveHundredWidgets();
        std::ofstream(path) << text;
    }
    ~BenchFile() { std::filesystem::remove(path); }
    std::string path;
    std::string text;
};

BenchFile& File()
{
    // Left alive to the end of the process: JUCE must not shut down among the static destructors.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;
    benchmark::DoNotOptimize(gui);
    static BenchFile file;
    return file;
}

void BM_Build500Widgets(benchmark::State& state)
{
    BenchFile& file = File();
    ParameterTable parameters;
    parameters.Add({"Level", {}, 0.5f, 0.5f});
    std::size_t components = 0;
    for (auto _ : state) {
        SmartComponent root("View Component");
        StandaloneUIBuilder builder(parameters, &root);
        if (!builder.BuildUI(file.path, "", false)) {
            state.SkipWithError(builder.GetLastError().c_str());
            return;
        }
        components = builder.GetContext().mComponents.size() - 1;
        benchmark::DoNotOptimize(root.getNumChildComponents());
    }
    state.counters["widgets"] = static_cast<double>(components);
}
BENCHMARK(BM_Build500Widgets)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Reference: reading and parsing the same file, nothing built.
void BM_ParseOnly(benchmark::State& state)
{
    BenchFile& file = File();
    for (auto _ : state) {
        Kestova::XmlDocument document;
        std::string text;
        benchmark::DoNotOptimize(Kestova::xml_tools::ReadXMLFile(file.path, document, text, false));
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
