// Opening the editor and keeping it open, as a desktop host does: the test host
// (zeph-vst3-host editor) opens the built bundle's editor in a top-level window until its first
// frame, closes and reopens it, then lets it idle. Each figure comes with its reference from the
// same run: an empty host window of the same size for the opening (x_reference), and the same
// process with that empty window in place of the editor for the idle CPU (idle_editor_pct is the
// editor's own share, in percent of one core). Without a display the host runs under xvfb-run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_HOST
#error "ZEPH_VST3_HOST must name the built zeph-vst3-host"
#endif
#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

// The host's records by key (the last one of each key, and every "reopen" time).
struct HostFigures
{
    bool ok = false;
    std::map<std::string, std::vector<std::string>> last;
    std::vector<double> reopens;
};

HostFigures RunHost(const std::string& arguments)
{
    const char* display = std::getenv("DISPLAY");
    const std::string launcher = display == nullptr || *display == 0
                                     ? "xvfb-run -a -s '-screen 0 1920x1200x24 +extension GLX' "
                                     : "";
    const std::string command = launcher + "'" + ZEPH_VST3_HOST + "' editor '" + ZEPH_VST3_BUNDLE + "' " + arguments
                                + " 2>/dev/null";
    HostFigures figures;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return figures;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::stringstream fields(line);
        std::vector<std::string> record;
        std::string field;
        while (std::getline(fields, field, '\t')) {
            while (!field.empty() && (field.back() == '\n' || field.back() == '\r'))
                field.pop_back();
            record.push_back(field);
        }
        if (record.empty())
            continue;
        if (record[0] == "reopen" && record.size() >= 3)
            figures.reopens.push_back(std::atof(record[2].c_str()));
        figures.last[record[0]] = record;
    }
    figures.ok = pclose(pipe) == 0;
    return figures;
}

double Field(const HostFigures& figures, const std::string& key, std::size_t index)
{
    const auto found = figures.last.find(key);
    if (found == figures.last.end() || found->second.size() <= index)
        return 0.0;
    return std::atof(found->second[index].c_str());
}

void BM_EditorOpenAndIdle(benchmark::State& state)
{
    HostFigures figures;
    for (auto _ : state)
        figures = RunHost("--reopen 10 --reference window --idle 3");
    if (!figures.ok || figures.reopens.empty()) {
        state.SkipWithError("the test host failed");
        return;
    }
    double reopen = 0.0;
    for (double one : figures.reopens)
        reopen += one;
    reopen /= static_cast<double>(figures.reopens.size());
    const double reference = Field(figures, "open-reference", 1);
    state.counters["first_open_ms"] = Field(figures, "open", 1);
    state.counters["reopen_ms"] = reopen;
    state.counters["reference_open_ms"] = reference;
    state.counters["x_reference"] = reference > 0.0 ? reopen / reference : 0.0;
    const double idle = Field(figures, "idle", 2);
    const double idleReference = Field(figures, "idle-reference", 2);
    state.counters["idle_cpu_pct"] = idle;
    state.counters["idle_reference_pct"] = idleReference;
    state.counters["idle_editor_pct"] = idle - idleReference;
}
BENCHMARK(BM_EditorOpenAndIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

