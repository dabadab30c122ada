// The browsable velocity editor over a curve folder: the menu it offers, a stored curve loaded
// into the velocity curve editor (and so into its parameters), "Save As" and deletions, and a
// damaged file that leaves the curve as it was.

#include "jucekestovalib/src/widgets/editors/BrowsableVelocityEditor.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveMenu.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace ActionTest;
using Kestova::JuceKestovaLib::BrowsableVelocityEditor;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::VelocityCurveEditor;
using Kestova::JuceKestovaLib::VelocityCurveFiles;
using Kestova::JuceKestovaLib::VelocityCurveMenu;
using Kestova::JuceKestovaLib::VelocityCurvePopupItem;

// The parameter numbers run without a gap: 0 to 127 for the keys, 128 for the point count, then
// one X and one Y for each of the four points, 129 to 136.
constexpr std::uint32_t kBrowsableCount = 128;
constexpr int kBrowsablePairs = 4;

// A curve folder on disk, a parameter model and the browsable widget with its child editor and
// list button, wired up by hand instead of by the builder. Each test makes its own, so files and
// parameters start fresh.
struct Browser
{
    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"midi", "description"};
    Model model;
    BuilderContext context;
    std::unique_ptr<BrowsableVelocityEditor> widget;
    VelocityCurveEditor* editor = nullptr;

    Browser()
    {
        for (std::uint32_t n = 0; n < 128; ++n)
            model.Add(n, {"Key" + std::to_string(n)});
        // The count has five steps, 0 to 4 points, and is stored as points divided by four: 2 / 4
        // = 0.5 starts the editor with two points.
        model.Add(kBrowsableCount, {"Count", kBrowsablePairs + 1, 2.0f / kBrowsablePairs});
        for (int p = 0; p < kBrowsablePairs; ++p) {
            // X and Y alternate, so point 1 has X at 131 and Y at 132. Point 0 starts at (0, 0)
            // and the others at (1, 1), which makes the two-point starting curve a straight line.
            model.Add(129 + 2 * p, {"X" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
            model.Add(130 + 2 * p, {"Y" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
        }
        model.Bind(context);
        std::string xml = "<velocitycurveeditor>";
        // The parameter references are written in the order of their numbers: keys, count, then X
        // and Y of each point.
        for (int n = 0; n < 128; ++n)
            xml += "<multiple_params param=\"Key" + std::to_string(n) + "\"/>";
        xml += "<multiple_params param=\"Count\"/>";
        for (int p = 0; p < kBrowsablePairs; ++p)
            xml += "<multiple_params param=\"X" + std::to_string(p) + "\"/><multiple_params param=\"Y" + std::to_string(p) + "\"/>";
        xml += "</velocitycurveeditor>";
        Xml doc(xml);
        Xml top("<browsablevelocityeditor/>");
        widget = BrowsableVelocityEditor::Create(top.Root(), "Curves", context);
        widget->SetCurveFolder(folder.Path().string() + "/");
        auto curve = VelocityCurveEditor::Create(doc.Root(), "Curves Editor", context);
        curve->setBounds(0, 0, 254, 127);
        curve->UpdateAfterChildrenLoading();
        // The pointer is kept before `curve` is moved into the widget, which owns the editor from
        // then on.
        editor = curve.get();
        widget->addAndMakeVisible(curve.get());
        widget->AddSmartChild(std::move(curve));
        auto button = std::make_unique<Button>("Curves List Button", false);
        widget->addAndMakeVisible(button.get());
        widget->AddSmartChild(std::move(button));
        // The widget is finished last, when both children are already under it, because it has to
        // find its editor among them by name.
        widget->UpdateAfterChildrenLoading();
    }
    // Writes a file below the curve folder and creates its subfolder on the way. The first part of
    // the path, Factory or User, decides which kind of curve it becomes in the next scan.
    void Put(const std::string& relative, const std::string& text)
    {
        fs::create_directories((folder.Path() / relative).parent_path());
        ZephTest::WriteFile(folder.Path() / relative, text);
    }
};

// The middle point lies on the 127-step grid: 64 / 127 = 0.503937 and 32 / 127 = 0.251969, so it
// can be compared exactly after loading.
const char* kKnee = R"(<rootnode><velocity-curve-point x="0.000000" y="0.000000"/>)"
                    R"(<velocity-curve-point x="0.503937" y="0.251969"/><velocity-curve-point x="1.000000" y="1.000000"/></rootnode>)";

TEST(BrowsableVelocityEditor, ChoosingAStoredCurveLoadsItIntoTheEditorAndItsParameters)
{
    Browser b;
    ASSERT_NE(b.widget->GetEditor(), nullptr) << "the child editor is found by its name";
    b.Put("Factory/Knee.vel", kKnee);
    b.Put("Factory/Flat.vel", R"(<rootnode><velocity-curve-point x="0" y="0.5"/><velocity-curve-point x="1" y="0.5"/></rootnode>)");
    b.Put("User/Mine.vel", kKnee);
    // The files were written after the widget was built, so the list is read from the folder here,
    // before the menu is made from it.
    b.widget->ScanCurves();
    ASSERT_EQ(b.widget->GetCurves().size(), 3u);
    const std::unique_ptr<VelocityCurveMenu> menu = b.widget->BuildMenu();
    juce::PopupMenu::MenuItemIterator items(menu->mMenu);
    std::vector<std::string> texts;
    while (items.next())
        texts.push_back(items.getItem().text.toStdString());
    ASSERT_EQ(texts.size(), 6u) << "header, three curves, separator, Save As";
    EXPECT_EQ(texts.front(), BrowsableVelocityEditor::kMenuTitle);
    EXPECT_EQ(texts.back(), "Save As");
    ASSERT_EQ(menu->mItems.size(), 3u);
    EXPECT_TRUE(menu->mItems[2]->IsUserCurve()) << "the user curve comes last";
    EXPECT_FALSE(menu->mItems[0]->IsUserCurve());

    // A menu choice is the curve's index plus one, because JUCE menus return 0 when nothing was
    // chosen. The index is looked up by name, so the test does not depend on the order of the
    // factory curves.
    int knee = 0;
    for (std::size_t i = 0; i < b.widget->GetCurves().size(); ++i)
        if (b.widget->GetCurves()[i].name == "Knee")
            knee = static_cast<int>(i) + 1;
    ASSERT_GT(knee, 0);
    b.widget->Choose(knee);
    EXPECT_EQ(b.widget->GetCurrentName(), "Knee");
    ASSERT_EQ(b.editor->GetPointCount(), 3);
    EXPECT_FALSE(b.editor->IsModified());
    // Three loaded points of four possible give 3 / 4 = 0.75. The two checks after it read X and Y
    // of point 1, the knee.
    EXPECT_NEAR(b.model[kBrowsableCount].value, 3.0f / kBrowsablePairs, 1e-6f) << "the loaded curve reached the parameters";
    EXPECT_NEAR(b.model[131].value, 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(b.model[132].value, 32.0f / 127.0f, 1e-6f);
}

TEST(BrowsableVelocityEditor, SaveAndDeleteAUserCurve)
{
    Browser b;
    b.Put("Factory/Flat.vel", R"(<rootnode><velocity-curve-point x="0" y="0.5"/><velocity-curve-point x="1" y="0.5"/></rootnode>)");
    std::string error;
    // 33 characters are one more than the limit, and the refusal comes back as text in `error`.
    EXPECT_FALSE(b.widget->SaveCurve(std::string(33, 'n'), error));
    EXPECT_EQ(error, "The name's length cannot exceed 32 characters");
    ASSERT_TRUE(b.widget->SaveCurve("Straight", error)) << error;
    b.widget->ScanCurves();
    ASSERT_EQ(b.widget->GetCurves().size(), 2u);
    EXPECT_TRUE(b.widget->GetCurves()[1].user);

    // A press on the user row's delete mark, released there: the file goes, the menu shows again
    // without the row; dismissing it then chooses nothing.
    std::vector<std::vector<std::string>> shown;
    // The runner stands in for showing the menu and returns the chosen number. The first call
    // presses the delete mark of row 1 and returns 2, that row's number; the second returns 0, as
    // a dismissed menu does. Reopening the menu after a deletion is what leads to the second call.
    VelocityCurveMenu::SetRunner([&](VelocityCurveMenu& menu, juce::Component*) {
        std::vector<std::string> rows;
        for (const auto& item : menu.mItems)
            rows.push_back(item->getName().toStdString());
        shown.push_back(rows);
        if (shown.size() > 1)
            return 0;
        VelocityCurvePopupItem& row = *menu.mItems[1];
        row.setBounds(0, 0, 200, 52);
        row.mouseDown(ZephGuiTest::MouseEventOn(row, {195.0f, 20.0f}, {195.0f, 20.0f}));
        return 2;
    });
    // The click handler is called directly with the list button as the component clicked, which
    // takes the same way as a user opening the list.
    b.widget->onSmartComponentClicked(b.widget->GetChild("Curves List Button", false),
                                      ZephGuiTest::MouseEventOn(*b.widget, {1.0f, 1.0f}, {1.0f, 1.0f}));
    // The runner is shared by all menus and captures `shown` by reference, so it has to be cleared
    // before the test ends.
    VelocityCurveMenu::SetRunner({});
    ASSERT_EQ(shown.size(), 2u) << "the menu opens again after the deletion";
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Flat", "Straight"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Flat"}));
    EXPECT_EQ(b.widget->GetCurves().size(), 1u);
    EXPECT_FALSE(fs::exists(b.folder.Path() / "User" / "Straight.vel"));

    // A factory row takes no deletion, and a press left of a user row's mark is a plain choice.
    b.widget->ScanCurves();
    ASSERT_TRUE(b.widget->SaveCurve("Again", error)) << error;
    b.widget->ScanCurves();
    // The user folder lost "Straight" above and gained "Again", so the rows are Flat at index 0
    // and Again at index 1.
    std::unique_ptr<VelocityCurveMenu> menu = b.widget->BuildMenu();
    for (auto& row : menu->mItems)
        row->setBounds(0, 0, 200, 52);
    menu->mItems[0]->mouseDown(ZephGuiTest::MouseEventOn(*menu->mItems[0], {195.0f, 20.0f}, {195.0f, 20.0f}));
    EXPECT_FALSE(menu->mDeleteRequested) << "factory curves show no delete mark";
    menu->mItems[1]->mouseDown(ZephGuiTest::MouseEventOn(*menu->mItems[1], {180.0f, 20.0f}, {180.0f, 20.0f}));
    EXPECT_FALSE(menu->mDeleteRequested) << "x 180 of 200 lies left of the mark's press zone";
    // A deletion asked for without a press on a delete mark before it: both rows and the factory
    // file have to stay.
    menu->DeleteItem(1);
    EXPECT_EQ(menu->mItems.size(), 2u);
    EXPECT_TRUE(fs::exists(b.folder.Path() / "Factory" / "Flat.vel"));
}

TEST(BrowsableVelocityEditor, ADamagedOrOversizedCurveLeavesTheEditorAsItWas)
{
    Browser b;
    b.Put("Factory/Broken.vel", "<rootnode><velocity-curve-point x=");
    // The loop runs from 0 to 4 inclusive and writes five points, at x 0, 0.25, 0.5, 0.75 and 1,
    // one more than the four X and Y pairs can hold.
    std::string many = "<rootnode>";
    for (int i = 0; i <= kBrowsablePairs; ++i)
        many += "<velocity-curve-point x=\"" + std::to_string(i / double(kBrowsablePairs)) + "\" y=\"0.5\"/>";
    b.Put("Factory/Many.vel", many + "</rootnode>");
    b.widget->ScanCurves();
    // The loop walks a copy of the list, so it stays valid whatever LoadProfile does to the
    // widget's own one.
    for (const auto& entry : std::vector<VelocityCurveFiles::Entry>(b.widget->GetCurves())) {
        b.widget->LoadProfile(entry.name, entry.user, 0);
        // Two is the starting count from the model. A load that applied some points before it
        // failed would show here, and the index and name would show a curve marked as current too
        // early.
        EXPECT_EQ(b.editor->GetPointCount(), 2) << entry.name;
        EXPECT_EQ(b.widget->GetCurrentIndex(), -1) << entry.name;
        EXPECT_EQ(b.widget->GetCurrentName(), "") << entry.name;
    }
    EXPECT_GE(b.log.Count("[XML] Error on parse midi config file"), 2u) << b.log.All();
}

} // namespace

