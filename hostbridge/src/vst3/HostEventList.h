#pragma once

// The events of one block handed to the plug-in: a fixed array of 2,048 events set up once; an
// event added to a full list is refused and counted. Audio thread (the host side fills it, the
// plug-in reads it within the same process call).

#include <pluginterfaces/vst/ivstevents.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace Kestova::HostBridge {

class HostEventList final : public Steinberg::Vst::IEventList
{
public:
    static constexpr Steinberg::int32 kCapacity = 2048;

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
    void Clear() { mCount = 0; }
    // Events refused because the list was full, since the list was made.
    std::uint64_t Refused() const { return mRefused.load(std::memory_order_relaxed); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::array<Steinberg::Vst::Event, kCapacity> mEvents{};
    Steinberg::int32 mCount = 0;
    std::atomic<std::uint64_t> mRefused{0};
};

} // namespace Kestova::HostBridge
