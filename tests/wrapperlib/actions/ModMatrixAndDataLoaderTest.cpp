#include "ParamActionsFixture.h"

using namespace ActionsTest;

namespace {

// A 2 x 2 grid over 3 engine sources and 2 engine destinations.
const std::string kMatrix = "<modmatrixmanager nb-rows=\"2\" nb-cols=\"2\" engine-src=\"3\" engine-dest=\"2\">"
                            "<first_amount param=\"Amt0\"/><first_gui_src param=\"Src0\"/>"
                            "<first_gui_dest param=\"Dst0\"/><first_gui_amount param=\"Cell0\"/></modmatrixmanager>";

class Matrix : public Fixture
{
protected:
    // A cell's amount as the grid shows it (-1..1).
    void SetCell(const std::string& cell, float shown) { controller->Change(cell, (shown + 1.0f) * 0.5f); }
};

class DataLoader : public Fixture
{
protected:
    std::string Algorithm(const std::string& name, const std::string& content)
    {
        ZephTest::WriteFile(folder.Path() / name, content);
        return folder / name;
    }
    std::vector<std::uint8_t> Block()
    {
        const ParamValue& value = controller->Param("Connections").GetValue();
        return {value.GetDataBytes(), value.GetDataBytes() + value.GetByteCount()};
    }
};

} // namespace

TEST_F(Matrix, EngineAmountsFollowTheGrid)
{
    Read(kMatrix);
    controller->Change("Src0", 2.0f / 3.0f); // item 2: engine source 1
    controller->Change("Src1", 2.0f / 3.0f);
    controller->Change("Dst0", 0.5f); // item 1: engine destination 0
    SetCell("Cell0", 0.3f); // row 0, column 0
    SetCell("Cell2", 0.4f); // row 1, column 0
    EXPECT_FLOAT_EQ(controller->Float("Amt1"), 0.85f) << "the sum of the pair's cells";

    controller->Change("Src0", 1.0f); // the last engine source
    controller->Change("Src1", 1.0f);
    SetCell("Cell0", 0.8f);
    SetCell("Cell2", 0.7f);
    EXPECT_FLOAT_EQ(controller->Float("Amt2"), 1.0f) << "the sum is clamped";

    controller->calls.clear();
    SetCell("Cell1", 0.2f); // column 1 selects none
    EXPECT_TRUE(controller->CallsOf("set").empty());
}

