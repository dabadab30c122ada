#pragma once

// The committed product data read the way the plug-in reads it: the description through the
// content loader, bound to the built zephProcessor.so through the engine slots, and the actions
// file through the actions reader.

#include "productdata/EngineTable.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/KestovaProcessor/SlotsController.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace ProductDataTest {

using namespace Kestova::WrapperLib;

inline std::string CommittedFile(const std::string& name)
{
    return std::string(ZEPH_PRODUCT_DATA_DIR) + "/" + name;
}

// The committed description with its engine folder pointed at the built engine module: the
// bundle's relative "x86_64-linux" is searched beside the plug-in module, which a test is not.
inline std::string DescriptionForThisBuild()
{
    std::string text = ZephTest::ReadFile(CommittedFile("zeph_vst3.xml"));
    const std::string folder = std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string();
    const std::string from = "libpath64=\"x86_64-linux\"";
    const auto at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), "libpath64=\"" + folder + "\"");
    return text;
}

// The controller's side of the engine slots: every value is the descriptor's default unless a
// test sets it.
using DefaultsController = SlotsControllerTest::FakeController;

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reset();
        const std::string path = folder / "zeph_vst3.xml";
        ZephTest::WriteFile(path, DescriptionForThisBuild());
        ContentLoader loader(0, {}, false);
        loadResult = loader.Load(path, nullptr);
        controller.proxy.SetInstrumentIndexForSlot(0, 0);
    }
    void TearDown() override
    {
        if (HasFailure()) {
            for (const auto& line : log.Lines()) {
                if (line.level == "error" || line.level == "warning")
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

    InstrumentParamDesc& Set() { return InstrumentParamDescArray::GetInstance()->GetOrCreate(0); }

    // Loads the engine module into slot 0 and binds the description to it.
    bool StartEngine(float sampleRate = 44100.0f)
    {
        manager = std::make_unique<PlugInsManager>(std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string());
        if (!manager->Init(&controller) || !manager->LoadPlugInsFactories())
            return false;
        const bool bound = manager->BindParameters(0, 0);
        return manager->SetUpProcessing(&sampleRate) && bound;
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
    ZephTest::LogCapture log{"description", "parameters", "process", "internal", "init"};
    DefaultsController controller;
    std::unique_ptr<PlugInsManager> manager;
    std::int32_t loadResult = 0;
};

} // namespace ProductDataTest
