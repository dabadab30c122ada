// The mapping configuration file: the families its element tree gives, the reader errors each
// from one small file (nothing of a refused file is kept), and what the default-target readers
// make of conditions, loops, steps and the per-instrument lists.
#include "MacroTestSupport.h"

#include "basictools/xml/XmlTools.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace MacrosTest {
namespace {

using Families = Fixture;

// Renders the families in list order as name/index/destSlot joined by commas, so one string
// comparison checks the count, the order and these three fields at once. Two families could read
// "Osc_Tune/0/-1,Macro1_Mapped/0/-2". An empty list gives an empty string. Pages are left out, so
// a test that cares about targets has to look at them itself.
std::string Names(const std::vector<MappingFamily>& families)
{
    std::string text;
    for (const MappingFamily& f : families)
        text += (text.empty() ? "" : ",") + f.name + "/" + std::to_string(f.index) + "/" + std::to_string(f.destSlot);
    return text;
}

// Each case wraps its content in a rootnode, loads it through Init and compares the whole family
// list, so a surplus family fails as surely as a missing one.
TEST_F(Families, TheElementTreeGivesTheFamiliesOfItsBlocksAndTheBuiltInMacros)
{
    struct Case
    {
        const char* what;
        const char* content;
        const char* families; // name/index/destSlot, the four built-in macro families last
    };
    // The file's own families come first and these four follow, even for an empty root. A case's
    // expected text therefore ends in a comma, or is empty, so that appending this string gives
    // the complete list.
    const std::string builtIn = "Macro1_Mapped/0/-2,Macro2_Mapped/1/-2,Macro3_Mapped/2/-2,Macro4_Mapped/3/-2";
    // A block repeated more than once adds its 1-based number to the name, and the index is the
    // 0-based count of the innermost block alone: A2_B1_Cut has index 0 again, not 3. A block with
    // nbblock 1 adds its bare name. In the dest_slot column "current" reads as -1, and "any" reads
    // as -1 for a plain dest page but -2 for a family with instrument pages.
    const Case cases[] = {
        {"an empty root", "", ""},
        {"blocks of 1 and 2", R"(<block name="Part" nbblock="1"><block name="Osc" nbblock="2">
             <param name="Cutoff" dest_slot="any"><dest name="Cutoff"/></param></block></block>)",
         "Part_Osc1_Cutoff/0/-1,Part_Osc2_Cutoff/1/-1,"},
        {"the innermost index", R"(<block name="A" nbblock="2"><block name="B" nbblock="3">
             <param name="Cut" dest_slot="current"><dest name="Cutoff"/></param></block></block>)",
         "A1_B1_Cut/0/-1,A1_B2_Cut/1/-1,A1_B3_Cut/2/-1,A2_B1_Cut/0/-1,A2_B2_Cut/1/-1,A2_B3_Cut/2/-1,"},
        {"nbblock 1 has no number", R"(<block name="Osc" nbblock="1"><param name="Tune" dest_slot="current"><dest name="Res"/></param></block>)",
         "Osc_Tune/0/-1,"},
        {"nbblock 0 gives nothing", R"(<block name="Osc" nbblock="0"><param name="Tune" dest_slot="current"><dest name="Res"/></param></block>)",
         ""},
        {"an instrument family keeps its dest_slot", R"(<param name="Inst" dest_slot="any"><instrument name="Zeph V"><dest name="Res"/></instrument></param>)",
         "Inst/-1/-2,"},
        {"slot pages", R"(<param name="S" dest_slot="1"><slot id="0"><dest name="Res"/></slot><slot id="2"><dest name="Cutoff"/></slot></param>)",
         "S/-1/1,"},
        {"an unknown element with a name", R"(<comment name="x"/>)", ""},
    };
    for (const Case& c : cases) {
        // A manager reads its file only on the first Init, so without a new one each later case
        // would still see the families of the first.
        FreshManager();
        WriteMappingFile(std::string("<rootnode>") + c.content + "</rootnode>");
        ASSERT_TRUE(InitFrom(folder.Path().string())) << c.what << "\n" << log.All();
        EXPECT_EQ(Names(manager->GetMappingFamilies()), c.families + builtIn)
            << c.what;
    }
}

