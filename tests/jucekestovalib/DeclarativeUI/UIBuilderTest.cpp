// The builder on a fixture that uses every section: nested components, a "components" group, a
// loop, styles with inheritance and a loop of styles, an XML-file component with its own
// constants, styles and actions, shared tooltips, a parameter-bound widget, an action and its
// connections; the log's closing line with the component count.

#include "BuilderTestSupport.h"

#include "jucekestovalib/src/graphics/OpenGLRenderedSmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/widgets/BlurableComponent.h"
#include "jucekestovalib/src/widgets/CustomShapedComponent.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace BuilderTest;

class UIBuilderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillParameters(parameters);
        files.Write("gui_xml/sub.xml", kFixtureSub);
        mainPath = files.Write("main_gui.xml", kFixtureMain);
    }

    ParameterTable parameters;
    GuiFiles files;
    std::string mainPath;
    SmartComponent root{"View Component"};
};

TEST_F(UIBuilderFixture, FixtureBuildsEverySectionAndLogsTheComponentCount)
{
    ZephGuiTest::LogCapture log;
    TestBuilder builder(parameters, &root);
    ASSERT_TRUE(builder.BuildUI(mainPath, "", false)) << builder.GetLastError();
    EXPECT_EQ(builder.GetLastError(), "");
    EXPECT_EQ(builder.GetContext().mComponents.size(), kFixtureComponentCount);
    EXPECT_TRUE(log.Contains("[XML] Parse file OK. (" + std::to_string(kFixtureComponentCount) + " Components)"));
    EXPECT_TRUE(log.Contains("[XML] Parse file " + mainPath));
    EXPECT_TRUE(log.Contains("[smartcomponent] BuildUI Loading time : "));

    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 800, 480));
    for (const ExpectedBounds& expected : kFixtureBounds) {
        SmartComponent* component = builder.FindComponent(expected.name);
        ASSERT_NE(component, nullptr) << expected.name;
        EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(expected.x, expected.y, expected.w, expected.h))
            << expected.name;
    }
    // Tree shape: the loop's rows inside the panel, the group's child and the file's cells at the
    // places their elements give.
    SmartComponent* panel = builder.FindComponent("Panel");
    ASSERT_EQ(panel->GetChildEntries().size(), 3u);
    EXPECT_EQ(panel->GetChildEntries()[2].mName, "Row 3");
    EXPECT_EQ(builder.FindComponent("Grouped")->getParentComponent(), &root);
    EXPECT_EQ(builder.FindComponent("Sub Cell B")->getParentComponent(), builder.FindComponent("Sub"));
    // Styles: the inherited one keeps the parent's colour and width with its own height.
    EXPECT_EQ(panel->GetBackgroundColour(), juce::Colour(0xFF3060C0u)); // the element's own colour wins
    EXPECT_EQ(builder.FindComponent("Sub Cell A")->GetBackgroundColour(), juce::Colour(0xFF30A050u));

    // The bound widget and the watched tooltips.
    auto* meter = dynamic_cast<CpuMeter*>(builder.FindComponent("Meter"));
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->GetEntries().size(), 1u);
    EXPECT_EQ(meter->GetEntries()[0].mParamId, 1u);
    ASSERT_NE(builder.GetTextTooltipManager(), nullptr);
    EXPECT_EQ(builder.GetTextTooltipManager()->GetWatchedCount(), 2u);
    EXPECT_TRUE(builder.GetTextTooltipManager()->IsWatched(builder.FindComponent("Counter")));

    // The action, told once that the GUI is loaded, and the connections into it.
    auto* tracker = dynamic_cast<CountingAction*>(builder.FindAction("Tracker"));
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->loaded, 1);
    ZephGuiTest::MouseEventBuilder(*panel).Down(5, 5);
    EXPECT_EQ(tracker->calls, 1);
    ZephGuiTest::MouseEventBuilder(*builder.FindComponent("Row 2")).Down(5, 5);
    EXPECT_EQ(tracker->calls, 2);
    ZephGuiTest::MouseEventBuilder(*builder.FindComponent("Row 3")).Down(5, 5);
    EXPECT_EQ(tracker->calls, 2) << "Row 3 is not a source of the multi_connect";
    // The XML-file component's own action section: its cell toggles the counter.
    SmartComponent* counter = builder.FindComponent("Counter");
    ASSERT_TRUE(counter->isVisible());
    ZephGuiTest::MouseEventBuilder(*builder.FindComponent("Sub Cell A")).Down(5, 5);
    EXPECT_FALSE(counter->isVisible());
}

