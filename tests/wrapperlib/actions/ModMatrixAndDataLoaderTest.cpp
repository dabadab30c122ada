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
    SetCell("Cell0", 0.3f); // row 0, column 0
    SetCell("Cell2", 0.4f); // row 1, column 0
    controller->Change("Src0", 0.5f); // selection 2: engine source 1
    controller->Change("Src1", 0.5f);
    controller->Change("Dst0", 0.34f); // selection 1: engine destination 0
    EXPECT_FLOAT_EQ(controller->Float("Amt1"), 0.85f);

    controller->Change("Src1", 0.0f); // row 1 to none: row 0 alone
    EXPECT_FLOAT_EQ(controller->Float("Amt1"), 0.65f);
    controller->Change("Src0", 0.0f); // nothing routes the pair any more
    EXPECT_FLOAT_EQ(controller->Float("Amt1"), 0.5f);

    controller->Change("Src0", 1.0f); // the last engine source
    controller->Change("Src1", 1.0f);
    SetCell("Cell0", 0.8f);
    SetCell("Cell2", 0.7f);
    EXPECT_FLOAT_EQ(controller->Float("Amt2"), 1.0f) << "the sum is clamped";

    controller->calls.clear();
    SetCell("Cell1", 0.2f); // column 1 selects none
    EXPECT_TRUE(controller->CallsOf("set").empty());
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
