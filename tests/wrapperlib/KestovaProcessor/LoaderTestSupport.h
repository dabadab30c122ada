#pragma once

#include "basictools/Exception.h"
#include "basictools/math/mapping/MappingNames.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <string>

namespace LoaderTest {

// The two parameters every first instrument must define.
inline const std::string kMandatory = "<param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>";

// A description with one processor "Synth" around the given "vst" and "internal" content; the
// mandatory parameters follow the internal content.
inline std::string Description(const std::string& vst, const std::string& internal = "",
                               const std::string& extra = "", const std::string& version = "1.0.0")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"" + version + "\">\n"
           "<processor instance=\"Synth\" libname=\"zephProcessor\" libpath=\"x86\" libpath64=\"x64\"/>\n"
           + extra + "\n<vst>\n" + vst + "\n</vst>\n<internal>\n" + internal + kMandatory
           + "\n</internal>\n</rootnode>\n";
}

// VST parameters the framework adds after the description's own (for the first instrument,
// with the MIDI CC helpers).
constexpr std::size_t kFrameworkVstCount = 16 + 15 + 49;
constexpr std::size_t kFirstInstrumentVstCount = kFrameworkVstCount + 2080;

// Each test starts without descriptor sets or processors, writes its documents into a folder of
// its own (the load cache is keyed by path) and captures the loader's log.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static void Reset()
    {
        Kestova::WrapperLib::InstrumentParamDescArray::DestroyInstance();
        Kestova::WrapperLib::ProcessorDescriptors::DestroyInstance();
    }

    std::string Write(const std::string& name, const std::string& content)
    {
        ZephTest::WriteFile(folder.Path() / name, content);
        return folder / name;
    }

    // Loads `xml` for instrument `instrument` from a new file; the result of the load.
    std::int32_t Load(const std::string& xml, std::uint32_t instrument = 0, std::int32_t hostKind = 0)
    {
        const std::string path = Write("description" + std::to_string(++mFiles) + ".xml", xml);
        Kestova::WrapperLib::ContentLoader loader(instrument, {}, false);
        loader.SetHostKind(hostKind);
        return loader.Load(path, nullptr);
    }

    // The "[XML] Error on parse file" lines so far.
    std::vector<std::string> ParseErrors() const
    {
        std::vector<std::string> errors;
        for (const auto& message : log.Messages("description", "error")) {
            if (message.rfind("[XML] Error on parse file ", 0) == 0)
                errors.push_back(message);
        }
        return errors;
    }

    Kestova::WrapperLib::InstrumentParamDesc& Set(std::size_t instrument = 0)
    {
        return Kestova::WrapperLib::InstrumentParamDescArray::GetInstance()->GetOrCreate(instrument);
    }

    const Kestova::WrapperLib::ParamDescriptor& Named(const std::string& name, std::size_t instrument = 0)
    {
        const auto index = Set(instrument).FindParamIndex(name);
        EXPECT_TRUE(index) << name;
        return Set(instrument).GetDescriptor(index.value_or(0x7FFFFFFF));
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "gui", "parameters"};

private:
    int mFiles = 0;
};

} // namespace LoaderTest
