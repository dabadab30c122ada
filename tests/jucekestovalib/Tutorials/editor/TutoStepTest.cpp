// The tutorial editor's step records: what is read from a "screen" element and what is written
// back into it, with the GUI scale between the file's pixels and the editor's, and the errors of
// bad values.

#include "jucekestovalib/src/Tutorials/editor/TutoStep.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace Kestova;
using namespace Kestova::JuceKestovaLib::TutoEditor;

// One screen parsed from text, printed back after edits.
struct Screen
{
    // Holds its own copy of the text next to the document parsed from it. The element points into
    // the document, so it is usable only while this Screen lives; it stays null when the text has
    // no "screen" root.
    explicit Screen(const std::string& xml) : text(xml)
    {
        xml_tools::ParseText(document, text, false, "screen.xml");
        element = document.first_node("screen");
    }
    // Prints the element alone and without indenting, so the expected texts below are single
    // unbroken strings where attribute and child order count.
    std::string Printed() const
    {
        std::string out;
        xml_tools::PrintNode(out, element, xml_tools::kPrintNoIndenting, 0);
        return out;
    }
    std::string text;
    XmlDocument document;
    XmlNode* element = nullptr;
};

std::function<float()> Scale(float s)
{
    // The factor is captured by value, because the returned function is called after this one has
    // ended.
    return [s] { return s; };
}

TEST(TutoStep, ComponentsListenersAndTheDeprecatedFocusAreReadAndWrittenBack)
{
    // The written text is expected after the first write and again after the second, so a write
    // has to replace what an earlier one left rather than add to it.
    struct Case
    {
        const char* xml;
        std::vector<std::string> components, listeners;
        const char* written;
    };
    const Case cases[] = {
        // Without "cond" the focus replaces the components.
        {R"(<screen components="a;b" focus="c"/>)", {"c"}, {}, R"(<screen components="c"/>)"},
        // With a condition it names the listeners; written back without "focus".
        {R"(<screen components="a;b" focus="c" cond="next"/>)", {"a", "b"}, {"c"},
         R"(<screen components="a;b" cond="next" listeners="c"/>)"},
        // An empty condition: the focus is dropped.
        {R"(<screen components="a" focus="c" cond=""/>)", {"a"}, {}, R"(<screen components="a" cond=""/>)"},
        // Empty names are kept on reading and left out on writing.
        {R"(<screen components="" listeners="x;;y"/>)", {""}, {"x", "", "y"},
         R"(<screen components="" listeners="x;y"/>)"},
        // New attributes go before "text", which becomes the first body.
        {R"(<screen title="T" focus="k;m" text="Hello"/>)", {"k", "m"}, {},
         R"(<screen title="T" components="k;m"><body text="Hello" style="body"/></screen>)"},
    };
    for (const Case& c : cases) {
        Screen screen(c.xml);
        TutoStep step = TutoStep::ReadFromScreen(3, screen.element, Scale(1.0f));
        EXPECT_EQ(step.mComponents, c.components) << c.xml;
        EXPECT_EQ(step.mListeners, c.listeners) << c.xml;
        TutoStep::WriteToScreen(step, screen.document);
        EXPECT_EQ(screen.Printed(), c.written) << c.xml;
        // A second write gives the same element.
        TutoStep::WriteToScreen(step, screen.document);
        EXPECT_EQ(screen.Printed(), c.written) << c.xml;
    }
}

TEST(TutoStep, TextsKeepTheirSlotsAndUnknownChildrenAndAttributesStay)
{
    // The "text" attribute comes out as a body in slot 2, and "header2" gives slot 3. The body
    // without a style is not read, and neither it nor the zone without "h" is in the element after
    // the write.
    Screen screen(R"(<screen title="Filter" text="First" mood="calm"><img src="a.png"/><body text="Second" style="header2"/><body text="no style"/><zone x="1" y="2" w="3"/><extra k="v"/></screen>)");
    TutoStep step = TutoStep::ReadFromScreen(0, screen.element, Scale(1.0f));
    ASSERT_EQ(step.mTexts.size(), 2u);
    EXPECT_EQ(step.mTexts[0].mText, "First");
    EXPECT_EQ(step.mTexts[0].mSlot, 2);
    EXPECT_EQ(step.mTexts[1].mText, "Second");
    EXPECT_EQ(step.mTexts[1].mSlot, 3);
    EXPECT_TRUE(step.mZones.empty()) << "a zone without h is skipped";
    EXPECT_EQ(step.mTitle, "Filter");
    // The slot decides the style that is written: 7 comes out as "tips", just as 2 comes out as
    // "body".
    step.mTexts[1].mSlot = 7;
    TutoStep::WriteToScreen(step, screen.document);
    // Bodies are written after the children that were kept, so "extra", which stood behind them,
    // now comes first. The unknown "mood" attribute keeps its place.
    EXPECT_EQ(screen.Printed(), R"(<screen title="Filter" mood="calm"><img src="a.png"/><extra k="v"/>)"
                                R"(<body text="First" style="body"/><body text="Second" style="tips"/></screen>)");
}

