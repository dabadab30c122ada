/*
 * Tests how an actions file becomes a list of actions: which element gives which entry, in what
 * order, and what remains when reading fails. Each test writes its XML through the fixture, reads
 * it, then inspects the entries' dynamic types, their number, the exception text and the log.
 * Includes get the most attention: missing files, nesting, loops and repeated use of one file.
 */
#include "ParamActionsFixture.h"

#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/ParamReseter.h"
#include "wrapperlib/src/actions/XMLDataLoader.h"

using namespace ActionsTest;

namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class Reader : public Fixture
{
};

// The product's action in these tests: it only counts the notifications it gets.
class ProductAction : public IParamAction
{
public:
    void ParamChangedNotification(std::uint32_t, const ParamValue&, std::int32_t) override {}
};

} // namespace

TEST_F(Reader, DispatchesElementsInDocumentOrder)
{
    // Claims a single element name, and only in slot 0; for anything else it returns null.
    product = [](const XmlNode* element, std::int32_t slot, auto&, const ParamNameResolver&) -> std::unique_ptr<IParamAction> {
        return std::string(element->name()) == "modmatrixinitializer" && slot == 0 ? std::make_unique<ProductAction>()
                                                                                    : nullptr;
    };
    Read("<param_linked><param name=\"A\"/><param name=\"B\"/></param_linked>"
         "<modmatrixinitializer/>"
         "<param_linked orvane=\"1\"><nonsense/></param_linked>"
         "<for src=\"I\" from=\"0\" to=\"1\"><param_linked><param name=\"P0\"/><param name=\"P1\"/></param_linked></for>");
    // One link, one product action, one null entry, and two links from the loop, whose bounds 0
    // and 1 are both included: 1 + 1 + 1 + 2 = 5.
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_NE(dynamic_cast<ParamLinked*>(actions[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ProductAction*>(actions[1].get()), nullptr);
    // Code that walks the list must therefore expect null entries.
    EXPECT_EQ(actions[2], nullptr) << "an element that asks for no action keeps its entry";
    EXPECT_NE(dynamic_cast<ParamLinked*>(actions[4].get()), nullptr);
}

TEST_F(Reader, FailuresAndWhatTheyLeave)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string message;
        // The number of entries made before the failing element. In the second case two links
        // precede the misspelt name and one follows it; the read stops at the failure, so 2
        // remain.
        std::size_t actionsLeft;
    };
    const Case cases[] = {
        {"unknown element", "<param_linked><param name=\"A\"/></param_linked><foo/>", "Unknown action: foo", 1},
        {"names compare exactly", "<param_linked><param name=\"A\"/></param_linked><param_linked><param name=\"B\"/>"
         "</param_linked><paramreseter src=\"Mode\"/><param_linked><param name=\"C\"/></param_linked>",
         "Unknown action: paramreseter", 2},
        {"misspelt source", "<param_reseter src=\"Wav\"/>", "ParamInterface 4294967295 not found", 0},
        {"include without filename", "<xmlfile_actions/>", "Attribute (filename) required not defined", 0},
        {"arrays refused", "<array><replace var=\"X\" values=\"1,2\"/></array>",
         "<array> and <replace> nodes are not supported in this context. Use <for> instead.", 0},
    };
    for (const Case& c : cases) {
        // Both carry over between cases: old entries would raise the size checked below, and old
        // messages would break the count of exactly one.
        actions.clear();
        log.Clear();
        const std::string failure = Failure(c.content);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
        EXPECT_EQ(actions.size(), c.actionsLeft) << c.name;
        EXPECT_EQ(log.Count("[XML] Error on parse file " + (folder / "instrument_actions.xml") + " : "), 1u)
            << c.name << "\n" << log.All();
    }

    // A file that parses but lacks the expected top node is an error as well: it is logged and
    // thrown, not treated as empty.
    ZephTest::WriteFile(folder.Path() / "norootnode.xml", "<other/>");
    EXPECT_THROW(reader().CreateAndAddAllParamActions(0, folder / "norootnode.xml", actions), Kestova::CException);
    EXPECT_EQ(log.Count("Node (rootnode) required not defined "), 1u) << log.All();
}

TEST_F(Reader, IncludesAndTheirRefusals)
{
    ZephTest::WriteFile(folder.Path() / "more_actions.xml",
                        "<rootnode><param_linked><param name=\"P2\"/><param name=\"P3\"/></param_linked></rootnode>");
    Read("<param_linked><param name=\"A\"/><param name=\"B\"/></param_linked>"
         "<xmlfile_actions filename=\"" + (folder / "missing.xml") + "\"/>"
         "<xmlfile_actions filename=\"" + (folder / "more_actions.xml") + "\"/>"
         "<param_linked><param name=\"P0\"/><param name=\"P1\"/></param_linked>");
    // Three links remain, A/B, P2/P3 and P0/P1: reading goes on after the missing file, and an
    // include adds no entry of its own.
    EXPECT_EQ(actions.size(), 3u) << "a missing include is logged and skipped";
    EXPECT_EQ(log.Count("[XML] Could not get file: " + (folder / "missing.xml")), 1u) << log.All();

    actions.clear();
    // The loop here runs through two files, a to b and back to a, so comparing a file only with
    // the one it names directly would not find it.
    ZephTest::WriteFile(folder.Path() / "a_actions.xml",
                        "<rootnode><xmlfile_actions filename=\"" + (folder / "b_actions.xml") + "\"/></rootnode>");
    ZephTest::WriteFile(folder.Path() / "b_actions.xml",
                        "<rootnode><xmlfile_actions filename=\"" + (folder / "a_actions.xml") + "\"/></rootnode>");
    const std::string failure = Failure("<xmlfile_actions filename=\"" + (folder / "a_actions.xml") + "\"/>");
    EXPECT_NE(failure.find("includes itself."), std::string::npos) << failure;
}

