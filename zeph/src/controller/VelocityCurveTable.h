#pragma once

// Keeps the engine's velocity table (128 levels and a mark of 1.0, 516 bytes) in step with the velocity curve editor's points: whenever the
// point count or a point's position changes, the 128 levels of velocities 0..127 are rebuilt
// from the polyline through the points and written to the table's data parameter, which carries
// them to the audio thread through the slot's message queue. Also written once at creation, so
// the table the engine is given at start-up matches the stored points, and after every load (the
// load's refresh tells the points' views; the table is rebuilt from the points in place).
//
// Threads: created and notified on the controller's message thread, like every parameter action.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib::Zeph {

class VelocityCurveTable : public IParamAction, public IPresetManager::IListener
{
public:
    static constexpr std::size_t kLevels = 128;
    using Levels = std::array<float, kLevels>;
    using Point = std::pair<float, float>; // x (velocity / 127), y (level), both 0..1

    // The levels of the polyline through `points` (taken in x order): velocity v reads the
    // curve at x = v / 127; left of the first point the first level holds, right of the last the
    // last. Coordinates outside 0..1 are limited, not-a-number ones read as 0. Fewer than two
    // points give the straight response v / 127.
    static Levels Build(std::vector<Point> points);

    // Reads a "velocitycurve" element: "param" children naming the point count, then x and y of
    // each point, then the table's data parameter. Refused with a CException: an unknown or
    // repeated parameter, fewer than two pairs, or an odd number of point parameters.
    static std::unique_ptr<VelocityCurveTable> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                      IParamActionController& controller,
                                                      const JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    // countId: a discrete parameter whose value is count / pairs; pairIds: x, y, x, y, ...
    VelocityCurveTable(std::uint32_t countId, std::vector<std::uint32_t> pairIds, std::uint32_t tableId,
                       IParamActionController& controller, IPresetManager* presets = nullptr);
    ~VelocityCurveTable() override;
    VelocityCurveTable(const VelocityCurveTable&) = delete;
    VelocityCurveTable& operator=(const VelocityCurveTable&) = delete;

    void OnCurrentPresetChanged() override { AfterLoad(); }
    void OnPresetRefresh() override { AfterLoad(); }

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    // The points the parameters hold now, in parameter order (count limited to the pairs).
    std::vector<Point> CurrentPoints();
    const Levels& GetLevels() const { return mLevels; }

private:
    void Rebuild(bool force);
    // The table again, and the point parameters' listeners (the curve editor) told their values.
    void AfterLoad();

    IParamActionController& mController;
    IPresetManager* mPresets;
    std::uint32_t mCountId;
    std::vector<std::uint32_t> mPairIds;
    std::uint32_t mTableId;
    Levels mLevels{};
    bool mWriting = false;
    // Last, so the action leaves its parameters before anything else goes.
    std::vector<ParamRegistration> mRegistrations;
};

} // namespace Kestova::WrapperLib::Zeph
