/*
 * Turns curve points held in parameters into one output level per velocity and writes the levels
 * as a single data block to another parameter. A changed point or point count, or the AfterLoad
 * call, leads to Rebuild, which reads the active points, interpolates them with Build and writes
 * only when the result differs from mLevels. Create checks the XML data; the constructor registers
 * on the inputs and writes the first table. mWriting keeps a notification raised by the write from
 * starting another rebuild.
 */
#include "zeph/src/controller/VelocityCurveTable.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "wrapperlib/src/actions/ActionForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace Kestova::WrapperLib::Zeph {

using namespace ActionForms;

namespace {

constexpr const char* kSource = "zeph/src/controller/VelocityCurveTable";

[[noreturn]] void Refuse(const std::string& text, int line)
{
    throw CException("[VelocityCurveTable] " + text, kSource, line);
}

float Unit(float value)
{
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN fails the test: 0
}

} // namespace

// Takes the points by value because it clamps and sorts them; the caller's order does not matter
// except between points of equal x.
VelocityCurveTable::Levels VelocityCurveTable::Build(std::vector<Point> points)
{
    Levels levels{};
    // One point defines no segment, so none or one gives the straight line v / 127.
    if (points.size() < 2) {
        for (std::size_t v = 0; v < kLevels; ++v)
            levels[v] = 0.007874016f * static_cast<float>(v);
        return levels;
    }
    // Clamping comes before the sort: a NaN x would break the ordering the sort depends on.
    for (Point& point : points)
        point = {Unit(point.first), Unit(point.second)};
    // Stable, so points sharing an x keep their given order and form a jump. With (0, 0), (0.5,
    // 0.2), (0.5, 0.8), (1, 1), velocity 63 gives about 0.198 and velocity 64 about 0.802.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.first < b.first; });
    std::size_t k = 0;
    for (std::size_t v = 0; v < kLevels; ++v) {
        const float x = static_cast<float>(v) / 127.0f;
        // x only grows, so k never has to go back. It stops at the last but one point, which keeps
        // points[k + 1] valid.
        while (k + 2 < points.size() && points[k + 1].first <= x)
            ++k;
        const auto [x0, y0] = points[k];
        const auto [x1, y1] = points[k + 1];
        // Outside the points the curve is flat: with (0.25, 0.1) and (0.75, 0.9), velocity 0 gives
        // 0.1 and velocity 127 gives 0.9.
        float level = y0;
        if (x >= x1)
            level = y1;
        else if (x > x0 && x1 > x0)
            level = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
        levels[v] = std::clamp(level, 0.0f, 1.0f);
    }
    return levels;
}

// The order of the param children sets their meaning: the count first, then x and y of each point,
// and the table last.
std::unique_ptr<VelocityCurveTable> VelocityCurveTable::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                               IParamActionController& controller,
                                                               const ConstantTables& constants)
{
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> seen;
    ForEachElement(element, [&](const XmlNode* child) {
        if (NodeName(child) != "param")
            return;
        const XmlAttribute* nameAttribute = Attr(child, "name");
        if (nameAttribute == nullptr)
            return;
        const std::string name = WithConstants(Text(nameAttribute), constants);
        const std::uint32_t id = resolve(name);
        if (id == kUnknownParamId)
            Refuse("unknown parameter '" + name + "'.", __LINE__);
        // Distinct ids also keep the table parameter from being one of its own inputs.
        if (!seen.insert(id).second)
            Refuse("parameter '" + name + "' is given twice.", __LINE__);
        ids.push_back(id);
    });
    // Six is the count, two pairs and the table. Testing the size first keeps the unsigned
    // subtraction from wrapping; seven ids would leave half a pair and are refused.
    if (ids.size() < 6 || (ids.size() - 2) % 2 != 0)
        Refuse("needs the point count, two or more x and y pairs and the table, not " + std::to_string(ids.size())
                   + " parameters.",
               __LINE__);
    std::vector<std::uint32_t> pairs(ids.begin() + 1, ids.end() - 1);
    // A controller of another type gives no preset manager, and the table then follows parameter
    // notifications alone.
    auto* base = dynamic_cast<BaseController*>(&controller);
    return std::make_unique<VelocityCurveTable>(ids.front(), std::move(pairs), ids.back(), controller,
                                                base != nullptr ? base->GetPresetManager() : nullptr);
}

