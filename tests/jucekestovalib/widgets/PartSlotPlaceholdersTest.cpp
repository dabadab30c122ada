// A part's editor (a builder of a secondary slot) loads GUI XML written for the main editor: the
// MIDI configuration toolbar becomes a plain component holding its place, and the preset toolbar
// is built without the children its element lists; the main editor builds both children.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

TEST(PartSlotPlaceholders, APartsEditorKeepsThePlacesOfTheMainEditorsToolbars)
{
    for (const std::int32_t slot : {0, 1}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        BuilderTest::GuiFiles files;
        ParameterTable table;
        BuilderTest::FillParameters(table);
        SmartComponent root{"root"};
        root.setSize(400, 300);
        BuilderTest::TestBuilder builder(table, &root, slot);
        const std::string midiToolbar =
            slot == 0 ? "" : R"(<toolbar_midiconfig title="Midi Toolbar" x="0" y="0" w="200" h="30"><smartcomponent title="Midi Child" x="0" y="0" w="10" h="10"/></toolbar_midiconfig>)";
        const std::string path = files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="400" h="300">)" + midiToolbar
                                                            + R"(<browser_toolbar_preset title="Preset Toolbar" x="0" y="40" w="300" h="30">
              <smartcomponent title="Toolbar Child" x="0" y="0" w="10" h="10"/></browser_toolbar_preset>
            </components></rootnode>)");
        ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
        SmartComponent* toolbar = builder.FindComponent("Preset Toolbar");
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(builder.FindComponent("Toolbar Child") != nullptr, slot == 0) << "the toolbar's children";
        if (slot != 0) {
            SmartComponent* midi = builder.FindComponent("Midi Toolbar");
            ASSERT_NE(midi, nullptr);
            EXPECT_TRUE(typeid(*midi) == typeid(SmartComponent)) << "a plain place holder";
            EXPECT_EQ(midi->getBounds(), juce::Rectangle<int>(0, 0, 200, 30));
            EXPECT_EQ(builder.FindComponent("Midi Child"), nullptr);
        }
    }
}

} // namespace
