#pragma once

// Engine slots over the fake engine module: a description that names the module, the module's
// settings, and a controller double that answers values from a table or the descriptor defaults.

#include "fixtures/FakeEngine.h"
#include "platform/DynamicLibrary.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/KestovaProcessor/SlotsController.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace EngineSlotsTest {

using namespace Kestova::WrapperLib;

// "<folder>\<name>" as a description composes a library path, for a module file "<name>.so".
inline std::string ProcessorElement(const std::string& instance, const std::string& modulePath, bool main)
{
    const std::filesystem::path path(modulePath);
    return "<processor instance=\"" + instance + "\" libname=\"" + path.stem().string() + "\" libpath=\"p\" libpath64=\""
           + path.parent_path().string() + "\" is_main=\"" + (main ? "1" : "0") + "\"/>";
}

inline std::string Description(const std::string& processors, const std::string& vst, const std::string& internal = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1.0.0\">\n" + processors + "\n<vst>\n" + vst
           + "\n</vst>\n<internal>\n" + internal
           + "<param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>\n</internal>\n</rootnode>\n";
}

using FakeController = SlotsControllerTest::FakeController;

// Where the fake engine modules lie: the engine slots load only from their engine folder.
inline std::string EngineFolder() { return std::filesystem::path(ZEPH_FAKE_ENGINE_MODULE).parent_path().string(); }

// The fake module's settings, reached through a second handle on the same loaded module.
class ModuleSettings
{
public:
    explicit ModuleSettings(const char* path)
    {
        EXPECT_TRUE(mLibrary.LoadLib(path)) << mLibrary.GetErrorText();
        using Accessor = ZephTest::FakeEngineSettings* (*)();
        mSettings = mLibrary.SymbolAs<Accessor>("zeph_fake_engine_settings")();
        *mSettings = ZephTest::FakeEngineSettings{};
    }
    ~ModuleSettings() { *mSettings = ZephTest::FakeEngineSettings{}; }
    ZephTest::FakeEngineSettings* operator->() { return mSettings; }

private:
    Kestova::DynamicLibrary mLibrary;
    ZephTest::FakeEngineSettings* mSettings = nullptr;
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) {
                if (line.category != "description" || line.level == "error")
                    std::printf("  log | %s | %s | %s\n", line.category.c_str(), line.level.c_str(), line.message.c_str());
            }
        }
        manager.reset();
        Reset();
    }
    static void Reset()
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // Reads the description as instrument 0 and binds slot 0 to it in the controller.
    bool Load(const std::string& xml)
    {
        const std::string path = folder / ("description" + std::to_string(++mFiles) + ".xml");
        ZephTest::WriteFile(path, xml);
        ContentLoader loader(0, {}, false);
        const bool read = loader.Load(path, nullptr) != 2;
        controller.proxy.SetInstrumentIndexForSlot(0, 0);
        return read;
    }

    // A manager made as the controller makes it, with the factories loaded.
    bool Start()
    {
        manager = std::make_unique<PlugInsManager>(EngineFolder());
        return manager->Init(&controller) && manager->LoadPlugInsFactories();
    }

    ZephTest::FakeEngine* Engine(std::int32_t slot = 0)
    {
        PlugInHandler* handler = manager->GetHandler(slot);
        return handler != nullptr ? static_cast<ZephTest::FakeEngine*>(handler->GetProcessor()) : nullptr;
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& message : log.Messages()) {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "parameters", "process", "internal", "init",
                             "message",     "exit",       "midi",    "param"};
    ModuleSettings settings{ZEPH_FAKE_ENGINE_MODULE};
    FakeController controller;
    std::unique_ptr<PlugInsManager> manager;

private:
    int mFiles = 0;
};

} // namespace EngineSlotsTest
