#include "ProductData.h"

#include "basictools/math/mapping/MappedRange.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "engine/factory/ZephProcessorFactory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace Zeph::ProductData {

namespace {

using Kestova::MappingTools::IPotardMapping;
using Kestova::MappingTools::MappedRange;

// One parameter line of the table: the name and its key="value" attributes.
struct Line
{
    int number = 0;
    std::string name;
    std::map<std::string, std::string> attributes;

    bool Has(const std::string& key) const { return attributes.count(key) != 0; }
    std::string Get(const std::string& key, const std::string& fallback = "") const
    {
        const auto found = attributes.find(key);
        return found != attributes.end() ? found->second : fallback;
    }
};

struct Table
{
    std::vector<Line> lists;
    std::vector<Line> vst;
    std::vector<Line> internal;
    std::vector<Line> modMatrix;
    std::vector<Line> links;
    std::vector<Line> constrainers;
    std::vector<Line> velocityCurves;
    std::vector<Line> macros;
    // Host parameters added after the macros, so that no earlier host index moves.
    std::vector<Line> lateVst;
    // Internal parameters added after the generated ones, so that no earlier identifier moves.
    std::vector<Line> lateInternal;
};

[[noreturn]] void Fail(int line, const std::string& text)
{
    throw TableError("line " + std::to_string(line) + ": " + text);
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

Line ParseLine(const std::string& text, int number)
{
    Line line;
    line.number = number;
    // A name with blanks is written in double quotes.
    std::size_t at = 0;
    if (text[0] == '"') {
        at = text.find('"', 1);
        if (at == std::string::npos)
            Fail(number, "unterminated name");
        line.name = text.substr(1, at - 1);
        ++at;
    } else {
        at = text.find_first_of(" \t");
        line.name = text.substr(0, at);
    }
    while (at != std::string::npos) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            break;
        const std::size_t equals = text.find('=', at);
        if (equals == std::string::npos || equals + 1 >= text.size() || text[equals + 1] != '"')
            Fail(number, "expected key=\"value\" after " + line.name);
        const std::size_t close = text.find('"', equals + 2);
        if (close == std::string::npos)
            Fail(number, "unterminated value");
        const std::string key = text.substr(at, equals - at);
        if (!line.attributes.emplace(key, text.substr(equals + 2, close - equals - 2)).second)
            Fail(number, "attribute " + key + " given twice");
        at = close + 1;
    }
    return line;
}

// "@for k=1..3" repeats the lines up to its "@end" with "{k}" replaced by each number; loops nest.
std::vector<std::pair<int, std::string>> ExpandLoops(const std::vector<std::pair<int, std::string>>& raw)
{
    std::vector<std::pair<int, std::string>> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string line = Trim(raw[i].second);
        const int number = raw[i].first;
        if (line == "@end")
            Fail(number, "@end without @for");
        if (line.rfind("@for ", 0) != 0) {
            out.push_back(raw[i]);
            continue;
        }
        const std::string spec = Trim(line.substr(5));
        const auto equals = spec.find('=');
        const auto dots = spec.find("..");
        if (equals == std::string::npos || dots == std::string::npos)
            Fail(number, "expected @for name=first..last");
        const std::string variable = "{" + spec.substr(0, equals) + "}";
        const int first = std::stoi(spec.substr(equals + 1, dots - equals - 1));
        const int last = std::stoi(spec.substr(dots + 2));
        std::size_t end = i + 1;
        for (int depth = 0; end < raw.size(); ++end) {
            const std::string body = Trim(raw[end].second);
            if (body.rfind("@for ", 0) == 0)
                ++depth;
            else if (body == "@end" && depth-- == 0)
                break;
        }
        if (end == raw.size())
            Fail(number, "@for without @end");
        const std::vector<std::pair<int, std::string>> body(raw.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                            raw.begin() + static_cast<std::ptrdiff_t>(end));
        for (int k = first; k <= last; ++k) {
            for (const auto& [bodyNumber, text] : ExpandLoops(body))
                out.emplace_back(bodyNumber, ReplaceAll(text, variable, std::to_string(k)));
        }
        i = end;
    }
    return out;
}

Table ReadTable(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw TableError("cannot read " + path);
    std::vector<std::pair<int, std::string>> raw;
    std::string text;
    for (int number = 1; std::getline(file, text); ++number)
        raw.emplace_back(number, text);

    Table table;
    std::vector<Line>* section = nullptr;
    const std::map<std::string, std::vector<Line> Table::*> sections{{"[lists]", &Table::lists},
                                                                      {"[vst]", &Table::vst},
                                                                      {"[internal]", &Table::internal},
                                                                      {"[modmatrix]", &Table::modMatrix},
                                                                      {"[link]", &Table::links},
                                                                      {"[polyconstrainer]", &Table::constrainers},
                                                                      {"[velocitycurve]", &Table::velocityCurves},
                                                                      {"[macros]", &Table::macros},
                                                                      {"[latevst]", &Table::lateVst},
                                                                      {"[lateinternal]", &Table::lateInternal}};
    for (const auto& [number, original] : ExpandLoops(raw)) {
        const std::string line = Trim(original);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const auto found = sections.find(line);
            if (found == sections.end())
                Fail(number, "unknown section " + line);
            section = &(table.*(found->second));
            continue;
        }
        if (section == nullptr)
            Fail(number, "parameter before the first section");
        section->push_back(ParseLine(line, number));
    }
    return table;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

