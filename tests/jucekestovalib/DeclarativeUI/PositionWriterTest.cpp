// The position writer: a moved component's position goes back into the GUI XML file that
// declares it by title, into whichever of "x", "offset-x", "center-x" (and "y", ...) the element
// has, scaled back from the current resolution; an included file gets its own components; a
// component no file declares leaves every file as it was.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "basictools/xml/XmlTools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::XmlAttribute;
using Kestova::XmlDocument;
using Kestova::XmlNode;

namespace {

// A small GUI is built from XML files, its components are moved in memory and
// SaveComponentBoundsInFile writes the new position back into the file that declares each one. The
// tests then parse the file afresh and compare attributes, so they check what is on disk and not
// the builder's own state. Every test gets its own fixture, and must see that the build succeeded
// before it looks up components. This fragment is the included file, whose component has to be
// written here and not in the including file.
constexpr const char* kSub = R"(<rootnode><components x="0" y="0" w="200" h="100">
    <smartcomponent title="Included" x="5" y="6" w="20" h="20"/>
  </components></rootnode>)";

// The order of siblings matters: "First" ends at x = 100 and directly precedes "Offset", whose
// offset counts from that edge. The file name in the include must match the one the fixture
// writes.
constexpr const char* kMain = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- kept comment -->
<rootnode>
  <resolutions>
    <res name="50%" w="200" h="150"/>
    <res name="100%" w="400" h="300"/>
  </resolutions>
  <predefined-styles><predefined-style title="placed" x="0" y="250"/></predefined-styles>
  <components x="0" y="0" w="400" h="300">
    <smartcomponent title="Panel" x="0" y="0" w="400" h="300">
      <smartcomponent title="Absolute" x="10" y="20" w="40" h="30"/>
      <smartcomponent title="First" x="0" y="100" w="100" h="20"/>
      <smartcomponent title="Offset" offset-x="10" y="100" w="50" h="20"/>
      <smartcomponent title="Centred" center-x="60" center-y="200" w="50" h="20"/>
      <smartcomponent title="Plain" predefined-style="placed" w="30" h="30"/>
    </smartcomponent>
    <xmlfile_component title="Sub" filename="sub.xml" x="0" y="200" w="200" h="100"/>
  </components>
</rootnode>)";

struct WriterFixture
{
    // Both files are written before BuildUI, because the main one includes the other. The outcome
    // is kept in a flag since a fatal gtest assertion cannot be used in a constructor; each test
    // asserts on it.
    WriterFixture()
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        files.Write("sub.xml", kSub);
        path = files.Write("main.xml", kMain);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        built = builder->BuildUI(path, "zeph", false);
        if (built)
            builder->SetResolution("100%");
    }
    // The attribute of the element titled `title` in `file`, "" when absent.
    static std::string Attribute(const std::string& file, const std::string& title, const char* attribute)
    {
        XmlDocument document;
        std::string text;
        Kestova::xml_tools::ReadXMLFile(file, document, text, true);
        XmlNode* found = nullptr;
        // A std::function, because the lambda calls itself by name. The walk is depth first and
        // stops at the first element with the title, whatever its tag, so titles have to be unique
        // in the test files.
        std::function<void(XmlNode*)> walk = [&](XmlNode* node) {
            for (XmlNode* child = node->first_node(); child != nullptr && found == nullptr; child = child->next_sibling()) {
                if (const XmlAttribute* t = child->first_attribute("title"); t != nullptr && t->value() == title)
                    found = child;
                else
                    walk(child);
            }
        };
        walk(&document);
        // Distinct from the empty string, so a missing element cannot pass for a missing
        // attribute.
        if (found == nullptr)
            return "(no element)";
        const XmlAttribute* a = found->first_attribute(attribute);
        // Built from pointer and length, and copied because the document ends with this function.
        return a != nullptr ? std::string(a->value(), a->value_size()) : "";
    }
    static std::string Text(const std::string& file)
    {
        // Binary mode keeps the bytes as they are, so before and after can be compared exactly.
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    // Members are destroyed in reverse order, so the builder goes first, while the table, the root
    // component and the files it was given still exist.
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::string path;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
};

