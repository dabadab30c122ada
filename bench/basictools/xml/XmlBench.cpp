/*
 * Builds one synthetic XML text on first use and shares it, unchanged, between all the benchmarks,
 * so their rates refer to the same data. The parsing rows create a new document on each pass,
 * while the print row parses once before its loop and then prints that document repeatedly. Rates
 * are based on the input size, except in the print row, which counts the bytes it produced.
 */
#include "basictools/xml/XmlTextDocument.h"
#include "basictools/xml/XmlTools.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

// Parsing and printing a ~1 MB GUI description, in MB/s. References in the same program: a
// copy plus strlen over the same bytes (memory bandwidth) and rapidxml's own parse without our
// wrapper (what the nesting check and text ownership add).

namespace {

std::string MakeGuiXml(std::size_t targetBytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1.0.0\">\n";
    xml += "\t<constants>\n\t\t<constant name=\"W\" value=\"1024\"/>\n\t\t<constant name=\"M\" value=\"8\"/>\n"
           "\t</constants>\n";
    // The size is checked only between pages, so the text overshoots the target by up to one page
    // plus the closing tag. Each page holds 8 panels with 6 knobs each.
    for (int page = 0; xml.size() < targetBytes; ++page) {
        xml += "\t<page name=\"page" + std::to_string(page) + "\" x=\"0\" y=\"0\" w=\"W\" h=\"768\">\n";
        for (int panel = 0; panel < 8; ++panel) {
            xml += "\t\t<panel name=\"p" + std::to_string(panel) + "\" x=\"M+" + std::to_string(panel * 120) +
                   "\" y=\"M\" w=\"112\" h=\"300\" image=\"panels/back.png\">\n";
            for (int widget = 0; widget < 6; ++widget) {
                // Widget 3, for example, gives param "Cutoff4" at x "48".
                xml += "\t\t\t<knob param=\"Cutoff" + std::to_string(widget + 1) + "\" x=\"" + std::to_string(widget * 16) +
                       "\" y=\"40\" w=\"48\" h=\"48\" strip=\"knobs/big.png\" frames=\"128\" visible=\"1\"/>\n";
            }
            // The character reference and the entities make the parser decode text instead of only
            // finding its ends.
            xml += "\t\t\t<label text=\"Caf&#xe9; &amp; Filter &lt;" + std::to_string(panel) +
                   "&gt;\" font=\"Sans\" size=\"12\">Tooltip text for the panel</label>\n";
            xml += "\t\t</panel>\n";
        }
        xml += "\t</page>\n";
    }
    xml += "</rootnode>\n";
    return xml;
}

const std::string& GuiXml()
{
    // Built on the first call, which each benchmark makes before its loop, so generating the text
    // is never timed.
    static const std::string xml = MakeGuiXml(1 << 20);
    return xml;
}

void BM_CopyAndStrlen(benchmark::State& state)
{
    const std::string& xml = GuiXml();
    std::string buffer(xml.size(), '\0');
    for (auto _ : state) {
        std::memcpy(buffer.data(), xml.data(), xml.size());
        // The text contains no zero byte, so strlen runs over the whole copy up to the string's
        // own terminator.
        benchmark::DoNotOptimize(std::strlen(buffer.c_str()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_CopyAndStrlen);

void BM_RapidxmlParseOnly(benchmark::State& state)
{
    const std::string& xml = GuiXml();
    for (auto _ : state) {
        // rapidxml parses in place: it writes into the text, and its nodes point into it. Each
        // pass therefore needs a new copy, which is timed, and the copy is declared before the
        // document so that it outlives it.
        std::string text = xml;
        // A rapidxml document carries its first memory pool inside the object, which is large for
        // the stack.
        auto document = std::make_unique<Kestova::XmlDocument>();
        document->parse<rapidxml::parse_default>(text.data());
        benchmark::DoNotOptimize(document->first_node());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_RapidxmlParseOnly);

void BM_XmlTextDocumentParse(benchmark::State& state)
{
    const std::string& xml = GuiXml();
    for (auto _ : state) {
        auto document = std::make_unique<Kestova::XmlTextDocument>(xml, false);
        benchmark::DoNotOptimize(document->Root());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_XmlTextDocumentParse);

void BM_PrintDocument(benchmark::State& state)
{
    const auto document = std::make_unique<Kestova::XmlTextDocument>(GuiXml(), false);
    std::size_t printedBytes = 0;
    for (auto _ : state) {
        // Starts empty on each pass, so growing the string is part of the printing cost.
        std::string out;
        Kestova::xml_tools::PrintNode(out, &document->Document(), 0, 0);
        // The printed text need not be as long as the input, so the rate uses its own size.
        printedBytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * printedBytes));
}
BENCHMARK(BM_PrintDocument);

void BM_ParseAndPrint(benchmark::State& state)
{
    const std::string& xml = GuiXml();
    for (auto _ : state) {
        auto document = std::make_unique<Kestova::XmlTextDocument>(xml, false);
        std::string out;
        Kestova::xml_tools::PrintNode(out, &document->Document(), 0, 0);
        benchmark::DoNotOptimize(out.data());
    }
    // The input is counted once although it is both parsed and printed, so expect a lower rate
    // than in either single row.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseAndPrint);

} // namespace
