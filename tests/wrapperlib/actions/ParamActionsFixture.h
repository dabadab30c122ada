/*
 * Sets up what the action tests share: an instrument description is written to a scratch folder
 * and loaded for slots 0 and 1, and a fake controller is built on the resulting parameter
 * registry. A test then passes XML to Read or Failure, which fill the action list through a new
 * reader, and changes parameters on the controller to see the effect. The parameter descriptions
 * live in process-wide instances, so each test starts and ends by destroying them.
 */
#pragma once

#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/actions/ParamActionsReader.h"
#include "wrapperlib/support/FakeController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ActionsTest {

using namespace Kestova::WrapperLib;
using Kestova::XmlNode;

// An instrument with discrete and continuous host parameters and a set of internal ones.
inline const char* kDescription = R"(<rootnode version="1.0.0">
  <processor instance="Synth" libname="zephProcessor" libpath="x86" libpath64="x64"/>
  <vst>
    <param name="Wave"><item text="Sine"/><item text="Triangle"/><item text="Saw"/><item text="Square"/></param>
    <param name="Mode"><item text="A"/><item text="B"/><item text="C"/></param>
    <param name="Cutoff" mapping="linear" mapping-min="20" mapping-max="20000"/>
    <param name="Level"/>
    <param name="Quiet" transmittedtoprocessor="0"/>
    <param name="Mirror" transmittedtoprocessor="0" automatable="0"/>
  </vst>
  <internal>
    <param name="A"/><param name="B"/><param name="C"/><param name="Link" defaultvalnorm="0"/>
    <param name="P0"/><param name="P1"/><param name="P2"/><param name="P3"/>
    <param name="Data8" datasize="8"/>
    <param name="Data6" datasize="6"/>
    <param name="Bytes" datasize="4" datainittype="byte" datainitval="1"/>
    <param name="Four"><item text="w"/><item text="x"/><item text="y"/><item text="z"/></param>
    <param name="Master"/>
    <param name="Amt0"/><param name="Amt1"/><param name="Amt2"/><param name="Amt3"/><param name="Amt4"/><param name="Amt5"/>
    <param name="Src0" defaultvalnorm="0"/><param name="Src1" defaultvalnorm="0"/>
    <param name="Dst0" defaultvalnorm="0"/><param name="Dst1" defaultvalnorm="0"/>
    <param name="Cell0" mapping-min="-1" mapping-max="1"/><param name="Cell1" mapping-min="-1" mapping-max="1"/>
    <param name="Cell2" mapping-min="-1" mapping-max="1"/><param name="Cell3" mapping-min="-1" mapping-max="1"/>
    <param name="Algo"><item text="a"/><item text="b"/><item text="c"/><item text="d"/></param>
    <param name="Connections" datasize="6"/>
    <param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/>
  </internal>
</rootnode>
)";

class Fixture : public ::testing::Test
{
protected:
    // The order matters: old instances go first, both slots are loaded next, and only then are the
    // registry and the controller that refers to it built. A failed ASSERT ends SetUp early;
    // GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        ZephTest::WriteFile(folder.Path() / "instrument.xml", kDescription);
        ContentLoader loader(0, {}, false);
        ASSERT_EQ(loader.Load(folder / "instrument.xml", nullptr), 1) << log.All();
        // The same instrument again as a part, for slot 1.
        ZephTest::WriteFile(folder.Path() / "part.xml", kDescription);
        ContentLoader part(1, {}, false);
        ASSERT_EQ(part.Load(folder / "part.xml", nullptr), 1) << log.All();
        registry = std::make_unique<InstrumentParamDescProxy>();
        // Slot 1 is pointed at index 1, the second description loaded above.
        registry->SetInstrumentIndexForSlot(1, 1);
        controller = std::make_unique<ParamsTest::FakeController>(*registry);
        // Drops what loading logged, so that a test's message counts cover only its own steps.
        log.Clear();
    }
    void TearDown() override
    {
        // The actions were created by a reader that holds the controller, so they are released
        // before it.
        actions.clear();
        controller.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // Reads `content` (the children of "rootnode") as slot 0's actions file.
    void Read(const std::string& content, const std::string& name = "instrument_actions.xml", std::int32_t slot = 0)
    {
        ZephTest::WriteFile(folder.Path() / name, "<rootnode>" + content + "</rootnode>");
        // The list is not cleared here: a test that reads again clears it first if it wants to
        // count only the new entries.
        reader().CreateAndAddAllParamActions(slot, folder / name, actions);
    }
    // The text of the exception `content` fails with ("" when it does not fail).
    std::string Failure(const std::string& content, std::int32_t slot = 0)
    {
        // Entries added before the exception stay in the list, which lets tests check how far a
        // failed read got.
        try {
            Read(content, "instrument_actions.xml", slot);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // Builds a new reader on each call with `product` as it is at that moment, so a test must set
    // `product` before it calls Read.
    ParamActionsReader reader()
    {
        return ParamActionsReader(*controller, product);
    }

    std::uint32_t Id(const std::string& name) { return controller->Id(name); }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "internal", "midi"};
    // Declared before the controller, which refers to it, so that it is destroyed after it.
    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::unique_ptr<ParamsTest::FakeController> controller;
    ParamActionList actions;
    ParamActionsReader::ProductActionFactory product;
};

} // namespace ActionsTest