TEST(TutoStep, ZonesAreScaledToTheGuiAndBackToTheFile)
{
    // The second zone shows what the number reading lets through: a leading space, a plus sign and
    // trailing letters, so "2px" counts as 2.
    Screen screen(R"(<screen><zone x="10" y="10" w="5" h="5"/><zone x=" -4" y="+6" w="2px" h="3"/></screen>)");
    TutoStep step = TutoStep::ReadFromScreen(0, screen.element, Scale(1.5f));
    ASSERT_EQ(step.mZones.size(), 2u);
    EXPECT_EQ(step.mZones[0], juce::Rectangle<int>(15, 15, 8, 8)) << "right edge 22.5 rounded up to 23";
    // The edges are scaled, not the sizes: right (-4 + 2) * 1.5 = -3 gives width 3, and bottom (6
    // + 3) * 1.5 = 13.5 goes up to 14, which gives height 5 from top 9.
    EXPECT_EQ(step.mZones[1], juce::Rectangle<int>(-6, 9, 3, 5));
    TutoStep::WriteToScreen(step, screen.document);
    EXPECT_EQ(screen.Printed(), R"(<screen><zone x="10" y="10" w="5" h="5"/><zone x="-4" y="6" w="2" h="3"/></screen>)");
    // On the way back the fraction is cut, not rounded: 7 / 1.5 is 4.67 and 4 is written. A width
    // of 8, which is what 5 is read as, gives 5.33 and so returns to 5.
    step.mZones = {juce::Rectangle<int>(15, 15, 7, 7)};
    TutoStep::WriteToScreen(step, screen.document);
    EXPECT_EQ(screen.Printed(), R"(<screen><zone x="10" y="10" w="4" h="4"/></screen>)");
}

TEST(TutoStep, BadStylesZoneValuesAndSlotsStopWithTheirErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The messages are compared whole. The last value is digits throughout but lies beyond the
    // 2147483647 a 32-bit int can hold, so it fails by range and not by form.
    for (const Case& c : {Case{R"(<screen><body text="x" style="huge"/></screen>)", "invalid unordered_map<K, T> key"},
                          Case{R"(<screen><zone x="a" y="1" w="1" h="1"/></screen>)", "invalid stoi argument"},
                          Case{R"(<screen><zone x="1" y="99999999999" w="1" h="1"/></screen>)",
                               "stoi argument out of range"}}) {
        Screen screen(c.xml);
        try {
            (void)TutoStep::ReadFromScreen(0, screen.element, Scale(1.0f));
            ADD_FAILURE() << c.xml << " was read";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.xml;
        }
    }
    Screen screen("<screen/>");
    TutoStep step = TutoStep::ReadFromScreen(0, screen.element, Scale(1.0f));
    // Slot 9 has no style name. Nothing objects when the text is added; the error comes when the
    // step is written.
    step.mTexts.push_back({"x", 9});
    EXPECT_THROW(TutoStep::WriteToScreen(step, screen.document), std::out_of_range);
}

TEST(TutoStep, ANewStepAndItsPreset)
{
    // The step's mScreen points to an element of this document, so the document has to outlive the
    // uses of the step.
    XmlDocument document;
    TutoStep step = TutoStep::CreateWithScreen(4, document, Scale(1.0f));
    EXPECT_EQ(step.mTitle, "No Title");
    EXPECT_EQ(step.mNumber, 4);
    TutoStep::SetPreset(step, "", document);
    TutoStep::WriteToScreen(step, document);
    std::string out;
    xml_tools::PrintNode(out, step.mScreen, xml_tools::kPrintNoIndenting, 0);
    EXPECT_EQ(out, R"(<screen cond="next" components="" title="No Title"/>)") << "an empty preset adds nothing";
    // SetPreset changes the element itself, as no WriteToScreen follows before the print. The
    // second call replaces the value of the first, leaving one "preset" attribute.
    TutoStep::SetPreset(step, "/Zeph V/Tutorials/Intro_Step2", document);
    TutoStep::SetPreset(step, "/Zeph V/Tutorials/Intro_Step3", document);
    out.clear();
    xml_tools::PrintNode(out, step.mScreen, xml_tools::kPrintNoIndenting, 0);
    EXPECT_EQ(out, R"(<screen cond="next" components="" title="No Title" preset="/Zeph V/Tutorials/Intro_Step3"/>)");
    EXPECT_EQ(step.mPresetPath, "/Zeph V/Tutorials/Intro_Step3");
}

} // namespace