TEST(PositionWriter, EachAxisWritesTheAttributeTheElementHas)
{
    WriterFixture f;
    ASSERT_TRUE(f.built) << f.builder->GetLastError();
    struct Case
    {
        const char* title;
        int x, y;
        const char* attributeX;
        const char* valueX;
        const char* attributeY;
        const char* valueY;
    };
    // The centre is the corner plus half the size: 100 + 50/2 = 125 across and 190 + 20/2 = 200
    // down.
    const Case cases[] = {
        {"Absolute", 12, 25, "x", "12", "y", "25"},
        // The previous sibling "First" spans 0 to 100: 120 is 20 beyond it.
        {"Offset", 120, 100, "offset-x", "20", "y", "100"},
        // The centre of a 50-wide component at 100.
        {"Centred", 100, 190, "center-x", "125", "center-y", "200"},
    };
    // The cases share one file, so each save has to work on the output of the one before.
    for (const Case& c : cases) {
        SmartComponent* component = f.builder->FindComponent(c.title);
        ASSERT_NE(component, nullptr) << c.title;
        component->setTopLeftPosition(c.x, c.y);
        ASSERT_TRUE(f.builder->SaveComponentBoundsInFile(component, f.path)) << c.title;
        EXPECT_EQ(WriterFixture::Attribute(f.path, c.title, c.attributeX), c.valueX) << c.title;
        EXPECT_EQ(WriterFixture::Attribute(f.path, c.title, c.attributeY), c.valueY) << c.title;
    }
    // No position attribute of its own (its style places it): found, nothing added.
    SmartComponent* plain = f.builder->FindComponent("Plain");
    // Still true, because the element was found even though it has no attribute to update.
    ASSERT_TRUE(f.builder->SaveComponentBoundsInFile(plain, f.path));
    EXPECT_EQ(WriterFixture::Attribute(f.path, "Plain", "x"), "");
    const std::string text = WriterFixture::Text(f.path);
    EXPECT_NE(text.find("kept comment"), std::string::npos) << "the rewrite keeps the comments";
}

TEST(PositionWriter, PositionsAtAResolutionAreWrittenAtTheReferenceScale)
{
    WriterFixture f;
    ASSERT_TRUE(f.built) << f.builder->GetLastError();
    // At 50% the view is 200 wide against 400 at full size, so positions are doubled on the way
    // out: 10 becomes 20 and 20 becomes 40. The move follows the switch, so its numbers are in the
    // smaller scale.
    f.builder->SetResolution("50%");
    SmartComponent* component = f.builder->FindComponent("Absolute");
    component->setTopLeftPosition(10, 20);
    ASSERT_TRUE(f.builder->SaveComponentBoundsInFile(component, f.path));
    EXPECT_EQ(WriterFixture::Attribute(f.path, "Absolute", "x"), "20");
    EXPECT_EQ(WriterFixture::Attribute(f.path, "Absolute", "y"), "40");
}

TEST(PositionWriter, AnIncludedComponentIsWrittenIntoItsOwnFileAndAnUnknownOneNowhere)
{
    WriterFixture f;
    ASSERT_TRUE(f.built) << f.builder->GetLastError();
    const std::string sub = (f.files.Path() / "sub.xml").string();
    SmartComponent* included = f.builder->FindComponent("Included");
    ASSERT_NE(included, nullptr);
    included->setTopLeftPosition(7, 9);
    const std::string mainBefore = WriterFixture::Text(f.path);
    // The path given is the main file; the search reaches the included file by itself.
    ASSERT_TRUE(f.builder->SaveComponentBoundsInFile(included, f.path));
    EXPECT_EQ(WriterFixture::Attribute(sub, "Included", "x"), "7");
    EXPECT_EQ(WriterFixture::Attribute(sub, "Included", "y"), "9");
    EXPECT_EQ(WriterFixture::Text(f.path), mainBefore) << "the including file is left alone";

    // Never part of the tree or of either file. The call answers false instead of throwing, and
    // both files must stay byte for byte the same.
    SmartComponent stranger("Stranger");
    const std::string subBefore = WriterFixture::Text(sub);
    EXPECT_FALSE(f.builder->SaveComponentBoundsInFile(&stranger, f.path));
    EXPECT_EQ(WriterFixture::Text(f.path), mainBefore);
    EXPECT_EQ(WriterFixture::Text(sub), subBefore);
}

TEST(PositionWriter, FilesWithoutTheirSectionsAreRefused)
{
    WriterFixture f;
    ASSERT_TRUE(f.built) << f.builder->GetLastError();
    SmartComponent* component = f.builder->FindComponent("Absolute");
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Each text gets one step further than the one before: no root node, then no components
    // section, then an include without its file name.
    const Case cases[] = {
        {"<other/>", "Node (rootnode) required not defined"},
        {"<rootnode><actions/></rootnode>", "Node (components) required not defined"},
        {"<rootnode><components><xmlfile_component title=\"X\"/></components></rootnode>",
         "Attribute (filename) required not defined"},
    };
    for (const Case& c : cases) {
        const std::string file = f.files.Write("bad.xml", c.text);
        try {
            // The component itself is valid, so the exception can only come from the file. If
            // nothing is thrown, the failure is recorded and the remaining cases still run.
            f.builder->SaveComponentBoundsInFile(component, file);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << c.text << ": " << error.what();
        }
    }
    EXPECT_TRUE(f.builder->CheckTutorialsAreValid()) << "no tutorials: nothing to fail";
}

} // namespace
