#pragma once

// A small instrument with four macros of six mappings (four-point curves), two single-mapping
// knobs of a family from the mapping file, plain and discrete targets, loaded into slots 0 and
// 1, with a parameter double for the controller and a mapping manager over them.

#include "basictools/Exception.h"
#include "basictools/resources/Resources.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/support/FakeController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <string>

namespace MacrosTest {

// Bounds a forked child that must not hang or run away on a hostile input: it is killed after two
// seconds of computing, or after a minute on the clock (a hang). The bound is on processor time,
// since on a loaded machine a child that computes for a tenth of a second can wait seconds for a core.
inline void BoundChildProcess()
{
    const rlimit cpu{2, 2};
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(60);
}

using namespace Kestova::WrapperLib;

constexpr int kMacros = 4;
constexpr int kMappings = 6;
constexpr int kPoints = 4;

// With `pads`, three more controls of a "Pad_Mapped" family: a pad that cannot be a target and two
// assignable pads that drive slot 0. With `hardware`, a keyboard control of the "__HW_Mapped__"
// family.
inline std::string Description(bool pads = false, bool hardware = false)
{
    std::string vst = R"(<param name="Cutoff" display_name="Filter Cutoff"/><param name="Res"/>
      <param name="Switch"><item text="Off"/><item text="On"/></param>
      <param name="Wave"><item text="Sine"/><item text="Tri"/><item text="Saw"/><item text="Square"/></param>
      <param name="Knob1" mappable="1" mapping_param="Knob_Mapped1"/>
      <param name="Knob2" mappable="1" mapping_param="Knob_Mapped2" singleid="2"/>)";
    std::string internal = R"(<param name="Macro Edited"><item text="1"/><item text="2"/><item text="3"/><item text="4"/></param>
      <param name="MacroMinMaxMode"><item text="Off"/><item text="On"/></param>
      <param name="Knob_Mapped1" datasize="4" is_mapping_param="1" mappable_param="Knob1"/>
      <param name="Knob_Mapped2" datasize="4" is_mapping_param="1" mappable_param="Knob2"/>
      <param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/>
      <param name="Sample" is_audio_sample_object="1" transmittedtoprocessor="0"/>)";
    if (pads) {
        vst += R"(<param name="Pad" mappable="1" map_assignable="0" mapping_param="Pad_Mapped1"/>
          <param name="PadA" mappable="1" mapped_slot="0" mapping_param="Pad_Mapped2"/>
          <param name="PadB" mappable="1" mapped_slot="0" mapping_param="Pad_Mapped3"/>)";
        internal += R"(<param name="Pad_Mapped1" datasize="4" is_mapping_param="1" mappable_param="Pad"/>
          <param name="Pad_Mapped2" datasize="4" is_mapping_param="1" mappable_param="PadA"/>
          <param name="Pad_Mapped3" datasize="4" is_mapping_param="1" mappable_param="PadB"/>)";
    }
    if (hardware) {
        vst += R"(<param name="HW1" mappable="1" mapping_param="__HW_Mapped__0"/>)";
        internal += R"(<param name="__HW_Mapped__0" datasize="4" is_mapping_param="1" mappable_param="HW1"/>)";
    }
    for (int k = 1; k <= kMacros; ++k) {
        const std::string m = "Macro" + std::to_string(k);
        const std::string owner = " mappable_param=\"__Macro" + std::to_string(k) + "\"";
        vst += "<param name=\"__Macro" + std::to_string(k) + "\" display_name=\"Macro " + std::to_string(k)
               + "\" defaultvalnorm=\"0\" mappable=\"1\" mapping_param=\"" + m + "_Mapped1\" nb_mapping=\""
               + std::to_string(kMappings) + "\"/>";
        internal += "<param name=\"" + m + "_Name\" datasize=\"32\" is_macro_name_param=\"1\"/>";
        for (int j = 1; j <= kMappings; ++j)
            internal += "<param name=\"" + m + "_Mapped" + std::to_string(j) + "\" datasize=\"4\" is_mapping_param=\"1\""
                        + owner + "/>";
        for (int j = 1; j <= kMappings; ++j) {
            const std::string role = owner + " mapping_index=\"" + std::to_string(j - 1) + "\"";
            const std::string n = std::to_string(j);
            internal += "<param name=\"" + m + "_Amount" + n + "\" defaultvalnorm=\"1\" is_mapping_amount_param=\"1\"" + role + "/>";
            internal += "<param name=\"" + m + "_Curve" + n + "\" default_item=\"1\" is_mapping_amount_env_param=\"1\"" + role
                        + "><item text=\"1\"/><item text=\"2\"/><item text=\"3\"/><item text=\"4\"/></param>";
            for (const char* axis : {"X", "Y"})
                for (int p = 1; p <= kPoints; ++p)
                    internal += "<param name=\"" + m + "_Curve" + n + "_" + axis + std::to_string(p) + "\" defaultvalnorm=\""
                                + (p == 1 ? "0" : "1") + "\" is_mapping_amount_env_param=\"1\"" + role + "/>";
            internal += "<param name=\"" + m + "_Base" + n + "\" defaultvalnorm=\"0\" is_mapping_basevalue_param=\"1\"" + role + "/>";
            internal += "<param name=\"" + m + "_Total" + n + "\" defaultvalnorm=\"0\" is_mapping_totalvalue_param=\"1\"" + role + "/>";
            internal += "<param name=\"" + m + "_Min" + n + "\" defaultvalnorm=\"0\" is_mapping_minvalue_param=\"1\"" + role + "/>";
            internal += "<param name=\"" + m + "_Max" + n + "\" defaultvalnorm=\"1\" is_mapping_maxvalue_param=\"1\"" + role + "/>";
        }
    }
    return "<rootnode version=\"1.0.0\"><processor instance=\"Synth\" libname=\"zephProcessor\" libpath=\"x86\" "
           "libpath64=\"x64\"/><vst>"
           + vst + "</vst><internal>" + internal + "</internal></rootnode>";
}