TEST_F(Families, SlotPagesAreSizedByTheHighestIdAndInstrumentFamiliesHave62)
{
    // Slot id 1 is left out and id 2 is given twice, so one family shows both how a gap is filled
    // and how a duplicate is resolved.
    WriteMappingFile(R"(<rootnode>
      <param name="S" dest_slot="current"><slot id="0"><dest name="Res"/></slot><slot id="2"><dest name="Cutoff"/></slot>
        <slot id="2"><dest name="Wave"/></slot></param>
      <param name="I" dest_slot="current"><instrument name="Zeph V"><dest name="Res"/></instrument></param></rootnode>)");
    ASSERT_TRUE(InitFrom(folder.Path().string())) << log.All();
    const auto& families = manager->GetMappingFamilies();
    // The built-in macro families follow the two from the file, hence a lower bound. It has to be
    // an ASSERT because the lines below index the vector.
    ASSERT_GE(families.size(), 2u);
    // The page count is the highest id plus one: ids 0 and 2 give three pages, and page 1, which
    // has no element, stays empty but can still be indexed.
    ASSERT_EQ(families[0].pages.size(), 3u);
    EXPECT_TRUE(families[0].pages[1].empty());
    // Two elements of the same id: the later one replaces the page.
    ASSERT_EQ(families[0].pages[2].size(), 1u);
    EXPECT_EQ(families[0].pages[2][0].name, "Wave");
    // An instrument family has all 62 pages even though the file names a single instrument. Its
    // one target is found on page 51.
    EXPECT_EQ(families[1].pages.size(), 62u);
    EXPECT_EQ(families[1].pages[51].size(), 1u);
}

TEST_F(Families, NoFileGivesNoFamilyAndOneInfoLine)
{
    // The scratch folder holds just the instrument descriptions at this point. A missing file
    // counts as success, but unlike an empty rootnode or a refused file it does not bring in the
    // built-in macro families either.
    ASSERT_TRUE(InitFrom(folder.Path().string()));
    EXPECT_TRUE(manager->GetMappingFamilies().empty());
    const auto info = log.Messages("parameters", "info");
    // SetUp clears the log after loading the descriptions, so whatever is counted here was written
    // by Init.
    ASSERT_EQ(info.size(), 1u) << log.All() << Names(manager->GetMappingFamilies());
    EXPECT_NE(info[0].find(" No param mapping file : " + folder.Path().string()), std::string::npos) << info[0];
    EXPECT_NE(info[0].find("/mapping.pref.xml"), std::string::npos) << info[0];
    // A second Init does nothing: no second line.
    WriteMappingFile("<rootnode/>");
    // The file now exists and is valid, and a first Init would take the four built-in families
    // from it. The list staying empty shows that the second call returns true without reading
    // anything.
    EXPECT_TRUE(manager->Init(nullptr, 51));
    EXPECT_EQ(log.Messages("parameters", "info").size(), 1u);
    EXPECT_TRUE(manager->GetMappingFamilies().empty());
}