// The table parameter is not registered, as it is output only. The first rebuild is forced so that
// a table is written whatever mLevels starts with. The listener is added last, when the object is
// ready to be called.
VelocityCurveTable::VelocityCurveTable(std::uint32_t countId, std::vector<std::uint32_t> pairIds, std::uint32_t tableId,
                                       IParamActionController& controller, IPresetManager* presets)
    : mController(controller), mPresets(presets), mCountId(countId), mPairIds(std::move(pairIds)), mTableId(tableId)
{
    if (mPairIds.size() < 4 || mPairIds.size() % 2 != 0)
        Refuse("inconsistent point parameters.", __LINE__);
    mRegistrations.reserve(mPairIds.size() + 1);
    mRegistrations.emplace_back(controller, mCountId, this);
    for (const std::uint32_t id : mPairIds)
        mRegistrations.emplace_back(controller, id, this);
    Rebuild(true);
    if (mPresets != nullptr)
        mPresets->AddListener(this);
}

// The preset manager has to outlive this object, which takes itself off its list here.
VelocityCurveTable::~VelocityCurveTable()
{
    if (mPresets != nullptr)
        mPresets->RemoveListener(this);
}

std::vector<VelocityCurveTable::Point> VelocityCurveTable::CurrentPoints()
{
    const std::size_t pairs = mPairIds.size() / 2;
    const float countValue = mController.GetParamFloat(mCountId);
    // The count parameter holds count / pairs; a value read back as a step despite rounding.
    const double scaled = static_cast<double>(pairs) * static_cast<double>(countValue) + 1e-4;
    // With 10 pairs and a count of 7, the float 0.7 scales to just under 7; the small addition
    // keeps the cast from giving 6. Values above 1 are capped at the number of pairs.
    const std::size_t count = scaled >= 0.0 ? std::min(pairs, static_cast<std::size_t>(scaled)) : 0; // NaN: 0
    std::vector<Point> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(mController.GetParamFloat(mPairIds[2 * i]), mController.GetParamFloat(mPairIds[2 * i + 1]));
    return points;
}

// Which input changed does not matter, since Rebuild reads them all.
void VelocityCurveTable::ParamChangedNotification(std::uint32_t /*paramId*/, const ParamValue& value,
                                                  std::int32_t /*origin*/)
{
    if (value.HoldsData() || mWriting)
        return;
    Rebuild(false);
}

// Not forced, so a load that leaves the levels as they were writes nothing.
void VelocityCurveTable::AfterLoad()
{
    // The load's refresh tells the points' views; the table follows the points in place.
    Rebuild(false);
}

void VelocityCurveTable::Rebuild(bool force)
{
    const Levels levels = Build(CurrentPoints());
    if (!force && levels == mLevels)
        return;
    // Stored before the write, so mLevels already holds the new table if the write calls back.
    mLevels = levels;
    // The levels and the mark the engine checks (a block without it is refused there).
    float block[kLevels + 1];
    std::memcpy(block, mLevels.data(), sizeof(mLevels));
    block[kLevels] = 1.0f;
    ParamValue value;
    value.SetData(block, sizeof(block));
    mWriting = true;
    if (!mController.SetParamValue(static_cast<std::int32_t>(kChangeFromController), mTableId, value))
        CLog::LogMessage("parameters", LOG_ERROR, "[VelocityCurveTable] the velocity table parameter refused ",
                         sizeof(block), " bytes");
    mWriting = false;
}

} // namespace Kestova::WrapperLib::Zeph
