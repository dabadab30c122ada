#pragma once

// Parameter changes of one block, in and out of the plug-in: a list of value queues sized once
// (SetMaxParameters, outside processing) for a number of parameters and points per queue. Adding
// beyond either capacity is refused and counted; nothing is allocated while processing.

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kestova::HostBridge {

class HostParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr Steinberg::int32 kPointCapacity = 64;

    void Reset(Steinberg::Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID mId = 0;
    Steinberg::int32 mCount = 0;
    Point mPoints[kPointCapacity] = {};
};

class HostParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    // Not while processing: allocates the queues.
    void SetMaxParameters(Steinberg::int32 count);
    Steinberg::int32 MaxParameters() const { return static_cast<Steinberg::int32>(mQueues.size()); }
    void Clear() { mUsed = 0; }
    std::uint64_t Refused() const { return mRefused.load(std::memory_order_relaxed); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<std::unique_ptr<HostParamValueQueue>> mQueues;
    Steinberg::int32 mUsed = 0;
    std::atomic<std::uint64_t> mRefused{0};
};

} // namespace Kestova::HostBridge
