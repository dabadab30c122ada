#pragma once

// The bridge module loaded once per test program, as a host of its format loads it, and
// instances of its effect made with a chosen plug-in bundle (the bridge's test override).

#include "BridgeHost.h"

#include "support/PluginDataHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_HOSTBRIDGE_MODULE
#error "ZEPH_HOSTBRIDGE_MODULE must name the built hostbridge module"
#endif

namespace ZephTest::Bridge {

using namespace Zeph::BridgeHost;

constexpr AAX_CTypeID kZephChunk = AAX_FourChar('Z', 'e', 'p', 'h');

inline BridgeModule& Module()
{
    static BridgeModule module;
    static const bool opened = module.Open(ZEPH_HOSTBRIDGE_MODULE);
    EXPECT_TRUE(opened) << module.Error();
    return module;
}

inline const Description& Registered()
{
    static const Description description = Module().Register();
    return description;
}

// An instance whose bridge looks for the plug-in at `bundle` first; HOME points at an empty
// folder so that no installed plug-in answers in its place.
// `registered` is the bridge module's description (the VST 3 variant's by default).
inline std::unique_ptr<BridgeInstance> MakeInstance(const std::string& bundle, BridgeInstance::Options options = {},
                                                    const Description& registered = Registered())
{
    ScratchFolder home;
    ScopedEnv override("ZEPH_HOSTBRIDGE_PLUGIN", bundle.c_str());
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    if (registered.effects.empty())
        return nullptr;
    std::string error;
    auto instance = BridgeInstance::Create(registered.effects[0], options, error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
}

// Every parameter identifier of the instance, in the host's order.
inline std::vector<std::string> ParameterIds(AAX_IEffectParameters& parameters)
{
    std::int32_t count = 0;
    parameters.GetNumberOfParameters(&count);
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < count; ++i) {
        char id[64] = {};
        parameters.GetParameterIDFromIndex(i, id, sizeof id);
        ids.emplace_back(id);
    }
    return ids;
}

inline double Value(AAX_IEffectParameters& parameters, const std::string& id)
{
    double value = -1.0;
    parameters.GetParameterNormalizedValue(id.c_str(), &value);
    return value;
}

// A view container of the host's: its type and native window as given, and every size the
// plug-in set.
class RecordingContainer final : public AAX_IViewContainer
{
public:
    explicit RecordingContainer(std::int32_t type = AAX_eViewContainer_Type_X11Window, void* window = reinterpret_cast<void*>(0x2a))
        : mType(type), mWindow(window)
    {
    }
    std::int32_t GetType() override { return mType; }
    void* GetPtr() override { return mWindow; }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.emplace_back(static_cast<int>(size.horz), static_cast<int>(size.vert));
        return AAX_SUCCESS;
    }
    std::vector<std::pair<int, int>> sizes; // width, height

private:
    std::int32_t mType;
    void* mWindow;
};

inline MidiPacket Packet(std::uint32_t frame, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint32_t length = 3)
{
    MidiPacket packet;
    packet.frame = frame;
    packet.bytes[0] = b0;
    packet.bytes[1] = b1;
    packet.bytes[2] = b2;
    packet.length = length;
    return packet;
}

// Plays `blocks` blocks and idles the host 1 ms of its time after each.
inline void Play(BridgeInstance& instance, int blocks, std::int32_t frames = 256, const std::vector<MidiPacket>& first = {})
{
    for (int b = 0; b < blocks; ++b) {
        instance.Process(frames, b == 0 ? first : std::vector<MidiPacket>{});
        instance.Idle(1000.0 * frames / 48000.0);
    }
}

// The bridge module keeps its own process log, configured once from the "log.conf" its resources
// search finds (ZEPH_DEV_RESOURCES puts a folder in front). Each of these suites runs in a process
// of its own under CTest; in a process whose bridge log was configured before, they skip.
class BridgeLogFile
{
public:
    explicit BridgeLogFile(const std::string& levels)
        : mResources("ZEPH_DEV_RESOURCES", mFolder.Path().c_str())
    {
        ZephTest::WriteFile(mFolder.Path() / "log.conf",
                            "LogInRelease 0\nExtendedFilename 0\nOutputFile " + File().string() + "\n" + levels);
    }
    std::filesystem::path File() const { return mFolder.Path() / "bridge.log"; }
    std::string Text() const { return std::filesystem::exists(File()) ? ZephTest::ReadFile(File()) : std::string(); }

private:
    ZephTest::ScratchFolder mFolder;
    ZephTest::ScopedEnv mResources;
};

inline std::uint32_t ReadU32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
           | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

} // namespace ZephTest::Bridge
