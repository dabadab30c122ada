// Predefined styles and shared components: inheritance merges the parent's node under the child's
// attributes, the styles of an XML-file component serve only that file, and the text tooltip
// manager shows a watched component's text in its bubble while the mouse rests on it.

#include "BuilderTestSupport.h"

#include "XmlFixture.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace BuilderTest;

class Styles : public ::testing::Test
{
protected:
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

TEST_F(Styles, AnInheritedStyleMergesItsParentUnderItsOwnAttributes)
{
    const auto document = DeclarativeUITest::ParseXml(R"(<s>
        <predefined-style title="base" w="10" h="20" bg-color="FF000000"><graphics/></predefined-style>
        <predefined-style title="big:base" h="40"/></s>)");
    builder.AddPredefinedStyle(document->Root()->first_node());
    builder.AddPredefinedStyle(document->Root()->first_node()->next_sibling());
    const Kestova::XmlNode* big = builder.GetContext().mStyles.at("big");
    EXPECT_STREQ(big->first_attribute("w")->value(), "10");
    EXPECT_STREQ(big->first_attribute("h")->value(), "40");
    EXPECT_STREQ(big->first_attribute("bg-color")->value(), "FF000000");
    EXPECT_EQ(big->first_attribute("title"), nullptr);
    ASSERT_NE(big->first_node("graphics"), nullptr);
    EXPECT_EQ(DeclarativeUITest::MessageOf([&] { builder.AddPredefinedStyle(document->Root()->first_node()); }),
              "Style    base already found    in predefined styles");
}

TEST_F(Styles, TheStylesOfAnXmlFileComponentServeOnlyThatFile)
{
    // Both files declare "cell"; the second would clash if the first's stayed declared.
    const std::string part = R"(<rootnode><predefined-styles><predefined-style title="cell" w="20" h="10"/>
        </predefined-styles><components><smartcomponent title="TITLE cell" predefined-style="cell" x="0" y="0"/>
        </components></rootnode>)";
    files.Write("gui_xml/one.xml", std::string(part).replace(part.find("TITLE"), 5, "one"));
    files.Write("gui_xml/two.xml", std::string(part).replace(part.find("TITLE"), 5, "two"));
    const std::string path = files.Write("styles.xml", R"(<rootnode><components x="0" y="0" w="100" h="100">
        <xmlfile_component title="One" filename="gui_xml/one.xml"/>
        <xmlfile_component title="Two" filename="gui_xml/two.xml"/>
        <smartcomponent title="Outside" predefined-style="cell" x="0" y="0" w="5" h="5"/>
        </components></rootnode>)");
    EXPECT_FALSE(builder.BuildUI(path, "", false));
    // Both files built; the main file's own element then names a style that is gone.
    EXPECT_NE(builder.GetLastError().find("Style cell not existing"), std::string::npos) << builder.GetLastError();
}

TEST_F(Styles, TheTextTooltipShowsTheTextOfTheComponentUnderTheMouse)
{
    const std::string path = files.Write("tips.xml", R"(<rootnode><sharedcomponents><text_tooltip/><text_tooltip/>
        </sharedcomponents><components x="0" y="0" w="100" h="100">
        <smartcomponent title="Tipped" x="0" y="0" w="50" h="50" tooltip="Hello there"/>
        <smartcomponent title="Plain" x="50" y="0" w="50" h="50"/></components></rootnode>)");
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    TextTooltipManager* manager = builder.GetTextTooltipManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetWatchedCount(), 1u);
    auto* bubble = dynamic_cast<TooltipBubble*>(manager->GetDisplay());
    ASSERT_NE(bubble, nullptr);

    SmartComponent* tipped = builder.FindComponent("Tipped");
    tipped->mouseEnter(ZephGuiTest::MouseEventBuilder(*tipped).At(10, 10).Build());
    EXPECT_EQ(bubble->GetShownText(), "Hello there") << "shown at once on entering";
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubble->isOnDesktop()) << "in a window of its own";
    // The text laid out in 14 px with 16 px around it, beside the component rather than over it
    // (the bubble's own bounds take in its arrow and margin).
    juce::TextLayout layout;
    juce::AttributedString text;
    text.append("Hello there", juce::Font(14.0f));
    layout.createLayout(text, 256.0f);
    int w = 0, h = 0;
    bubble->getContentSize(w, h);
    EXPECT_EQ(w, static_cast<int>(layout.getWidth() + 16.0f));
    EXPECT_EQ(h, static_cast<int>(layout.getHeight() + 16.0f));
    EXPECT_FALSE(tipped->getScreenBounds().contains(bubble->getScreenBounds().getCentre()))
        << bubble->getScreenBounds().toString() << " over " << tipped->getScreenBounds().toString();

    // Leaving: the bubble waits, then fades out; a press on it meanwhile keeps it.
    tipped->mouseExit(ZephGuiTest::MouseEventBuilder(*tipped).At(60, 10).Build());
    EXPECT_TRUE(bubble->isVisible()) << "the hide waits";
    EXPECT_TRUE(bubble->IsHidePending());
    bubble->mouseDown(ZephGuiTest::MouseEventBuilder(*bubble).At(4, 4).Build());
    EXPECT_FALSE(bubble->IsHidePending());
    bubble->timerCallback();
    EXPECT_TRUE(bubble->isVisible()) << "kept by the press";
    // A double click shows it again; the next exit hides it for good.
    tipped->mouseDoubleClick(ZephGuiTest::MouseEventBuilder(*tipped).At(10, 10).Build());
    tipped->mouseExit(ZephGuiTest::MouseEventBuilder(*tipped).At(60, 10).Build());
    EXPECT_TRUE(ZephGuiTest::PumpUntil([&] { return !bubble->isVisible(); })) << "hidden after the wait";
}

} // namespace

// A "for" among the styles declares one style per pass, and its variable keeps the last pass's
// value for the rest of the file; a later loop of the same name, among the styles or the
// components, takes the name over, and the components' loop forgets it as its scope ends.
TEST(StylesLoop, TheLoopVariableKeepsItsLastValueUntilALaterLoopTakesItOver)
{
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    const std::string path = files.Write("loop.xml", R"(<rootnode><predefined-styles>
        <for src="LV" from="1" to="3"><predefined-style title="cell_LV" w="LV" h="10"/></for>
        <for src="LV" from="4" to="5"><predefined-style title="wide_LV" w="LV * 10" h="10"/></for>
        </predefined-styles><components x="0" y="0" w="100" h="100">
        <smartcomponent title="Box" predefined-style="cell_2" x="0" y="0"/>
        <smartcomponent title="Wide" predefined-style="wide_4" x="0" y="10"/>
        <smartcomponent title="Last LV" x="0" y="20" w="5" h="5"/>
        <for src="LV" from="1" to="2"><smartcomponent title="Cell LV" x="0" y="30" w="5" h="5"/></for>
        <smartcomponent title="After LV" x="0" y="40" w="5" h="5"/>
        </components></rootnode>)");
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    const struct
    {
        const char* name;
        int width;
    } cases[] = {{"Box", 2}, {"Wide", 40}, {"Last 5", 5}, {"Cell 1", 5}, {"Cell 2", 5}, {"After LV", 5}};
    for (const auto& c : cases) {
        SmartComponent* component = builder.FindComponent(c.name);
        ASSERT_NE(component, nullptr) << c.name;
        EXPECT_EQ(component->getWidth(), c.width) << c.name;
    }
    EXPECT_EQ(builder.FindComponent("Last 3"), nullptr) << "the second styles loop took the name over";
}