// Each reader error from one small file: LoadConfig throws its text, the manager keeps nothing of
// the file, and Init logs it and goes on with the built-in macro families.
TEST_F(Families, EveryReaderErrorRefusesTheWholeFile)
{
    struct Case
    {
        const char* what;
        const char* file;
        const char* error;
    };
    // The error column is a fragment looked for inside the exception text, not the whole message.
    // Limits are tried just past their edge where possible: 65 blocks against 64, slot id 3
    // against 2, and a loop from 0 to 256, which counts both ends and so runs 257 values against
    // 256. A negative nbblock is refused by the same upper bound, since std::stoul wraps -1 to a
    // huge unsigned number.
    const Case cases[] = {
        {"malformed XML", "<rootnode><param name=\"x\"></rootnode", "Failed to parse file"},
        {"no rootnode", "<other/>", "Error on opening mapping XML file"},
        {"an element without name", "<rootnode><block nbblock=\"1\"/></rootnode>", "Attribute (name) required not defined"},
        {"a block without nbblock", "<rootnode><block name=\"b\"/></rootnode>", "Attribute (nbblock) required not defined"},
        {"nbblock not a number", "<rootnode><block name=\"b\" nbblock=\"two\"/></rootnode>", "invalid stoul argument"},
        {"nbblock above 64", "<rootnode><block name=\"b\" nbblock=\"65\"/></rootnode>", "nbblock 65 of node block is above 64"},
        {"nbblock negative", "<rootnode><block name=\"b\" nbblock=\"-1\"/></rootnode>", "is above 64"},
        {"a param without page", "<rootnode><param name=\"p\" dest_slot=\"current\"/></rootnode>",
         "Load mapped parameter failed on file"},
        {"a param with two pages", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"/><slot id=\"0\"/></param></rootnode>",
         "Load mapped parameter failed on file"},
        {"no dest_slot", "<rootnode><param name=\"p\"><dest name=\"Res\"/></param></rootnode>", "Attribute (dest_slot) required"},
        {"a dest_slot word", "<rootnode><param name=\"p\" dest_slot=\"left\"><dest name=\"Res\"/></param></rootnode>",
         "invalid stoi argument"},
        {"a dest_slot beyond 2", "<rootnode><param name=\"p\" dest_slot=\"7\"><dest name=\"Res\"/></param></rootnode>",
         "dest_slot 7 is not a slot"},
        {"default_mapping not 0 or 1", "<rootnode><param name=\"p\" dest_slot=\"any\" default_mapping=\"yes\"><dest name=\"Res\"/></param></rootnode>",
         "Invalid argument for attribute"},
        {"a dest without name", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest/></param></rootnode>",
         "Attribute (name) required not defined"},
        {"selectable 2", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\" selectable=\"2\"/></param></rootnode>",
         "Invalid argument for attribute"},
        {"a slot id above 2", "<rootnode><param name=\"p\" dest_slot=\"current\"><slot id=\"3\"><dest name=\"Res\"/></slot></param></rootnode>",
         "id 3 of node slot is above 2"},
        {"a huge slot id", "<rootnode><param name=\"p\" dest_slot=\"current\"><slot id=\"4000000000\"><dest name=\"Res\"/></slot></param></rootnode>",
         "is above 2"},
        {"a for without to", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><for from=\"1\"/></dest></param></rootnode>",
         "For Node bad formed (from and to are mandatory)"},
        {"a for over 257 values", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><for from=\"0\" to=\"256\"/></dest></param></rootnode>",
         "runs more than 256 values"},
        {"a for with a word", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><for from=\"a\" to=\"3\"/></dest></param></rootnode>",
         "invalid stoi argument"},
        {"a bad idx2", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><for from=\"1\" to=\"2\" idx2=\"IDX*\"/></dest></param></rootnode>",
         "IDX*"},
        {"32 steps", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\" STEPS/></param></rootnode>",
         "Does not support more than 31 steps"},
        {"discrete after continuous", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"/><dest name=\"Wave\" env_step1=\"0\"/></param></rootnode>",
         "Cannot define a discrete parameter after a continuous parameter"},
        {"a condition value not a number", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\" if=\"Wave\" param=\"Cutoff\" value=\"half\"/></param></rootnode>",
         "invalid stof argument"},
        {"a condition value NaN", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\" if=\"Wave\" param=\"Cutoff\" value=\"nan\"/></param></rootnode>",
         "is not a finite number: nan"},
        {"a layout without param", "<rootnode><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><layout name=\"K\"/></dest></param></rootnode>",
         "Attribute (param) required not defined"},
        {"a bad instrument name", "<rootnode><param name=\"p\" dest_slot=\"current\"><instrument name=\"Nowhere\"><dest name=\"Res\"/></instrument></param></rootnode>",
         "Load mapped parameter failed on file"},
        {"a default macro without dest", "<rootnode><defaultmappingmacro name=\"d\"><macro name=\"m\"/></defaultmappingmacro></rootnode>",
         "Load mapped parameter failed on file"},
    };
    // Thirty-two step attributes, one more than a target may have. Each begins with a space so the
    // run can be dropped straight into a tag.
    std::string steps;
    for (int i = 1; i <= 32; ++i)
        steps += " env_step" + std::to_string(i) + "=\"0.5\"";
    for (const Case& c : cases) {
        // The checks below expect no families before Init and the built-in ones after it, so a
        // manager that has already been through Init cannot be reused for the next case.
        FreshManager();
        std::string file = c.file;
        // STEPS is a marker in the table that stands for the generated attributes. The search is
        // case-sensitive, so the lower-case env_step attributes of other cases are not touched.
        if (const auto at = file.find("STEPS"); at != std::string::npos)
            file.replace(at, 5, steps);
        WriteMappingFile(file);
        std::string error;
        // LoadConfig is called directly because Init turns the exception into a log line and a
        // return value. If nothing is thrown, the error text stays empty and the search below
        // fails the case.
        try {
            manager->LoadConfig(folder.Path().string());
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
        EXPECT_TRUE(manager->GetMappingFamilies().empty()) << c.what;
        EXPECT_TRUE(manager->GetDefaultMacros(51).empty()) << c.what;

        // Through Init: one error line, the built-in macro families, the plug-in goes on.
        log.Clear();
        // This uses the same manager whose LoadConfig has just thrown, so it also shows that a
        // failed load does not count as the one Init. The return value is false, yet the built-in
        // families are there.
        EXPECT_FALSE(InitFrom(folder.Path().string())) << c.what;
        EXPECT_EQ(Names(manager->GetMappingFamilies()), "Macro1_Mapped/0/-2,Macro2_Mapped/1/-2,Macro3_Mapped/2/-2,Macro4_Mapped/3/-2")
            << c.what;
        // The refusal may appear in any of the logged error lines, so all of them are searched.
        bool refused = false;
        for (const std::string& line : log.Messages("parameters", "error"))
            refused = refused || line.find("The mapping file was refused") != std::string::npos;
        EXPECT_TRUE(refused) << c.what << "\n" << log.All();
    }
}

// A file made to exhaust the reader: each fails within a second of computing and allocates
// nothing large (the child process is killed otherwise, and an allocation of the sizes these
// files ask for would fail the child).
TEST_F(Families, HostileFilesFailQuickly)
{
    // Six levels of 64 ask for 64^6, or 68,719,476,736, repetitions. The innermost element is one
    // that yields no family, so a limit that counted only finished families would never be
    // reached; the repetitions themselves have to be bounded.
    std::string nested;
    for (int depth = 0; depth < 6; ++depth)
        nested += "<block name=\"b\" nbblock=\"64\">";
    nested += "<comment name=\"c\"/>";
    for (int depth = 0; depth < 6; ++depth)
        nested += "</block>";
    // With nbblock 1 at every level the body would run just once, so the nesting depth is the only
    // thing here that can be refused.
    std::string deep;
    for (int depth = 0; depth < 40; ++depth)
        deep += "<block name=\"d\" nbblock=\"1\">";
    for (int depth = 0; depth < 40; ++depth)
        deep += "</block>";
    std::string forty;
    for (int i = 1; i <= 40; ++i)
        forty += " env_step" + std::to_string(i) + "=\"1\"";
    // The loop case spans 4,000,000,001 values. The difference between its ends does not fit a
    // 32-bit signed int, so a count computed in that type would overflow before it could be
    // compared with the limit.
    const std::pair<const char*, std::string> cases[] = {
        {"a huge nbblock", "<block name=\"b\" nbblock=\"4000000000\"><param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"/></param></block>"},
        {"64^6 repetitions", nested},
        {"40 nested blocks", deep},
        {"a for over two billion values",
         "<param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"><for from=\"-2000000000\" to=\"2000000000\"><condition if=\"1\" param=\"Res\"/></for></dest></param>"},
        {"40 steps", "<param name=\"p\" dest_slot=\"current\"><dest name=\"Res\"" + forty + "/></param>"},
        {"a slot page far away", "<param name=\"p\" dest_slot=\"current\"><slot id=\"99999999\"><dest name=\"Res\"/></slot></param>"},
    };
    for (const auto& [what, content] : cases) {
        WriteMappingFile("<rootnode>" + content + "</rootnode>");
        // fork copies stdio buffers along with the rest of memory, so text still waiting in them
        // could be printed by both processes.
        std::fflush(nullptr);
        // Each case loads into the child's copy of the manager. The parent's manager stays
        // untouched, which is why this loop needs no FreshManager.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The limits must be set after the fork: in the parent they would apply to the whole
            // test program and could kill it during a later test.
            BoundChildProcess();
            bool threw = false;
            try {
                manager->LoadConfig(folder.Path().string());
            } catch (const std::exception&) {
                threw = true;
            }
            // The result travels in the exit status, because a failed expectation in the child
            // would not reach the parent's test result. Zero needs both an exception and an empty
            // family list. _exit leaves at once, so the child does not carry on with the remaining
            // cases or run the parent's exit handlers.
            _exit(threw && manager->GetMappingFamilies().empty() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // WEXITSTATUS has a meaning only after WIFEXITED, so the order of the tests matters. A
        // child stopped by the processor or clock limit ends by a signal and is reported as
        // killed; one that loads the file, or keeps families, exits with 1.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << what << (WIFSIGNALED(status) ? ": killed (hang or crash)" : ": loaded or kept families");
    }
}

// ---- The default-target readers, element by element ----------------------------------------

class Readers : public ::testing::Test
{
protected:
    // Parses `xml` (its root element is read).
    const Kestova::XmlNode* Parse(const std::string& xml)
    {
        // The text is copied into a member so that it lives as long as the document parsed from
        // it. The returned node belongs to the document, so it must not be used after the next
        // Parse, which clears it.
        text = xml;
        document.clear();
        Kestova::xml_tools::ParseText(document, text, false, "test");
        return document.first_node();
    }

    // Declared before the document, so it is destroyed after it.
    std::string text;
    Kestova::XmlDocument document;
    ZephTest::LogCapture log{"parameters"};
};

// In the expected columns -1 stands for a test that is absent. The main clause keeps a single
// test, whereas the and_ clause keeps all of its own.
TEST_F(Readers, ConditionsKeepTheirFirstTestAndTheirClauses)
{
    struct Case
    {
        const char* what;
        const char* xml;
        bool accepted;
        float value, greaterThan, andValue, andLessThan;
        const char* and2If;
        const char* elseDisplay;
    };
    // In the first case greater_than is written first, yet value wins and greaterThan stays at -1,
    // so the order of attributes does not decide. A condition without a test is accepted only with
    // if="1", and a missing param is refused even then. An and2_ clause counts only when and_if is
    // present.
    const Case cases[] = {
        {"value before greater_than", R"(<c if="A" param="P" greater_than="0.2" value="0.5"/>)", true, 0.5f, -1.0f, -1.0f, -1.0f, "", ""},
        {"greater_than alone", R"(<c if="A" param="P" greater_than="0.2"/>)", true, -1.0f, 0.2f, -1.0f, -1.0f, "", ""},
        {"no test", R"(<c if="A" param="P"/>)", false, -1.0f, -1.0f, -1.0f, -1.0f, "", ""},
        {"no test but always", R"(<c if="1" param="P"/>)", true, -1.0f, -1.0f, -1.0f, -1.0f, "", ""},
        {"no param", R"(<c if="1"/>)", false, -1.0f, -1.0f, -1.0f, -1.0f, "", ""},
        {"and_ keeps every test", R"(<c if="A" param="P" value="1" and_if="B" and_value="0.25" and_less_than="0.75"/>)", true,
         1.0f, -1.0f, 0.25f, 0.75f, "", ""},
        {"and2_ without and_ is ignored", R"(<c if="A" param="P" value="1" and2_if="C" and2_value="1"/>)", true, 1.0f, -1.0f,
         -1.0f, -1.0f, "", ""},
        {"and2_ after and_", R"(<c if="A" param="P" value="1" and_if="B" and2_if="C" and2_value="1"/>)", true, 1.0f, -1.0f,
         -1.0f, -1.0f, "C", ""},
        {"the display name serves the else target", R"(<c if="1" param="P" display_name="Shown" else_param="Q"/>)", true, -1.0f,
         -1.0f, -1.0f, -1.0f, "", "Shown"},
    };
    for (const Case& c : cases) {
        // A new condition for each case, since the -1 and empty expectations rely on fields the
        // reader leaves at their defaults.
        TargetCondition condition;
        const bool accepted = ParamMappingInstrumentData::ReadTargetCondition(Parse(c.xml), condition, -1, -1);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // The other columns of a refused case are fillers; the content of a refused condition is
        // not checked.
        if (!accepted)
            continue;
        EXPECT_EQ(condition.value, c.value) << c.what;
        EXPECT_EQ(condition.greaterThan, c.greaterThan) << c.what;
        EXPECT_EQ(condition.andValue, c.andValue) << c.what;
        EXPECT_EQ(condition.andLessThan, c.andLessThan) << c.what;
        EXPECT_EQ(condition.and2IfParam, c.and2If) << c.what;
        EXPECT_EQ(condition.elseDisplayName, c.elseDisplay) << c.what;
    }
}

TEST_F(Readers, LoopsSubstituteIdxAndIdx2)
{
    struct Case
    {
        const char* what;
        const char* forAttributes;
        std::vector<std::string> ifs;
    };
    // The condition reads P_IDX2. With idx2 given, IDX2 is replaced as a whole, so 1 to 3 gives 2,
    // 4, 6. Without it, just the IDX part is replaced and the 2 remains as text, so index 1 gives
    // P_12. A range that runs backwards yields no conditions and no error.
    const Case cases[] = {
        {"idx2 doubles IDX", R"(from="1" to="3" idx2="IDX*2")", {"P_2", "P_4", "P_6"}},
        {"without idx2 IDX2 reads IDX then 2", R"(from="1" to="3")", {"P_12", "P_22", "P_32"}},
        {"to below from", R"(from="3" to="1")", {}},
    };
    for (const Case& c : cases) {
        DefaultTargetPage page;
        ParamMappingInstrumentData record;
        ParamMappingInstrumentData::LoadDefaultParams(
            Parse(std::string("<p><dest name=\"T\"><for ") + c.forAttributes
                  + R"(><condition if="P_IDX2" param="Q_IDX" value="1"/></for></dest></p>)"),
            page, record);
        // The target itself must be there even when its loop runs zero times.
        ASSERT_EQ(page.size(), 1u) << c.what;
        std::vector<std::string> ifs;
        for (const TargetCondition& condition : page[0].conditions)
            ifs.push_back(condition.ifParam);
        EXPECT_EQ(ifs, c.ifs) << c.what;
    }
}

TEST_F(Readers, StepsOrderAndDisplayData)
{
    // Builds a run of numbered step attributes with alternating values 1 and 0, each led by a
    // space so it can follow the name attribute.
    const auto steps = [](int count, int from = 1) {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += " env_step" + std::to_string(i) + "=\"" + std::to_string(i % 2) + "\"";
        return text;
    };
    struct Case
    {
        const char* what;
        std::string content;
        bool throws;
    };
    // In the third case neither element exceeds 31 alone, but the condition takes over the 20
    // steps of its dest and adds 12, making 32. Both runs number from env_step1, so the own steps
    // are added to the inherited ones instead of replacing them. Stepped targets must come before
    // plain ones, and a plain target with an empty name does not trigger that rule.
    const Case cases[] = {
        {"31 steps", "<dest name=\"A\"" + steps(31) + "/>", false},
        {"32 steps", "<dest name=\"A\"" + steps(32) + "/>", true},
        {"20 inherited and 12 own steps", "<dest name=\"A\"" + steps(20) + "><condition if=\"1\" param=\"B\"" + steps(12) + "/></dest>", true},
        {"stepped, stepped, plain", "<dest name=\"A\" env_step1=\"0\"/><dest name=\"B\" env_step1=\"1\"/><dest name=\"C\"/>", false},
        {"plain, stepped", "<dest name=\"C\"/><dest name=\"A\" env_step1=\"0\"/>", true},
        {"an empty plain name does not count", "<dest name=\"\"/><dest name=\"A\" env_step1=\"0\"/>", false},
    };
    for (const Case& c : cases) {
        DefaultTargetPage page;
        ParamMappingInstrumentData record;
        bool threw = false;
        try {
            ParamMappingInstrumentData::LoadDefaultParams(Parse("<p>" + c.content + "</p>"), page, record);
        } catch (const Kestova::CException&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.what;
    }

    // A fresh page and record, so the lists checked below hold entries from this one text only.
    DefaultTargetPage page;
    ParamMappingInstrumentData record;
    ASSERT_TRUE(ParamMappingInstrumentData::LoadDefaultParams(Parse(R"(<p>
        <dest name="A" display_name="Alpha"><condition if="1" param="B" display_name="Beta" else_param="C"/></dest>
        <display param="X" display_name="Ex" cond_param="" cond_discrete_value="0"/>
        <display param="Y" display_name="Why" cond_discrete_value="0"/>
        <for from="1" to="2"><display param="Z_IDX" display_name="Zed" cond_param="W_IDX" cond_discrete_value="3"/>
          <bipolar name="Pan_IDX"/></for>
        <bipolar name="Balance"/><bipolar/>
        <link name="S" linked_param="D" linked_value="0.5"/><link name="S"/>
        <names name="N" display_param_name="NP"/><names name="N"/></p>)"),
                                                              page, record));
    std::vector<std::string> overrides;
    for (const DisplayNameOverride& o : record.displayOverrides)
        overrides.push_back(o.paramName + ":" + o.displayName + ":" + o.condParam + ":" + std::to_string(o.condItemIndex));
    // The display elements come first in document order with the loop expanded, then the names
    // from conditions, then the dest's own. C gets "Beta" because an else target shares its
    // condition's display name. X keeps item 0 with an empty cond_param, while Y, which has no
    // cond_param attribute at all, is dropped. Entries that come from targets carry -1 as item
    // index.
    EXPECT_EQ(overrides, (std::vector<std::string>{"X:Ex::0", "Z_1:Zed:W_1:3", "Z_2:Zed:W_2:3", "B:Beta::-1", "C:Beta::-1",
                                                   "A:Alpha::-1"}));
    // Direct bipolar elements come before those from loops, although the loop stands earlier in
    // the text. The one without a name is dropped.
    EXPECT_EQ(record.bipolarParams, (std::vector<std::string>{"Balance", "Pan_1", "Pan_2"}));
    // The second link has no linked_param and leaves no rule. In the one that stays, value1 is the
    // linked_value of 0.5, and value2, which this text does not set, is 1.
    ASSERT_EQ(record.followUpRules.size(), 1u);
    EXPECT_EQ(record.followUpRules[0].value1, 0.5f);
    EXPECT_EQ(record.followUpRules[0].value2, 1.0f);
    // A names element without display_param_name is dropped in the same way, so one of the two
    // remains.
    ASSERT_EQ(record.nameParamLinks.size(), 1u);
    EXPECT_EQ(record.nameParamLinks[0].nameParamName, "NP");
}

} // namespace
} // namespace MacrosTest