// An amount set on the engine's side (a knob's ring) shows in the grid: in the cell of its pair
// when one shows it (the first cell takes what the others leave), else in the first free row and
// column, which take its source and destination; a neutral amount takes no row. A grid that is
// full leaves the routing alone.
TEST_F(Matrix, AnAmountSetOnTheEngineShowsInTheGrid)
{
    Read(kMatrix);
    controller->Change("Amt4", 0.75f); // engine source 1, destination 1
    EXPECT_FLOAT_EQ(controller->Float("Src0"), 2.0f / 3.0f) << "the first free row takes the source";
    EXPECT_FLOAT_EQ(controller->Float("Dst0"), 1.0f) << "the first free column the destination";
    EXPECT_NEAR(controller->Float("Cell0"), 0.75f, 1e-6f) << "the cell shows +0.5";
    EXPECT_FLOAT_EQ(controller->Float("Amt4"), 0.75f) << "the engine keeps what was set";

    controller->Change("Amt4", 0.25f); // moved again: the same cell follows
    EXPECT_NEAR(controller->Float("Cell0"), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(controller->Float("Src1"), 0.0f) << "no second row for the same source";

    controller->Change("Amt0", 0.5f); // neutral: nothing to show
    EXPECT_FLOAT_EQ(controller->Float("Src1"), 0.0f);
    EXPECT_FLOAT_EQ(controller->Float("Dst1"), 0.0f);

    controller->Change("Amt3", 0.9f); // engine source 0, destination 1: the second row
    EXPECT_FLOAT_EQ(controller->Float("Src1"), 1.0f / 3.0f);
    EXPECT_NEAR(controller->Float("Cell2"), 0.9f, 1e-6f);
    EXPECT_NEAR(controller->Float("Cell0"), 0.25f, 1e-6f) << "the first row keeps its own amount";

    controller->Change("Amt5", 0.6f); // a third source: no free row left
    EXPECT_FLOAT_EQ(controller->Float("Amt5"), 0.6f) << "the routing stays on the engine";
    EXPECT_FLOAT_EQ(controller->Float("Src0"), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(controller->Float("Src1"), 1.0f / 3.0f);
}

// A routing that finds no row or column to show it is told in the editor's message line, named
// as the grid's lists name its source and destination (here lists without texts): a ring routing
// as it is set, a routing a row's new source pushes out when no other row takes it. What a load
// or a retold amount brings is not told, nor what the grid can show.
TEST_F(Matrix, ARoutingTheFullGridCannotShowIsTold)
{
    Read(kMatrix);
    controller->Change("Amt4", 0.75f); // source 1 > destination 1: row 0, column 0
    controller->Change("Amt3", 0.9f);  // source 0 > destination 1: row 1
    EXPECT_TRUE(controller->CallsOf("notice").empty()) << "both have a cell";

    controller->Change("Amt5", 0.6f); // source 2 > destination 1: every row is taken
    auto notices = controller->CallsOf("notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Grid full: Source 3 > Destination 2 plays but has no cell");

    controller->calls.clear();
    controller->Change("Amt2", 0.7f, 8); // source 2 > destination 0, retold unmarked
    controller->presetLoading = true;
    controller->Change("Amt5", 0.2f);
    controller->presetLoading = false;
    EXPECT_TRUE(controller->CallsOf("notice").empty()) << "a load's or a retold routing is not told";

    controller->Change("Src1", 1.0f); // row 1 to source 2: source 0's routing has nowhere to go
    EXPECT_NEAR(controller->Float("Cell2"), 0.2f, 1e-6f) << "the row shows its new source's routing";
    EXPECT_FLOAT_EQ(controller->Float("Amt3"), 0.9f) << "the pushed-out routing still plays";
    notices = controller->CallsOf("notice");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Grid full: Source 1 > Destination 2 plays but has no cell");
}

// A row that takes another source shows that source's amounts and keeps the routings of the one
// it showed: they stay on the engine, and show again in a row that becomes free (never in the
// row just let go); a row set to None ends the routings it showed. A column's destination
// likewise; two columns of one destination hold the pair's amount once.
TEST_F(Matrix, ChangingARowsSourceKeepsItsRoutings)
{
    Read(kMatrix);
    controller->Change("Amt4", 0.75f); // source 1 > destination 1: row 0, column 0
    controller->Change("Amt0", 0.3f);  // source 0 > destination 0: row 1, column 1
    ASSERT_FLOAT_EQ(controller->Float("Src1"), 1.0f / 3.0f);
    ASSERT_FLOAT_EQ(controller->Float("Dst1"), 0.5f);
    ASSERT_NEAR(controller->Float("Cell3"), 0.3f, 1e-6f);

    controller->Change("Src1", 1.0f); // row 1 to engine source 2
    EXPECT_FLOAT_EQ(controller->Float("Amt0"), 0.3f) << "source 0's routing is kept";
    EXPECT_NEAR(controller->Float("Cell3"), 0.5f, 1e-6f) << "row 1 shows source 2's (neutral) amount";
    EXPECT_FLOAT_EQ(controller->Float("Amt2"), 0.5f) << "and gives it none";

    controller->Change("Src0", 0.0f); // row 0 to none: the routings it showed end
    EXPECT_FLOAT_EQ(controller->Float("Amt4"), 0.5f) << "a row let go of ends what it showed";
    EXPECT_NEAR(controller->Float("Cell0"), 0.5f, 1e-6f) << "the row let go shows nothing";
    EXPECT_FLOAT_EQ(controller->Float("Src0"), 0.0f) << "and takes no hidden routing";
    EXPECT_FLOAT_EQ(controller->Float("Amt0"), 0.3f) << "a routing it did not show stays";

    controller->Change("Src1", 0.0f); // row 1 to none: row 0 is free for the hidden routing
    EXPECT_FLOAT_EQ(controller->Float("Src0"), 1.0f / 3.0f);
    EXPECT_NEAR(controller->Float("Cell1"), 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(controller->Float("Src1"), 0.0f);
    EXPECT_FLOAT_EQ(controller->Float("Amt0"), 0.3f) << "row 1 showed none of it";

    controller->Change("Dst1", 1.0f); // column 1 to destination 1, which column 0 shows already
    EXPECT_FLOAT_EQ(controller->Float("Amt0"), 0.3f) << "destination 0's routing is kept";
    EXPECT_NEAR(controller->Float("Cell1"), 0.5f, 1e-6f) << "source 0 gives destination 1 nothing";
    controller->Change("Dst1", 0.5f); // back to destination 0: the kept routing shows again
    EXPECT_NEAR(controller->Float("Cell1"), 0.3f, 1e-6f);

    SetCell("Cell1", 0.0f); // an amount set to zero removes a routing
    EXPECT_FLOAT_EQ(controller->Float("Amt0"), 0.5f);
}

TEST_F(Matrix, DocumentsThatCannotWork)
{
    struct Case
    {
        std::string from, to, message;
    };
    const Case cases[] = {
        {" nb-rows=\"2\"", "", "[ModMatrixManager] attribute nb-rows missing"},
        {" engine-dest=\"2\"", "", "[ModMatrixManager] attribute engine-dest missing"},
        {" nb-cols=\"2\"", " nb-cols=\"-1\"", "[ModMatrixManager] attribute nb-cols must be between 1 and 4096: -1"},
        {" nb-rows=\"2\"", " nb-rows=\"x\"", "[ModMatrixManager] attribute nb-rows must be between 1 and 4096: x"},
        {"<first_gui_dest param=\"Dst0\"/>", "", "[ModMatrixManager] node first_gui_dest missing"},
        {"<first_amount param=\"Amt0\"/>", "<first_amount/>", "[ModMatrixManager] node first_amount without param"},
        {"param=\"Cell0\"", "param=\"Cel0\"", "ParamInterface 4294967295 not found"},
    };
    for (const Case& c : cases) {
        actions.clear();
        std::string content = kMatrix;
        content.replace(content.find(c.from), c.from.size(), c.to);
        const std::string failure = Failure(content);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.message << ": " << failure;
    }
}

TEST_F(DataLoader, TheSelectedFileBecomesTheConnectionBlock)
{
    const std::string a = Algorithm("a.xml", "<rootnode><dest id=\"0\"><src id=\"1\"/><src id=\"2\"/></dest>"
                                             "<dest id=\"1\"><src id=\"3\"/></dest></rootnode>");
    const std::string b = Algorithm("b.xml", "<rootnode><dest id=\"7\"><src id=\"6\"/><src id=\"7\"/></dest>"
                                             "<dest id=\"8\"><src id=\"1\"/></dest><dest id=\"2\"><src id=\"0\"/></dest></rootnode>");
    const std::string c = Algorithm("c.xml", "<rootnode><dest id=\"0\"><src id=\"x\"/></dest></rootnode>");
    const std::string d = Algorithm("d.xml", "<other/>");
    Read("<xml_data_loader src=\"Algo\" dest=\"Connections\"><child path=\"" + a + "\"/><child path=\"" + b
         + "\"/><child path=\"" + c + "\"/><child path=\"" + d + "\"/></xml_data_loader>");

    controller->Change("Algo", 0.1f);
    EXPECT_EQ(Block(), (std::vector<std::uint8_t>{0x03, 0x01, 0, 0, 0, 0}));

    controller->Change("Algo", 0.3f); // trunc(4 x 0.3) = 1
    EXPECT_EQ(Block(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0x80})) << "only the connection inside 48 bits";
    EXPECT_EQ(log.Count("[XML] Connection outside the data block skipped"), 3u) << log.All();

    controller->calls.clear();
    controller->Change("Algo", 0.3f);
    EXPECT_TRUE(controller->CallsOf("set").empty()) << "the same value reads nothing";

    controller->Change("Algo", 0.5f);
    EXPECT_EQ(log.Count("[XML] Error on parse XML data file " + c + " : invalid stoi argument"), 1u) << log.All();
    EXPECT_EQ(Block(), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0x80})) << "a failed load sends nothing";

    controller->Change("Algo", 1.0f);
    EXPECT_EQ(log.Count(" Error on opening XML file : algorithm = " + d), 1u) << log.All();
}

TEST_F(DataLoader, DocumentsThatCannotWork)
{
    const std::string a = Algorithm("a.xml", "<rootnode/>");
    EXPECT_NE(Failure("<xml_data_loader src=\"Algo\" dest=\"Connections\"><child path=\"" + a + "\"/></xml_data_loader>")
                  .find("[XMLDataLoader] Number of child:  1 != Numbers of param values: 4"),
              std::string::npos);
    EXPECT_NE(Failure("<xml_data_loader src=\"Level\" dest=\"Connections\"/>").find("[XMLDataLoader] SrcParam must be discrete: Level"),
              std::string::npos);
    EXPECT_NE(Failure("<xml_data_loader src=\"Algo\" dest=\"Connections\"><file/></xml_data_loader>")
                  .find("[XMLDataLoader] Unknown node file"),
              std::string::npos);
    EXPECT_NE(Failure("<xml_data_loader src=\"Algo\" dest=\"Connections\"><child/></xml_data_loader>")
                  .find("Attribute (path) required not defined"),
              std::string::npos);
}