float ParseNumber(const std::string& text, int line)
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        Fail(line, "not a number: " + text);
    return value;
}

// Shortest text that reads back as the same float.
std::string Number(float value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return error == std::errc{} ? std::string(buffer, end) : std::string("0");
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Attribute(const std::string& key, const std::string& value)
{
    return " " + key + "=\"" + Escape(value) + "\"";
}

// The display curve of an engine record: the curve's name with the argument the engine built it
// with, found by matching the shared curve's values (the record keeps the curve, not its arguments).
std::string CurveText(const EngineParameter& p)
{
    using namespace Kestova::MappingTools;
    switch (p.kind) {
    case 0:
    case 1: return "linear";
    case 13: return "reverse";
    case 15: return "Inverse(" + Number(p.min) + "," + Number(p.max) + ")";
    default: break;
    }
    const std::map<std::int32_t, std::string> named{{2, "X"}, {3, "InvX"}, {4, "Exp"}, {5, "BipolarExp"}, {6, "BipolarX"}};
    const auto name = named.find(p.kind);
    if (name == named.end() || p.curve == nullptr)
        throw TableError(p.name + ": the engine's curve kind " + std::to_string(p.kind) + " has no display curve");
    for (int k = -5000; k <= 5000; ++k) {
        const float argument = static_cast<float>(k) / 100.0f;
        const IPotardMapping* candidate = nullptr;
        try {
            candidate = GetPotardMapping(p.kind, argument);
        } catch (const std::exception&) {
            continue;
        }
        bool same = true;
        for (float x : {0.1f, 0.35f, 0.6f, 0.85f})
            same = same && std::fabs(candidate->Map(x) - p.curve->Map(x)) <= 1e-6f * (1.0f + std::fabs(p.curve->Map(x)));
        if (same)
            return name->second + "(" + Number(argument) + ")";
    }
    throw TableError(p.name + ": no argument reproduces the engine's curve of kind " + std::to_string(p.kind));
}

struct Range
{
    float low = 0.0f;
    float high = 1.0f;
};

Range ParseRange(const std::string& text, int line)
{
    const auto dots = text.find("..");
    if (dots == std::string::npos)
        Fail(line, "expected range=\"low..high\"");
    return {ParseNumber(text.substr(0, dots), line), ParseNumber(text.substr(dots + 2), line)};
}

class Writer
{
public:
    Writer(const Table& table, const EngineTable& engine) : mTable(table), mEngine(engine)
    {
        for (const Line& list : table.lists)
            mLists[list.name] = Split(list.Get("items"), '|');
    }

    GeneratedFiles Run()
    {
        std::ostringstream out;
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            << "<!-- Generated by tools/productdata from resources/src/zeph_vst3_parameters.txt and the engine's own\n"
            << "     parameter table: edit the table and run the zeph-productdata target, never this file. -->\n";
        const std::string engineVersion = Kestova::Processor::kEngineVersionText;
        out << "<rootnode" << Attribute("version", "1.1.1") << Attribute("instrument_version_generated", engineVersion)
            << ">\n";
        // One engine module beside the plug-in module: the relative folder is dropped at load time.
        out << "  <processor instance=\"Zeph\" libname=\"zephProcessor\" libpath=\"x86_64-linux\""
               " libpath64=\"x86_64-linux\"/>\n";
        for (const Line& list : mTable.lists) {
            out << "  <item_list" << Attribute("name", list.name) << ">\n";
            for (const std::string& item : mLists[list.name])
                out << "    <item" << Attribute("text", item) << "/>\n";
            out << "  </item_list>\n";
        }
        out << "  <vst>\n";
        for (const Line& line : mTable.vst)
            out << Param(line);
        out << MacroHostParams();
        for (const Line& line : mTable.lateVst)
            out << Param(line);
        out << "  </vst>\n  <internal>\n";
        for (const Line& line : mTable.internal)
            out << Param(line);
        std::ostringstream actions;
        actions << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                << "<!-- Generated by tools/productdata with the description zeph_vst3.xml; do not edit. -->\n"
                << "<rootnode>\n";
        for (const Line& grid : mTable.modMatrix)
            ModMatrix(grid, out, actions);
        for (const Line& link : mTable.links)
            Link(link, actions);
        for (const Line& constrainer : mTable.constrainers)
            PolyConstrainer(constrainer, actions);
        for (const Line& curve : mTable.velocityCurves)
            VelocityCurve(curve, actions);
        out << MacroInternalParams();
        for (const Line& line : mTable.lateInternal)
            out << Param(line);
        out << "  </internal>\n</rootnode>\n";
        actions << "</rootnode>\n";
        return {out.str(), actions.str(), MappingFile()};
    }

private:
    const EngineParameter& EngineEntry(const std::string& name, int line) const
    {
        const EngineParameter* entry = mEngine.Find(name);
        if (entry == nullptr)
            Fail(line, "the engine has no parameter named " + name);
        return *entry;
    }

    // "#first..last" is a numeric series, written as one series item.
    std::vector<std::string> Items(const Line& line, std::string& listReference, std::string& series) const
    {
        const std::string items = line.Get("items");
        if (!items.empty() && items[0] == '#') {
            const Range range = ParseRange(items.substr(1), line.number);
            std::vector<std::string> texts;
            for (int k = static_cast<int>(range.low); k <= static_cast<int>(range.high); ++k)
                texts.push_back(std::to_string(k));
            series = "<item" + Attribute("from", std::to_string(static_cast<int>(range.low)))
                     + Attribute("to", std::to_string(static_cast<int>(range.high))) + "/>";
            return texts;
        }
        if (!items.empty() && items[0] == '@') {
            const auto found = mLists.find(items.substr(1));
            if (found == mLists.end())
                Fail(line.number, "unknown item list " + items);
            listReference = found->first;
            return found->second;
        }
        return Split(items, '|');
    }

    void Register(const std::string& name, int line)
    {
        if (!mNames.insert(name).second)
            Fail(line, "parameter " + name + " appears twice");
    }

    std::string Param(const Line& line)
    {
        Register(line.name, line.number);
        static const std::set<std::string> known{"display", "unit", "default", "items", "range", "curve", "engine", "xml"};
        for (const auto& [key, value] : line.attributes) {
            if (known.count(key) == 0)
                Fail(line.number, "unknown attribute " + key);
        }
        const bool transmitted = line.Get("engine") != "-";
        // Without one the loader's default is mid-travel: a half-pressed pedal, a half-open switch.
        if (!line.Has("default") && line.Get("xml").find("datasize") == std::string::npos)
            Fail(line.number, line.name + " has no default");
        std::string attributes = Attribute("name", line.name);
        if (line.Has("display"))
            attributes += Attribute("display_name", line.Get("display"));
        if (!transmitted)
            attributes += Attribute("transmittedtoprocessor", "0");
        else if (line.Has("engine"))
            attributes += Attribute("processor_paramname", line.Get("engine"));
        const std::string engineName = line.Get("engine", line.name);
        const EngineParameter* entry = transmitted ? &EngineEntry(engineName, line.number) : nullptr;
        // default="engine": the value a freshly made engine holds, so adding a parameter to the
        // description leaves the sound of every patch that does not set it as it was.
        const bool engineDefault = line.Get("default") == "engine";
        if (engineDefault && (entry == nullptr || !entry->hasRecord))
            Fail(line.number, line.name + ": default=\"engine\" needs an engine parameter with a record");

        std::string children;
        if (line.Has("items")) {
            std::string listReference;
            std::string series;
            const std::vector<std::string> items = Items(line, listReference, series);
            if (entry != nullptr) {
                if (!entry->hasRecord)
                    Fail(line.number, line.name + ": the engine does not say how many values " + engineName + " has");
                const std::uint32_t count = entry->kind == 17 ? entry->valueCount : entry->kind == 0 ? 2u : 0u;
                if (count != items.size())
                    Fail(line.number, line.name + " lists " + std::to_string(items.size()) + " items; the engine's "
                                          + engineName + " has " + std::to_string(count) + " values");
            }
            if (engineDefault) {
                const auto last = static_cast<float>(items.size() - 1);
                attributes += Attribute("default_item", std::to_string(std::lround(entry->normalizedAtStart * last)));
            } else if (line.Has("default")) {
                const auto found = std::find(items.begin(), items.end(), line.Get("default"));
                if (found == items.end())
                    Fail(line.number, "default " + line.Get("default") + " is not an item of " + line.name);
                attributes += Attribute("default_item", std::to_string(found - items.begin()));
            }
            if (!series.empty()) {
                children += "      " + series + "\n";
            } else if (!listReference.empty()) {
                children += "      <item_list" + Attribute("name", listReference) + "/>\n";
            } else {
                for (const std::string& item : items)
                    children += "      <item" + Attribute("text", item) + "/>\n";
            }
        } else if (entry != nullptr && !entry->hasRecord) {
            if (line.Has("default"))
                attributes += Attribute("defaultvalnorm", line.Get("default"));
        } else if (entry != nullptr) {
            if (entry->kind == 17)
                Fail(line.number, line.name + " is discrete in the engine (" + std::to_string(entry->valueCount)
                                      + " values): give its items");
            attributes += EngineMapping(line, *entry);
        } else if (line.Has("range") || line.Has("curve")) {
            const Range range = ParseRange(line.Get("range", "0..1"), line.number);
            attributes += Attribute("mapping", line.Get("curve", "linear")) + Attribute("mapping-min", Number(range.low))
                          + Attribute("mapping-max", Number(range.high));
            if (line.Has("default"))
                attributes += Attribute("defaultvalmapped", line.Get("default"));
        } else if (line.Has("default")) {
            attributes += Attribute("defaultvalnorm", line.Get("default"));
        }
        if (line.Has("unit"))
            attributes += Attribute("unit", line.Get("unit"));
        if (line.Has("xml"))
            attributes += " " + line.Get("xml");
        if (children.empty())
            return "    <param" + attributes + "/>\n";
        return "    <param" + attributes + ">\n" + children + "    </param>\n";
    }

    // The display range and curve of a continuous engine parameter: the engine's own, or a
    // linear rescaling of a linear engine range. Checked point by point against the engine.
    std::string EngineMapping(const Line& line, const EngineParameter& entry) const
    {
        std::string curve = CurveText(entry);
        const IPotardMapping* shape = Kestova::MappingTools::GetPotardMappingByName(curve);
        Range display{entry.min, entry.max};
        if (line.Has("range")) {
            if (entry.kind != 0 && entry.kind != 1)
                Fail(line.number, line.name + ": a display range needs a linear engine range");
            display = ParseRange(line.Get("range"), line.number);
        }
        MappedRange shown;
        shown.minimum = shape->IsAbsolute() ? 0.0f : display.low;
        shown.maximum = shape->IsAbsolute() ? 0.0f : display.high;
        shown.mapping = shape;
        shown.reversed = entry.inverted;
        const float span = std::fabs(display.high - display.low) + (shape->IsAbsolute() ? std::fabs(entry.max) : 0.0f);
        for (int i = 0; i <= 20; ++i) {
            const float x = static_cast<float>(i) / 20.0f;
            const float plain = mEngine.ToPlain(entry.index, x);
            const float expected = line.Has("range") ? display.low + (plain - entry.min) / (entry.max - entry.min)
                                                                         * (display.high - display.low)
                                                     : plain;
            if (std::fabs(shown.NormalizedToValue(x) - expected) > 1e-4f * (1.0f + span))
                Fail(line.number, line.name + ": display curve " + curve + " gives " + Number(shown.NormalizedToValue(x))
                                      + " at " + Number(x) + " where the engine gives " + Number(expected));
        }
        std::string attributes = Attribute("mapping", curve);
        if (!shape->IsAbsolute())
            attributes += Attribute("mapping-min", Number(display.low)) + Attribute("mapping-max", Number(display.high));
        if (entry.inverted)
            attributes += Attribute("mapping-flipped", "1");
        if (line.Get("default") == "engine") {
            attributes += Attribute("defaultvalnorm", Number(entry.normalizedAtStart));
        } else if (line.Has("default")) {
            const float value = ParseNumber(line.Get("default"), line.number);
            const float low = std::min(shown.NormalizedToValue(0.0f), shown.NormalizedToValue(1.0f));
            const float high = std::max(shown.NormalizedToValue(0.0f), shown.NormalizedToValue(1.0f));
            if (value < low - 1e-6f * (1.0f + span) || value > high + 1e-6f * (1.0f + span))
                Fail(line.number, line.name + ": default " + line.Get("default") + " is outside " + Number(low) + ".."
                                      + Number(high));
            attributes += Attribute("defaultvalmapped", line.Get("default"));
        }
        return attributes;
    }

    // The editor's grid (row sources, column destinations, cell amounts), the engine's amount
    // of every source and destination pair, and the action that keeps the two in step.
    void ModMatrix(const Line& grid, std::ostringstream& description, std::ostringstream& actions)
    {
        const int rows = static_cast<int>(ParseNumber(grid.Get("rows"), grid.number));
        const int columns = static_cast<int>(ParseNumber(grid.Get("cols"), grid.number));
        const std::string prefix = grid.Get("engine-prefix");
        int sources = 0;
        int destinations = 0;
        while (mEngine.Find(prefix + "_Dst1_Src" + std::to_string(sources + 1) + "_Amount") != nullptr)
            ++sources;
        while (mEngine.Find(prefix + "_Dst" + std::to_string(destinations + 1) + "_Src1_Amount") != nullptr)
            ++destinations;
        if (rows < 1 || columns < 1 || sources < 1 || destinations < 1)
            Fail(grid.number, "the grid or the engine's matrix is empty");
        const std::vector<std::string> sourceItems = mLists[grid.Get("sources")];
        const std::vector<std::string> destinationItems = mLists[grid.Get("destinations")];
        if (static_cast<int>(sourceItems.size()) != sources + 1 || static_cast<int>(destinationItems.size()) != destinations + 1)
            Fail(grid.number, "the selector lists need \"none\" and one item per engine source ("
                                  + std::to_string(sources) + ") and destination (" + std::to_string(destinations) + ")");

        // The default patch's routes, "Source>Destination:amount" separated by ";": route k takes
        // grid row k and column k, and the engine amount of its pair starts at that amount.
        struct Route
        {
            int source = 0; // item numbers: 0 is "None"
            int destination = 0;
            float amount = 0.0f;
        };
        std::vector<Route> routes;
        for (const std::string& text : Split(grid.Get("routes"), ';')) {
            const auto arrow = text.find('>');
            const auto colon = text.rfind(':');
            if (arrow == std::string::npos || colon == std::string::npos || colon < arrow)
                Fail(grid.number, "expected routes=\"Source>Destination:amount;...\"");
            const auto item = [&](const std::vector<std::string>& items, const std::string& name) {
                const auto found = std::find(items.begin(), items.end(), name);
                if (found == items.end() || found == items.begin())
                    Fail(grid.number, "route " + text + ": " + name + " is not a source or destination");
                return static_cast<int>(found - items.begin());
            };
            Route route{item(sourceItems, text.substr(0, arrow)), item(destinationItems, text.substr(arrow + 1, colon - arrow - 1)),
                        ParseNumber(text.substr(colon + 1), grid.number)};
            if (route.amount < -1.0f || route.amount > 1.0f || static_cast<int>(routes.size()) >= std::min(rows, columns))
                Fail(grid.number, "route " + text + ": amount outside -1..1 or more routes than grid rows");
            routes.push_back(route);
        }
        const auto routeAmount = [&](int source, int destination) {
            float amount = 0.0f;
            for (const Route& route : routes)
                amount += route.source == source && route.destination == destination ? route.amount : 0.0f;
            return amount;
        };

        // Destination-major, as the engine numbers them: first + source + destination x sources.
        for (int d = 1; d <= destinations; ++d) {
            for (int s = 1; s <= sources; ++s) {
                const std::string name = prefix + "_Dst" + std::to_string(d) + "_Src" + std::to_string(s) + "_Amount";
                const EngineParameter& entry = EngineEntry(name, grid.number);
                if (entry.index != mEngine.Find(prefix + "_Dst1_Src1_Amount")->index + (s - 1) + (d - 1) * sources)
                    Fail(grid.number, name + " is not where the matrix manager expects it");
                Register(name, grid.number);
                // The matrix manager writes (cell + 1) / 2 for a cell in -1..1.
                // Named by the pair, as the modulation arcs' values show in the message line.
                description << "    <param" << Attribute("name", name)
                            << Attribute("display_name", sourceItems[static_cast<std::size_t>(s)] + " > "
                                                             + destinationItems[static_cast<std::size_t>(d)])
                            << Attribute("defaultvalnorm", Number((routeAmount(s, d) + 1.0f) * 0.5f)) << "/>\n";
            }
        }
        const std::string gui = grid.name;
        const std::string gridFlags = grid.Get("xml");
        const auto routed = [&](int k, int Route::*field) {
            return k <= static_cast<int>(routes.size()) ? routes[static_cast<std::size_t>(k - 1)].*field : 0;
        };
        for (int r = 1; r <= rows; ++r) {
            Register(gui + "_Source" + std::to_string(r), grid.number);
            description << "    <param" << Attribute("name", gui + "_Source" + std::to_string(r))
                        << Attribute("display_name", "Mod Source " + std::to_string(r))
                        << Attribute("transmittedtoprocessor", "0")
                        << Attribute("default_item", std::to_string(routed(r, &Route::source))) << " " << gridFlags
                        << ">\n      <item_list" << Attribute("name", grid.Get("sources")) << "/>\n    </param>\n";
        }
        for (int c = 1; c <= columns; ++c) {
            Register(gui + "_Destination" + std::to_string(c), grid.number);
            description << "    <param" << Attribute("name", gui + "_Destination" + std::to_string(c))
                        << Attribute("display_name", "Mod Destination " + std::to_string(c))
                        << Attribute("transmittedtoprocessor", "0")
                        << Attribute("default_item", std::to_string(routed(c, &Route::destination))) << " " << gridFlags
                        << ">\n      <item_list" << Attribute("name", grid.Get("destinations")) << "/>\n    </param>\n";
        }
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) {
                const std::string name = gui + "_Amount" + std::to_string(r) + "_" + std::to_string(c);
                Register(name, grid.number);
                description << "    <param" << Attribute("name", name)
                            << Attribute("display_name", "Mod Amount " + std::to_string(r) + "-" + std::to_string(c))
                            << Attribute("transmittedtoprocessor", "0") << Attribute("mapping", "linear")
                            << Attribute("mapping-min", "-1") << Attribute("mapping-max", "1")
                            << Attribute("defaultvalmapped",
                                         Number(r == c && r <= static_cast<int>(routes.size())
                                                    ? routes[static_cast<std::size_t>(r - 1)].amount
                                                    : 0.0f))
                            << " " << gridFlags << "/>\n";
            }
        }

        actions << "  <modmatrixmanager" << Attribute("nb-rows", std::to_string(rows))
                << Attribute("nb-cols", std::to_string(columns)) << Attribute("engine-src", std::to_string(sources))
                << Attribute("engine-dest", std::to_string(destinations)) << ">\n"
                << "    <first_amount" << Attribute("param", prefix + "_Dst1_Src1_Amount") << "/>\n"
                << "    <first_gui_src" << Attribute("param", gui + "_Source1") << "/>\n"
                << "    <first_gui_dest" << Attribute("param", gui + "_Destination1") << "/>\n"
                << "    <first_gui_amount" << Attribute("param", gui + "_Amount1_1") << "/>\n"
                << "  </modmatrixmanager>\n";
        // A preset that becomes current takes the engine amounts its grid says.
        actions << "  <modmatrixinitializer" << Attribute("nb-rows", std::to_string(rows))
                << Attribute("nb-cols", std::to_string(columns)) << Attribute("engine-src", std::to_string(sources))
                << Attribute("engine-dest", std::to_string(destinations)) << ">\n"
                << "    <first_amount" << Attribute("param", prefix + "_Dst1_Src1_Amount") << "/>\n"
                << "    <first_gui_src" << Attribute("param", gui + "_Source1") << "/>\n"
                << "    <first_gui_dest" << Attribute("param", gui + "_Destination1") << "/>\n"
                << "    <first_gui_amount" << Attribute("param", gui + "_Amount1_1") << "/>\n"
                << "  </modmatrixinitializer>\n";
        // A row that takes another source shows that source's amounts (the matrix manager fills it):
        // no reset of its cells, which would remove routings made on the knobs' rings.
    }

    void Link(const Line& link, std::ostringstream& actions) const
    {
        actions << "  <param_linked" << Attribute("link", link.name) << ">\n";
        for (const std::string& member : Split(link.Get("params"), '|')) {
            if (mNames.count(member) == 0)
                Fail(link.number, "linked parameter " + member + " is not in the description");
            actions << "    <param" << Attribute("name", member) << "/>\n";
        }
        actions << "  </param_linked>\n";
        if (mNames.count(link.name) == 0)
            Fail(link.number, "link switch " + link.name + " is not in the description");
    }

    // The voice counts come from the two parameters' own items, so the action's steps always
    // match theirs: the unison items must be the first entries of the polyphony items.
    void PolyConstrainer(const Line& constrainer, std::ostringstream& actions) const
    {
        const auto itemsOf = [&](const std::string& key) {
            const std::string name = constrainer.Get(key);
            for (const std::vector<Line>* section : {&mTable.vst, &mTable.lateVst, &mTable.internal}) {
                for (const Line& line : *section) {
                    if (line.name == name && line.Has("items")) {
                        std::string listReference, series;
                        return Items(line, listReference, series);
                    }
                }
            }
            Fail(constrainer.number, key + " parameter '" + name + "' is not a parameter with items");
        };
        const std::vector<std::string> unison = itemsOf("unison");
        const std::vector<std::string> polyphony = itemsOf("polyphony");
        if (mNames.count(constrainer.Get("suspend")) == 0)
            Fail(constrainer.number, "suspend parameter '" + constrainer.Get("suspend") + "' is not in the description");
        if (unison.size() > polyphony.size() || !std::equal(unison.begin(), unison.end(), polyphony.begin()))
            Fail(constrainer.number, "the unison items must be the first items of the polyphony");
        std::string voices;
        for (const std::string& item : polyphony)
            voices += (voices.empty() ? "" : ",") + item;
        actions << "  <polyconstrainer" << Attribute("max-unison-voices", std::to_string(unison.size()))
                << Attribute("poly-voices", voices) << ">\n";
        for (const char* key : {"unison", "polyphony", "suspend"})
            actions << "    <param" << Attribute("name", constrainer.Get(key)) << "/>\n";
        actions << "  </polyconstrainer>\n";
    }

    // The action that rebuilds the engine's velocity table (the line's name) from the point
    // count and the x and y of each point.
    void VelocityCurve(const Line& curve, std::ostringstream& actions) const
    {
        std::vector<std::string> names{curve.Get("count")};
        for (const std::string& point : Split(curve.Get("points"), '|'))
            names.push_back(point);
        names.push_back(curve.name);
        if (names.size() < 6 || names.size() % 2 != 0)
            Fail(curve.number, "a velocity curve needs a count, two or more x|y pairs and its table");
        actions << "  <velocitycurve>\n";
        for (const std::string& name : names) {
            if (mNames.count(name) == 0)
                Fail(curve.number, "velocity curve parameter " + name + " is not in the description");
            actions << "    <param" << Attribute("name", name) << "/>\n";
        }
        actions << "  </velocitycurve>\n";
    }


    // ---- Macros ---------------------------------------------------------------------------------
    // The first line of [macros] ("Macros mappings=.. points=.. namesize=..") sets how many
    // mappings each macro has and how many points each mapping's amount curve has; every further
    // line is one macro, named by its default name, with its default targets:
    //   Brightness targets="Filter_Freq(env_xmid=0.5,env_ymid=0.7)|Filter_KeyTrack(env_ymax=0.5)"

    struct MacroLayout
    {
        int mappings = 0;
        int points = 0;
        int nameSize = 0;
        std::vector<const Line*> macros;
    };

    struct MacroTarget
    {
        std::string name;
        std::vector<std::pair<std::string, std::string>> curve;
    };

    const MacroLayout& Macros()
    {
        if (mMacrosRead)
            return mMacros;
        mMacrosRead = true;
        if (mTable.macros.empty())
            return mMacros;
        const Line& head = mTable.macros.front();
        if (head.name != "Macros")
            Fail(head.number, "[macros] starts with: Macros mappings=\"..\" points=\"..\" namesize=\"..\"");
        const auto whole = [&](const std::string& key, int low, int high) {
            const float value = ParseNumber(head.Get(key), head.number);
            if (value != std::floor(value) || value < static_cast<float>(low) || value > static_cast<float>(high))
                Fail(head.number, key + " must be a whole number in " + std::to_string(low) + ".." + std::to_string(high));
            return static_cast<int>(value);
        };
        // A macro is a source with two mappings or more; a curve needs its two end points, and
        // the curve parameters of a mapping hold at most 32 points.
        mMacros.mappings = whole("mappings", 2, 64);
        mMacros.points = whole("points", 2, 32);
        mMacros.nameSize = whole("namesize", 4, 256);
        for (std::size_t i = 1; i < mTable.macros.size(); ++i)
            mMacros.macros.push_back(&mTable.macros[i]);
        return mMacros;
    }

    std::vector<MacroTarget> MacroTargets(const Line& macro) const
    {
        static const std::set<std::string> curveKeys{"min", "max", "env_ymin", "env_xmid", "env_ymid", "env_ymax"};
        std::vector<MacroTarget> targets;
        for (const std::string& text : Split(macro.Get("targets"), '|')) {
            MacroTarget target;
            const auto open = text.find('(');
            target.name = text.substr(0, open);
            if (open != std::string::npos) {
                if (text.back() != ')')
                    Fail(macro.number, "target " + text + ": expected Name(key=value,...)");
                for (const std::string& pair : Split(text.substr(open + 1, text.size() - open - 2), ',')) {
                    const auto equals = pair.find('=');
                    const std::string key = pair.substr(0, equals);
                    if (equals == std::string::npos || curveKeys.count(key) == 0)
                        Fail(macro.number, "target " + target.name + ": unknown curve value " + pair);
                    const std::string value = pair.substr(equals + 1);
                    const float number = ParseNumber(value, macro.number);
                    if (number < 0.0f || number > 1.0f)
                        Fail(macro.number, "target " + target.name + ": " + key + " outside 0..1");
                    target.curve.emplace_back(key, value);
                }
            }
            targets.push_back(std::move(target));
        }
        return targets;
    }

    static std::string MacroName(int k) { return "__Macro" + std::to_string(k); }

    std::string MacroHostParams()
    {
        const MacroLayout& layout = Macros();
        std::string out;
        for (std::size_t i = 0; i < layout.macros.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            const int line = layout.macros[i]->number;
            Register(MacroName(k), line);
            out += "    <param" + Attribute("name", MacroName(k)) + Attribute("display_name", "Macro " + std::to_string(k))
                   + Attribute("transmittedtoprocessor", "0") + Attribute("defaultvalnorm", "0")
                   + Attribute("mappable", "1") + Attribute("mapping_param", "Macro" + std::to_string(k) + "_Mapped1")
                   + Attribute("nb_mapping", std::to_string(layout.mappings)) + Attribute("optimizesaveload", "1")
                   + "/>\n";
        }
        return out;
    }

    // Per macro: its name, its mapping parameters, then per mapping the amount, the amount curve
    // (the point count, X1..Xn, Y1..Yn), the base and total values and the range. A parameter
    // at its default is left out of presets, and a preset without it loads the default.
    std::string MacroInternalParams()
    {
        const MacroLayout& layout = Macros();
        std::string out;
        const auto param = [&](const std::string& name, const std::string& display, const std::string& rest, int line) {
            Register(name, line);
            out += "    <param" + Attribute("name", name) + Attribute("display_name", display)
                   + Attribute("transmittedtoprocessor", "0") + rest + "/>\n";
        };
        for (std::size_t i = 0; i < layout.macros.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            const int line = layout.macros[i]->number;
            const std::string macro = "Macro" + std::to_string(k);
            // Saved like the mappings (left out while empty): the flag that keeps a name out of
            // presets until the user changed a macro needs the macro behaviour's change tracking.
            param(macro + "_Name", "Macro " + std::to_string(k) + " Name",
                  Attribute("datasize", std::to_string(layout.nameSize)) + Attribute("is_macro_name_param", "1")
                      + Attribute("optimizesaveload", "1"),
                  line);
        }
        for (std::size_t i = 0; i < layout.macros.size(); ++i) {
            const int k = static_cast<int>(i) + 1;
            const int line = layout.macros[i]->number;
            const std::string macro = "Macro" + std::to_string(k);
            const std::string shown = "Macro " + std::to_string(k);
            const std::string owner = Attribute("mappable_param", MacroName(k));
            for (int m = 1; m <= layout.mappings; ++m)
                param(macro + "_Mapped" + std::to_string(m), shown + " Target " + std::to_string(m),
                      Attribute("datasize", "4") + Attribute("is_mapping_param", "1") + owner
                          + Attribute("optimizesaveload", "1"),
                      line);
            for (int m = 1; m <= layout.mappings; ++m) {
                const std::string mapping = std::to_string(m);
                const std::string role = owner + Attribute("mapping_index", std::to_string(m - 1))
                                         + Attribute("optimizesaveload", "1");
                const auto value = [&](const std::string& suffix, const std::string& display, const char* flag,
                                       const std::string& normalized) {
                    param(macro + "_" + suffix, shown + " " + display,
                          Attribute("defaultvalnorm", normalized) + Attribute(flag, "1") + role, line);
                };
                value("Amount" + mapping, "Amount " + mapping, "is_mapping_amount_param", "1");
                // The curve starts as the straight line from (0, 0) to (1, 1): two points active.
                std::string items;
                for (int p = 1; p <= layout.points; ++p)
                    items += "      <item" + Attribute("text", std::to_string(p) + (p == 1 ? " Point" : " Points")) + "/>\n";
                Register(macro + "_Curve" + mapping, line);
                out += "    <param" + Attribute("name", macro + "_Curve" + mapping)
                       + Attribute("display_name", shown + " Curve " + mapping) + Attribute("transmittedtoprocessor", "0")
                       + Attribute("default_item", "1") + Attribute("is_mapping_amount_env_param", "1") + role + ">\n"
                       + items + "    </param>\n";
                for (const char axis : {'X', 'Y'}) {
                    for (int p = 1; p <= layout.points; ++p)
                        value("Curve" + mapping + "_" + axis + std::to_string(p),
                              "Curve " + mapping + " " + axis + std::to_string(p), "is_mapping_amount_env_param",
                              p == 1 ? "0" : "1");
                }
                value("Base" + mapping, "Base " + mapping, "is_mapping_basevalue_param", "0");
                value("Total" + mapping, "Total " + mapping, "is_mapping_totalvalue_param", "0");
                value("Min" + mapping, "Min " + mapping, "is_mapping_minvalue_param", "0");
                value("Max" + mapping, "Max " + mapping, "is_mapping_maxvalue_param", "1");
            }
        }
        return out;
    }

    // mapping.pref.xml: the default targets of the product's macros. Each target is a host
    // parameter of the description that no other macro takes, and the macros are as many as the
    // items of "Macro Edited".
    std::string MappingFile()
    {
        const MacroLayout& layout = Macros();
        if (layout.macros.empty())
            return "";
        std::size_t edited = 0;
        for (const Line& line : mTable.internal) {
            if (line.name == "Macro Edited") {
                std::string listReference, series;
                edited = Items(line, listReference, series).size();
            }
        }
        if (edited != layout.macros.size())
            Fail(mTable.macros.front().number, "[macros] lists " + std::to_string(layout.macros.size())
                                                   + " macros; \"Macro Edited\" has " + std::to_string(edited) + " items");
        std::set<std::string> hostNames;
        for (const std::vector<Line>* section : {&mTable.vst, &mTable.lateVst})
            for (const Line& line : *section)
                hostNames.insert(line.name);
        std::set<std::string> taken;
        std::ostringstream out;
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            << "<!-- Generated by tools/productdata from the [macros] section of resources/src/zeph_vst3_parameters.txt:\n"
            << "     edit the table and run the zeph-productdata target, never this file. -->\n"
            << "<rootnode>\n  <defaultmappingmacro" << Attribute("name", mTable.macros.front().Get("instrument", "Zeph V"))
            << ">\n";
        for (const Line* macro : layout.macros) {
            const std::vector<MacroTarget> targets = MacroTargets(*macro);
            if (targets.empty() || static_cast<int>(targets.size()) > layout.mappings)
                Fail(macro->number, macro->name + " needs 1 to " + std::to_string(layout.mappings) + " targets");
            out << "    <macro" << Attribute("name", macro->name) << ">\n";
            for (const MacroTarget& target : targets) {
                if (hostNames.count(target.name) == 0)
                    Fail(macro->number, "target " + target.name + " is not a host parameter of the description");
                if (!taken.insert(target.name).second)
                    Fail(macro->number, "target " + target.name + " is taken by another macro");
                out << "      <dest" << Attribute("name", target.name);
                for (const auto& [key, value] : target.curve)
                    out << Attribute(key, value);
                out << "/>\n";
            }
            out << "    </macro>\n";
        }
        out << "  </defaultmappingmacro>\n";
        // What a macro's target selector offers: one family per macro ("Macro<n>_Mapped"), its page
        // the "offered" host parameters in the order the editor's pages show them.
        const std::vector<std::string> offered = Split(mTable.macros.front().Get("offered"), '|');
        if (!offered.empty()) {
            out << "  <block name=\"Macro\"" << Attribute("nbblock", std::to_string(layout.macros.size())) << ">\n"
                << "    <param name=\"Mapped\" dest_slot=\"current\" default_mapping=\"0\">\n";
            std::set<std::string> listed;
            for (const std::string& name : offered) {
                if (hostNames.count(name) == 0)
                    Fail(mTable.macros.front().number, "offered target " + name + " is not a host parameter of the description");
                if (!listed.insert(name).second)
                    Fail(mTable.macros.front().number, "offered target " + name + " is listed twice");
                out << "      <dest" << Attribute("name", name) << "/>\n";
            }
            out << "    </param>\n  </block>\n";
        }
        out << "</rootnode>\n";
        return out.str();
    }

    MacroLayout mMacros;
    bool mMacrosRead = false;

    const Table& mTable;
    const EngineTable& mEngine;
    std::map<std::string, std::vector<std::string>> mLists;
    std::set<std::string> mNames;
};

} // namespace

GeneratedFiles Generate(const std::string& tablePath, const EngineTable& engine)
{
    const Table table = ReadTable(tablePath);
    return Writer(table, engine).Run();
}

} // namespace Zeph::ProductData