TEST_F(UIBuilderFixture, StrictLookupRefusesAnUnknownParameterAndNumbersPassWithoutIt)
{
    const std::string path = files.Write("strict.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
        <cpumeter title="M" param="42" x="0" y="0" w="10" h="10"/></components></rootnode>)");
    {
        TestBuilder builder(parameters, &root);
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        EXPECT_EQ(dynamic_cast<CpuMeter*>(builder.FindComponent("M"))->GetEntries()[0].mParamId, 42u);
        root.DeleteAllChildren();
    }
    TestBuilder strict(parameters, &root);
    strict.SetBuildFlags(UIBuilder::kFlagStrictParamLookup);
    EXPECT_FALSE(strict.BuildUI(path, "", false));
    EXPECT_NE(strict.GetLastError().find(" : Param id not found 42("), std::string::npos) << strict.GetLastError();
    EXPECT_EQ(root.GetChildEntries().size(), 0u);
}

TEST_F(UIBuilderFixture, RecordingWritesTheUsedElementNamesOnce)
{
    const std::string path = files.Write("rec.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
        <label title="a" x="0" y="0" w="10" h="10"/><smartcomponent title="b" x="0" y="0" w="10" h="10"/>
        <label title="c" x="0" y="0" w="10" h="10"/></components></rootnode>)");
    TestBuilder builder(parameters, &root);
    builder.SetBuildFlags(UIBuilder::kFlagRecordUsedNames);
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    std::ifstream csv(files.Path() / "usedcomponents_rec.csv");
    const std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    // Each element name once, in name order, each followed by a comma (the attribute readers add
    // the names of the attributes they record too).
    EXPECT_NE(text.find("label,smartcomponent,"), std::string::npos) << text;
    EXPECT_EQ(text.find("label"), text.rfind("label")) << text;
}