// The framework's own elements and an include, in the order the file gives them.
TEST_F(Reader, ResetIncludedLinksAndDataLoaderInFileOrder)
{
    ZephTest::WriteFile(folder.Path() / "algo.xml", "<rootnode><dest id=\"0\"><src id=\"1\"/></dest></rootnode>");
    std::string algorithms; // one file per item of "Algo"
    // "Algo" has four items and the loader needs exactly one child for each, so the same file is
    // listed four times.
    for (int i = 0; i < 4; ++i)
        algorithms += "<child path=\"" + (folder / "algo.xml") + "\"/>";
    ZephTest::WriteFile(folder.Path() / "links_actions.xml",
                        "<rootnode><param_linked><param name=\"A\"/><param name=\"B\"/></param_linked>"
                        "<param_linked><param name=\"P0\"/><param name=\"P1\"/></param_linked></rootnode>");
    Read("<param_reseter src=\"Mode\"><child name=\"A\"/><child name=\"B\"/><child name=\"C\"/></param_reseter>"
         "<xmlfile_actions filename=\"" + (folder / "links_actions.xml") + "\"/>"
         "<xml_data_loader src=\"Algo\" dest=\"Connections\">" + algorithms + "</xml_data_loader>");
    // The reseter, the two included links and the loader. The links sit between the other two
    // because an include is expanded at the place where it stands.
    ASSERT_EQ(actions.size(), 4u) << log.All();
    EXPECT_NE(dynamic_cast<ParamReseter*>(actions[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ParamLinked*>(actions[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<ParamLinked*>(actions[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<XMLDataLoader*>(actions[3].get()), nullptr);
    // The included links work: they are the same slot's actions.
    controller->Change("P0", 0.3f);
    EXPECT_FLOAT_EQ(controller->Float("P1"), 0.3f);
}

// Includes nest, but neither a loop nor a chain deeper than the cap is followed: both end the
// read with a clear error instead of exhausting the stack.
TEST_F(Reader, IncludeChainsAreCappedAndLoopsRefused)
{
    // Writes `length` files named stem0.xml, stem1.xml and so on, each including the next, with a
    // single link in the last. It returns the element that includes the first, so the link is
    // created only if the whole chain is followed.
    const auto chain = [&](const std::string& stem, int length) {
        for (int i = 0; i < length; ++i) {
            const std::string next = i + 1 < length
                ? "<xmlfile_actions filename=\"" + (folder / (stem + std::to_string(i + 1) + ".xml")) + "\"/>"
                : "<param_linked><param name=\"P2\"/><param name=\"P3\"/></param_linked>";
            ZephTest::WriteFile(folder.Path() / (stem + std::to_string(i) + ".xml"), "<rootnode>" + next + "</rootnode>");
        }
        return "<xmlfile_actions filename=\"" + (folder / (stem + "0.xml")) + "\"/>";
    };
    Read(chain("short", 10));
    EXPECT_EQ(actions.size(), 1u) << "ten nested includes reach the last file";

    actions.clear();
    // Ten files pass and forty do not, so the cap lies between. The only link is in deep39.xml,
    // which is never reached, hence the empty list below.
    const std::string deep = Failure(chain("deep", 40));
    EXPECT_NE(deep.find("includes nested too deep"), std::string::npos) << deep;
    EXPECT_TRUE(actions.empty());

    actions.clear();
    ZephTest::WriteFile(folder.Path() / "self_actions.xml",
                        "<rootnode><param_linked><param name=\"A\"/><param name=\"B\"/></param_linked>"
                        "<xmlfile_actions filename=\"" + (folder / "self_actions.xml") + "\"/></rootnode>");
    // The file's link comes before its include of itself, so one action already exists when the
    // loop is refused.
    const std::string self = Failure("<xmlfile_actions filename=\"" + (folder / "self_actions.xml") + "\"/>");
    EXPECT_NE(self.find("includes itself."), std::string::npos) << self;
    EXPECT_EQ(actions.size(), 1u) << "the actions read before the loop stay";

    // The same file twice side by side is no loop.
    actions.clear();
    // Reuses short9.xml, the last file of the ten-file chain above, which holds one link. Two
    // reads give two entries, so the loop check must look at the files being read at that moment,
    // not at all files read so far.
    Read("<xmlfile_actions filename=\"" + (folder / "short9.xml") + "\"/>"
         "<xmlfile_actions filename=\"" + (folder / "short9.xml") + "\"/>");
    EXPECT_EQ(actions.size(), 2u);
}

TEST_F(Reader, SlotsAndPaths)
{
    // A slot number out of range is logged and the call returns without throwing; the file named
    // here is never written.
    reader().CreateAndAddAllParamActions(3, folder / "whatever.xml", actions);
    EXPECT_EQ(log.Count("Bad slot id 3"), 1u) << log.All();
    // An empty path adds nothing and does not throw either.
    reader().CreateAndAddAllParamActions(0, "", actions);
    EXPECT_TRUE(actions.empty());
    Read("");
    EXPECT_TRUE(actions.empty()) << "a file without elements creates nothing";
    EXPECT_EQ(ParamActionsReader::FindActionsFile("no_such_instrument"), "");
    // The log is not cleared during this test, so the count of one covers all the calls above.
    EXPECT_EQ(log.Count("There's no parameter actions XML."), 1u) << log.All();
}
