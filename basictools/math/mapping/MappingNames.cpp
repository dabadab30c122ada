#include "basictools/math/mapping/MappingNames.h"

#include "basictools/Exception.h"
#include "basictools/math/mapping/ExponentialMappings.h"
#include "basictools/math/mapping/LinearMappings.h"
#include "basictools/math/mapping/PowerMappings.h"
#include "basictools/math/mapping/RatioMappings.h"
#include "basictools/math/mapping/TimeTableMappings.h"
#include "basictools/math/mapping/VuMeterMapping.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace Kestova::MappingTools {

namespace {

// One lock for the name cache and the table registry: description and GUI loading may run for
// several plug-in instances at once.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<std::string, std::unique_ptr<IPotardMapping>>& NameCache()
{
    static std::unordered_map<std::string, std::unique_ptr<IPotardMapping>> cache;
    return cache;
}

std::unordered_map<std::string, std::unique_ptr<TablePotardMapping>>& TableRegistry()
{
    static std::unordered_map<std::string, std::unique_ptr<TablePotardMapping>> registry;
    return registry;
}

[[noreturn]] void ThrowBadArguments(const std::string& text)
{
    KESTOVA_THROW("Not well formed mapping tag " + text +
                  " - Expected: Type(Order,Center), where order is a float and type can be "
                  "X,InvX,Exp,BipolarExp,BipolarX");
}

// Leading white space skipped, longest valid prefix read, trailing text ignored. Independent of
// the process locale (a host may set one with a decimal comma). No digits, a value outside the
// float range, or an infinity or NaN spelled out is a failure.
std::optional<float> ReadFloat(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return std::nullopt;
    if (text[start] == '+') {
        ++start;
        if (start < text.size() && (text[start] == '-' || text[start] == '+'))
            return std::nullopt;
    }
    float value = 0.0f;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc{} || end == first || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct MappingArguments
{
    float order = 1.0f;
    float center = 0.5f;
};

MappingArguments ReadArguments(const std::string& text)
{
    MappingArguments arguments;
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return arguments;
    // Whatever the last character is, it is taken as the closing bracket.
    const std::string_view list = open + 1 < text.size()
                                      ? std::string_view(text).substr(open + 1, text.size() - open - 2)
                                      : std::string_view();
    const std::size_t comma = list.rfind(',');
    const std::optional<float> order = ReadFloat(comma == std::string_view::npos ? list : list.substr(0, comma));
    if (!order)
        ThrowBadArguments(text);
    arguments.order = *order;
    if (comma != std::string_view::npos) {
        const std::optional<float> center = ReadFloat(list.substr(comma + 1));
        if (!center)
            ThrowBadArguments(text);
        arguments.center = *center;
    }
    return arguments;
}

std::unique_ptr<IPotardMapping> CreateNamedCurve(const std::string& text)
{
    const std::string name = text.substr(0, text.find('('));

    if (name == "PotA")
        return std::make_unique<ExponentialPotardMapping>(kPotACurvature, kPotAScale);
    if (name == "EnveloppeTime")
        return std::make_unique<EnveloppeTimeMapping>();
    if (name == "MixerTime")
        return std::make_unique<MixerTimeMapping>();
    if (name == "VuMeter")
        return std::make_unique<VuMeterMapping>();

    // Every other name, known or not, has its argument list checked first.
    const MappingArguments a = ReadArguments(text);
    if (name == "linear")
        return std::make_unique<LinearPotardMapping>();
    if (name == "reverse")
        return std::make_unique<ReversePotardMapping>();
    if (name == "X")
        return std::make_unique<PolynomialPotardMapping>(a.order);
    if (name == "InvX")
        return std::make_unique<InvPolynomialPotardMapping>(a.order);
    if (name == "Exp")
        return std::make_unique<ExponentialPotardMapping>(a.order);
    if (name == "BipolarExp")
        return std::make_unique<BipolarExpPotardMapping>(a.order);
    if (name == "BipolarX")
        return std::make_unique<BipolarPolynomialPotardMapping>(a.order);
    if (name == "BipolarVariableCenterInvPow")
        return std::make_unique<BipolarVariableCenterInvPowPotardMapping>(a.order, a.center);
    if (name == "Harmonic")
        return std::make_unique<HarmonicMapping>(a.order);
    if (name == "PiecewiseLinear")
        return std::make_unique<PiecewiseLinearPotardMapping>(a.order);
    if (name == "Inverse")
        return std::make_unique<InversePotardMapping>(a.order, a.center);
    if (name == "StToFreq")
        return std::make_unique<SemiToneToFreqMapping>(a.order, a.center);
    KESTOVA_THROW("Potard Mapping not found " + text);
}

// Arguments outside a curve's domain (Exp(0), Harmonic(0), X(-2), a zero centre power...) give
// infinite or NaN values somewhere on [0, 1], or a constant curve that cannot be inverted:
// refused here, before any parameter uses them.
void CheckFiniteCurve(const IPotardMapping& curve, const std::string& text)
{
    constexpr int kSteps = 64;
    if (curve.Map(0.0f) == curve.Map(1.0f))
        KESTOVA_THROW("Mapping tag " + text + " has arguments outside the curve's domain: it is constant");
    for (int i = 0; i <= kSteps; ++i) {
        const float x = static_cast<float>(i) / kSteps;
        const float y = curve.Map(x);
        if (!std::isfinite(y) || !std::isfinite(curve.Unmap(y)))
            KESTOVA_THROW("Mapping tag " + text + " has arguments outside the curve's domain: its values are not finite");
    }
}

} // namespace

IPotardMapping* GetPotardMappingFromName(const std::string& text)
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    auto& cache = NameCache();
    if (const auto found = cache.find(text); found != cache.end())
        return found->second.get();
    std::unique_ptr<IPotardMapping> curve = CreateNamedCurve(text);
    CheckFiniteCurve(*curve, text);
    IPotardMapping* const shared = curve.get();
    cache.emplace(text, std::move(curve));
    return shared;
}

IPotardMapping* GetPotardMappingByName(const std::string& text) { return GetPotardMappingFromName(text); }

TablePotardMapping* RegisterTablePotardMapping(const std::string& name, std::vector<float>&& values)
{
    auto table = std::make_unique<TablePotardMapping>(std::move(values));
    const std::lock_guard<std::mutex> guard(RegistryLock());
    const auto [where, inserted] = TableRegistry().try_emplace(name, std::move(table));
    if (!inserted)
        KESTOVA_THROW("TablePotardMapping '" + name + "' already exists.");
    return where->second.get();
}

TablePotardMapping* FindTablePotardMapping(const std::string& name)
{
    const std::lock_guard<std::mutex> guard(RegistryLock());
    const auto& registry = TableRegistry();
    const auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second.get();
}

} // namespace Kestova::MappingTools