TEST_F(UIBuilderFixture, SecondarySlotPlaceholdersAndConstantsOfTheMainSection)
{
    const std::string path = files.Write("slot.xml", R"(<rootnode>
        <constants><double name="WIDE" value="PW + 100"/></constants>
        <components x="0" y="0" w="WIDE" h="100">
        <presetbrowser title="Browser" x="0" y="0" w="10" h="10"><knob title="never built"/></presetbrowser>
        </components></rootnode>)");
    TestBuilder builder(parameters, &root, 1);
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    SmartComponent* browser = builder.FindComponent("Browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(typeid(*browser), typeid(SmartComponent));
    EXPECT_EQ(root.getWidth(), 100) << "PW is reset to 0 when the main constants are read";
    EXPECT_EQ(builder.GetContext().mConstants.at("__HOSTED__"), 0.0);
    EXPECT_EQ(builder.GetContext().mConstants.at("SOUND_DESIGN_MODE"), 0.0);
}

TEST_F(UIBuilderFixture, SecondarySlotsSkipTheMainEditorsGeneratedFilesAndTheirActions)
{
    // The toolbar file's action names an action class nobody makes: reading it would fail.
    files.Write("gui_xml/gui-toolbar-generated.xml", R"(<rootnode><components>
        <label title="Toolbar Label" x="0" y="0" w="10" h="10"/></components>
        <actions><layout title="never"/></actions></rootnode>)");
    const std::string path = files.Write("slot1.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
        <xmlfile_component title="Macros" filename="gui_xml/gui-macro-generated.xml"/>
        <xmlfile_component title="Toolbar" filename="gui_xml/gui-toolbar-generated.xml"/>
        </components></rootnode>)");
    {
        TestBuilder slot1(parameters, &root, 1);
        ASSERT_TRUE(slot1.BuildUI(path, "", false)) << slot1.GetLastError();
        EXPECT_NE(slot1.FindComponent("Toolbar Label"), nullptr);
        // Placeholders join the parent's list only: not registered, not JUCE children.
        EXPECT_EQ(slot1.FindComponent("Macros"), nullptr);
        ASSERT_EQ(root.GetChildEntries().size(), 3u);
        EXPECT_EQ(root.GetChildEntries()[0].mName, "Macros");
        EXPECT_EQ(root.GetChildEntries()[2].mName, "Toolbar");
        EXPECT_EQ(root.getNumChildComponents(), 1);
        root.DeleteAllChildren();
    }
    TestBuilder slot0(parameters, &root, 0);
    EXPECT_FALSE(slot0.BuildUI(path, "", false));
    EXPECT_NE(slot0.GetLastError().find("File \"gui_xml/gui-macro-generated.xml\" not found"), std::string::npos)
        << slot0.GetLastError();
}

// A case-checked build walks an XML-file component's path each time it reads the file and leaves
// nothing remembered (the images' check keeps the paths it passed).
TEST_F(UIBuilderFixture, ACaseCheckedBuildChecksAFileComponentsPathWithoutRememberingIt)
{
    const std::string sub = files.Write("gui_xml/parts/cell.xml", R"(<rootnode><components>
        <label title="Cell Label" x="0" y="0" w="10" h="10"/></components></rootnode>)");
    const std::string path = files.Write("cells.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
        <xmlfile_component title="Cell" filename="gui_xml/parts/cell.xml"/></components></rootnode>)");
    const std::filesystem::path lower = files.Path() / "gui_xml" / "parts";
    const std::filesystem::path upper = files.Path() / "gui_xml" / "Parts";
    const auto message = [](const std::function<void()>& check) {
        try {
            check();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no exception");
    };
    TestBuilder builder(parameters, &root);
    auto* images = Kestova::JuceKestovaLib::KestovaImageManager::GetInstance();
    images->ClearVerifiedPaths();
    images->SetCaseCheck(true);
    const bool built = builder.BuildUI(path, "", false);
    images->SetCaseCheck(false);
    ASSERT_TRUE(built) << builder.GetLastError();
    EXPECT_NE(builder.FindComponent("Cell Label"), nullptr);

    // The folder under the file changes its letter case: a remembered path would pass unchecked.
    std::filesystem::rename(lower, upper);
    EXPECT_NE(message([&] { images->CheckPathCase(sub); }).find("Path " + sub + " doesn't have the right case: expected Parts"),
              std::string::npos)
        << "the build left the file's path unremembered";
    // The images' own check remembers what passed.
    const std::string moved = (upper / "cell.xml").string();
    images->CheckPathCase(moved);
    std::filesystem::rename(upper, lower);
    EXPECT_EQ(message([&] { images->CheckPathCase(moved); }), "no exception") << "a remembered path is not walked again";
    EXPECT_NE(message([&] { images->CheckPathCase(moved, false); }), "no exception") << "unless it is checked without memory";
    images->ClearVerifiedPaths();
    root.DeleteAllChildren();
}

TEST_F(UIBuilderFixture, ConstantsTakeTheValueOfAParameterAndTheSkinIsSet)
{
    ZephGuiTest::LogCapture log;
    // "Mode" is at 0.5 of three items: the second value child.
    const std::string path = files.Write("param_constants.xml", R"(<rootnode><constants>
        <double name="MODE_W" param="Mode"><v val="10"/><v val="20 * 2"/><v val="30"/></double>
        <string name="MODE_TEXT" param="Mode"><v val="a"/><v val="b"/><v val="c"/></string>
        <string name="__SKIN__" value="Dark"/>
        <double name="MODE_W" value="99" ignore-if-exists="1"/>
        </constants><components x="0" y="0" w="MODE_W" h="10"/></rootnode>)");
    TestBuilder builder(parameters, &root);
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    EXPECT_EQ(root.getWidth(), 40);
    EXPECT_EQ(builder.GetContext().mStringConstants.at("MODE_TEXT"), "b");
    EXPECT_EQ(builder.GetContext().mStringConstants.count("__SKIN__"), 0u);
    EXPECT_EQ(builder.GetContext().mSkinName, "Dark");
    EXPECT_TRUE(log.Contains("[XML] Set Current skin to Dark"));
}

} // namespace

// The three container widgets GUI XML declares by name: an OpenGL-rendered component, a
// custom-shaped one (its polygon from its "point" children, in declared pixels, following the
// built size) and a blurable one, each with the common attributes read, its children built
// inside it, and a press on it (or on a child) reaching the connected action.
TEST(UIBuilderContainers, TheOpenGLShapedAndBlurableComponentsAreBuiltFromTheirElements)
{
    ParameterTable parameters;
    FillParameters(parameters);
    GuiFiles files;
    const std::string path = files.Write("containers_gui.xml", R"(<rootnode>
  <components x="0" y="0" w="400" h="200" bg-color="FF101010">
    <opengl-smartcomponent title="GL" x="10" y="10" w="120" h="80" bg-color="FF203040">
      <smartcomponent title="GL Child" x="10" y="10" w="40" h="20" bg-color="FF808080"/>
    </opengl-smartcomponent>
    <custom-shaped-component title="Shape" x="140" y="10" w="100" h="100" bg-color="FFC04040">
      <point x="0" y="0"/><point x="100" y="0"/><point x="50" y="100"/>
    </custom-shaped-component>
    <blurable-component title="Blur" x="250" y="10" w="140" h="120" bg-color="FF304020">
      <smartcomponent title="Blur Child" x="20" y="20" w="60" h="30" bg-color="FF909090"/>
    </blurable-component>
  </components>
  <actions>
    <test_action title="Tracker"/>
    <multi_connect title="presses" signal="MouseDownVoid" slot="Count">
      <src name="GL Child"/><src name="Shape"/><src name="Blur Child"/><dest name="Tracker"/>
    </multi_connect>
  </actions>
</rootnode>)");
    SmartComponent root{"View Component"};
    TestBuilder builder(parameters, &root);
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();

    auto* gl = dynamic_cast<OpenGLRenderedSmartComponent*>(builder.FindComponent("GL"));
    auto* shape = dynamic_cast<Kestova::JuceKestovaLib::CustomShapedComponent*>(builder.FindComponent("Shape"));
    auto* blur = dynamic_cast<Kestova::JuceKestovaLib::BlurableComponent*>(builder.FindComponent("Blur"));
    ASSERT_NE(gl, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(gl->getBounds(), juce::Rectangle<int>(10, 10, 120, 80));
    EXPECT_EQ(builder.FindComponent("GL Child")->getParentComponent(), gl);
    EXPECT_EQ(builder.FindComponent("Blur Child")->getParentComponent(), blur);
    EXPECT_TRUE(gl->IsOpenGLRendered());
    EXPECT_TRUE(blur->IsOpenGLRendered());
    // The triangle at its built size; the "point" children are the shape's, not components.
    EXPECT_EQ(shape->GetDrawnShape().getBounds(), juce::Rectangle<float>(0, 0, 100, 100));
    EXPECT_EQ(builder.FindComponent("Shape")->getNumChildComponents(), 0);
    const juce::Image image = ZephGuiTest::Snapshot(root);
    EXPECT_EQ(image.getPixelAt(190, 20).getARGB(), 0xFFC04040u) << "inside the triangle";
    EXPECT_EQ(image.getPixelAt(145, 100).getARGB(), 0xFF101010u) << "outside the triangle, the ground";

    auto* tracker = dynamic_cast<CountingAction*>(builder.FindAction("Tracker"));
    ASSERT_NE(tracker, nullptr);
    for (const char* name : {"GL Child", "Shape", "Blur Child"})
        ZephGuiTest::MouseEventBuilder(*builder.FindComponent(name)).Down(5, 5);
    EXPECT_EQ(tracker->calls, 3);
    // Hit-testing from the root finds each child at its place; while blurred the container and its
    // children take no press, and stopping the blur gives them back.
    root.setVisible(true);
    const juce::Point<int> onGlChild{25, 25};
    const juce::Point<int> onShape{190, 20};
    const juce::Point<int> onBlurChild{275, 35};
    EXPECT_EQ(root.getComponentAt(onGlChild), builder.FindComponent("GL Child"));
    EXPECT_EQ(root.getComponentAt(onShape), shape);
    EXPECT_EQ(root.getComponentAt(onBlurChild), builder.FindComponent("Blur Child"));
    blur->SetBlur(0.5f, true);
    EXPECT_EQ(root.getComponentAt(onBlurChild), &root) << "blurred";
    blur->StopBlur();
    EXPECT_EQ(root.getComponentAt(onBlurChild), builder.FindComponent("Blur Child")) << "blur stopped";
}
