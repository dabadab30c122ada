// Build-time program: writes the C++ source of the two-pole resting-point tables for the step
// rates of the usual sample rates, settled by the engine's own code, as exact hexadecimal floats.
// Usage: zeph-make-resting-points <output.cpp>
#include "engine/voice/filter/TwoPoleRestingPoints.h"

#include <cstdio>
#include <string>

namespace Kestova::Processor::FilterCircuit {

// This program has no stored tables: it computes them.
const TwoPoleRestingPoints* TwoPoleRestingPoints::FindStored(double)
{
    return nullptr;
}

} // namespace Kestova::Processor::FilterCircuit

namespace {

using Kestova::Processor::FilterCircuit::TwoPoleRestingPoints;
using Kestova::Processor::FilterCircuit::TwoPoleState;

// 44.1, 88.2 and 176.4 kHz (and 22.05 kHz) step at 176400 Hz; 48, 96, 192 and 32 kHz at 192000.
constexpr double kStepRates[] = {176400.0, 192000.0};

void PrintState(std::FILE* out, const TwoPoleState& s)
{
    std::fprintf(out, "{%af, %af, %af, %af, %af, %af, %af, %af}", s.va, s.vb, s.sA, s.sB, s.sC, s.u1, s.u2, s.o);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated at build time by zeph-make-resting-points: do not edit.\n"
                      "#include \"engine/voice/filter/TwoPoleRestingPoints.h\"\n\n"
                      "namespace Kestova::Processor::FilterCircuit {\n\n"
                      "const TwoPoleRestingPoints* TwoPoleRestingPoints::FindStored(double stepRate)\n{\n");
    int index = 0;
    for (double rate : kStepRates) {
        const TwoPoleRestingPoints::Table table = TwoPoleRestingPoints::Compute(rate);
        std::fprintf(out, "    static constexpr TwoPoleRestingPoints kTable%d{Table{%af, %af, {", index, table.lowestR,
                     table.rowSpacing);
        for (int level = 0; level < TwoPoleRestingPoints::kLevels; ++level) {
            std::fprintf(out, "\n        {");
            for (int row = 0; row < TwoPoleRestingPoints::kRows; ++row) {
                std::fprintf(out, row == 0 ? "" : ",\n         ");
                PrintState(out, table.rows[level][row]);
            }
            std::fprintf(out, "}%s", level + 1 < TwoPoleRestingPoints::kLevels ? "," : "");
        }
        std::fprintf(out, "}}};\n    if (stepRate == %a)\n        return &kTable%d;\n", rate, index);
        ++index;
    }
    std::fprintf(out, "    return nullptr;\n}\n\n} // namespace Kestova::Processor::FilterCircuit\n");
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