namespace {

// The menu itself on the test display: its window shows with one row per curve at the rows' height.
TEST(BrowsableVelocityEditor, TheMenuShowsItsRowsInAWindow)
{
    Browser b;
    b.Put("Factory/Flat.vel", R"(<rootnode><velocity-curve-point x="0" y="0.5"/><velocity-curve-point x="1" y="0.5"/></rootnode>)");
    b.Put("User/Mine.vel", kKnee);
    b.widget->setSize(624, 248);
    b.widget->UpdateAfterChildrenLoading();
    b.widget->ScanCurves();
    std::unique_ptr<VelocityCurveMenu> menu = b.widget->BuildMenu();
    // The menu opens as a desktop window of its own, so a higher number of desktop components
    // tells that it has appeared.
    const int before = juce::Desktop::getInstance().getNumComponents();
    menu->mMenu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({100, 100, 10, 10}));
    ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return juce::Desktop::getInstance().getNumComponents() > before; }, 10))
        << "no menu window";
    // The rows have no size until the menu lays them out, so the height is awaited before it is
    // compared with 52.
    ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return menu->mItems[1]->getHeight() > 0; }, 10));
    EXPECT_EQ(menu->mItems[1]->getHeight(), 52);
    EXPECT_GT(menu->mItems[1]->getWidth(), 20);
    // The menu window is dismissed and given time to close while `menu` still owns the rows it
    // shows.
    juce::PopupMenu::dismissAllActiveMenus();
    ZephGuiTest::PumpUntil([&] { return juce::Desktop::getInstance().getNumComponents() == before; }, 10);
}

} // namespace