// The knobs' family, with slot prefixes.
inline const char* kKnobFamily = R"(<rootnode>
  <param name="Knob_Mapped" dest_slot="current" prefix_slot0="Live " prefix_slot1="P1 "><dest name="Cutoff"/><dest name="Res"/></param>
</rootnode>)";

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        for (int slot = 0; slot < 2; ++slot) {
            const auto path = folder / ("instrument" + std::to_string(slot) + ".xml");
            ZephTest::WriteFile(path, Description(withPads, withHardware));
            ContentLoader loader(static_cast<std::uint32_t>(slot), {}, false);
            ASSERT_EQ(loader.Load(path, nullptr), 1) << log.All();
        }
        registry = std::make_unique<InstrumentParamDescProxy>();
        registry->SetInstrumentIndexForSlot(1, 1);
        params = std::make_unique<ParamsTest::FakeController>(*registry);
        manager = std::make_unique<ParamMappingMgr>(params.get(), nullptr, registry.get(), nullptr);
        log.Clear();
    }
    void TearDown() override
    {
        manager.reset();
        params.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // A manager that has read nothing yet, over the same parameters.
    void FreshManager()
    {
        manager = std::make_unique<ParamMappingMgr>(params.get(), nullptr, registry.get(), nullptr);
        log.Clear();
    }

    // Writes the mapping file and builds slot 0 (and slot 1 with `withPart`) from it.
    bool Build(const std::string& mappingFile, bool withPart = false)
    {
        WriteMappingFile(mappingFile);
        const bool loaded = InitFrom(folder.Path().string());
        manager->InitializeSlot(0, 51);
        if (withPart)
            manager->InitializeSlot(1, 51);
        manager->SetCurrentSlot(0);
        return loaded;
    }
    void WriteMappingFile(const std::string& content)
    {
        ZephTest::WriteFile(folder.Path() / "mapping.pref.xml", content);
    }
    // Init reads the resources folder's file; the tests point it at their own folder.
    bool InitFrom(const std::string& resources)
    {
        Kestova::Resources::GetInstance()->SetResourcesFolder(resources);
        return manager->Init(presetManager, 51);
    }

    std::int32_t Id(const std::string& name, std::int32_t slot = 0) const
    {
        return static_cast<std::int32_t>(params->Id(name, slot));
    }
    void SetData(const std::string& name, std::int32_t value, std::int32_t slot = 0)
    {
        ParamValue data;
        data.SetData(&value, sizeof(value));
        params->SetParamValue(2, static_cast<std::uint32_t>(Id(name, slot)), data);
    }
    void SetBytes(const std::string& name, const std::string& bytes, std::int32_t slot = 0)
    {
        ParamValue data;
        data.SetData(bytes.data(), bytes.size());
        params->SetParamValue(2, static_cast<std::uint32_t>(Id(name, slot)), data);
    }
    void SetFloat(const std::string& name, float value, std::int32_t slot = 0)
    {
        params->SetParamValue(2, static_cast<std::uint32_t>(Id(name, slot)), ParamValue(value));
    }
    float Float(const std::string& name, std::int32_t slot = 0) { return params->Float(name, slot); }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "parameters", "internal"};
    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::unique_ptr<ParamsTest::FakeController> params;
    std::unique_ptr<ParamMappingMgr> manager;
    // Whether SetUp describes the pads, the keyboard control too.
    bool withPads = false;
    bool withHardware = false;
    // The preset manager the next Build gives the mapping manager (none by default).
    IPresetManager* presetManager = nullptr;
};

} // namespace MacrosTest
