// The file drop target on the test display, sent files through the X drag-and-drop protocol as a
// file manager sends them (the test host's drag source: enter, positions, drop, the file list as
// "text/uri-list"): while the drag is over it the target reads its drag text, three files dropped
// give "FileDropped" and "FileDroppedCoords" for each in order, then "FileDroppedVoid" and
// "MultipleFilesDropped" once; a drag with a file of another type gives nothing.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/widgets/FileDropTarget.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace file_drop_screen_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace fs = std::filesystem;
namespace XWindow = Zeph::HostTool::XWindow;

TEST(FileDropTargetScreen, ThreeFilesDroppedThroughTheXProtocolGiveTheSignalsInOrder)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::FillParameters(table);
    root.setSize(300, 200);
    BuilderTest::TestBuilder builder{table, &root};
    const std::string xml = R"(<rootnode><components x="0" y="0" w="300" h="200" bg-color="FF000000">
  <filedroptarget title="Drop" x="20" y="30" w="200" h="100" bg-color="FF202020" text="Presets" accept-multiple="1"
    wildcard="*.zephpreset;*.kplst" drag-text="Drop to import" fg-color-drag="4030C0B0"/>
</components></rootnode>)";
    ASSERT_TRUE(builder.BuildUI(files.Write("drop.xml", xml), "zeph", false)) << builder.GetLastError();
    auto* target = dynamic_cast<FileDropTarget*>(builder.FindComponent("Drop"));
    ASSERT_NE(target, nullptr);
    std::vector<std::string> heard;
    SignalSlotEntry entry;
    ASSERT_TRUE(target->GetSignal("FileDropped", entry));
    boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect([&](const std::string& p) {
        heard.push_back("FileDropped " + fs::path(p).filename().string());
    });
    ASSERT_TRUE(target->GetSignal("FileDroppedCoords", entry));
    boost::any_cast<Signal<void(const std::string&, int, int)>*>(entry.mHolder)
        ->connect([&](const std::string& p, int x, int y) {
            heard.push_back("FileDroppedCoords " + fs::path(p).filename().string() + " " + std::to_string(x) + "," +
                            std::to_string(y));
        });
    ASSERT_TRUE(target->GetSignal("FileDroppedVoid", entry));
    boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([&] { heard.push_back("FileDroppedVoid"); });
    std::string joined;
    ASSERT_TRUE(target->GetSignal("MultipleFilesDropped", entry));
    boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect([&](const std::string& all) {
        heard.push_back("MultipleFilesDropped");
        joined = all;
    });

    ZephTest::ScratchFolder scratch;
    // A space, a "+" and a non-ASCII letter in the names: the file list escapes them.
    const fs::path folder = scratch.Path() / "My Downloads";
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (const char* name : {"a bank.zephpreset", "b+c.zephpreset", "\xc3\xa9t\xc3\xa9.kplst"}) {
        std::ofstream(folder / name) << "x";
        paths.push_back((folder / name).string());
    }
    std::ofstream(folder / "notes.txt") << "x";

    const unsigned long window = WidgetScreen::Show(root);
    ASSERT_NE(window, 0u) << "the screen has no window";
    const auto pump = [] { WidgetScreen::RunMessageLoop(10); };
    std::string hoverText;
    XWindow::DropReport report;
    ASSERT_TRUE(XWindow::Drop(window, 120, 80, paths, pump, [&] {
                                  WidgetScreen::RunMessageLoop(50);
                                  hoverText = target->GetText();
                              }, report));
    WidgetScreen::RunMessageLoop(100);
    EXPECT_NE(report.target, 0u) << "no window there takes drops";
    EXPECT_TRUE(report.finished);
    EXPECT_EQ(hoverText, "Drop to import") << "the drag over the target shows its drag text";
    EXPECT_EQ(target->GetText(), "Presets") << "and the drop restores it";
    // The second position is a pixel to the right: (121, 80) in the window, the target at (20, 30).
    const std::vector<std::string> expected = {
        "FileDropped a bank.zephpreset",  "FileDroppedCoords a bank.zephpreset 101,50",
        "FileDropped b+c.zephpreset",     "FileDroppedCoords b+c.zephpreset 101,50",
        "FileDropped \xc3\xa9t\xc3\xa9.kplst", "FileDroppedCoords \xc3\xa9t\xc3\xa9.kplst 101,50",
        "FileDroppedVoid",                "MultipleFilesDropped"};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(joined, paths[0] + ";" + paths[1] + ";" + paths[2]);

    // One file of another type refuses the whole drag: nothing is heard.
    heard.clear();
    hoverText.clear();
    ASSERT_TRUE(XWindow::Drop(window, 120, 80, {paths[0], (folder / "notes.txt").string()}, pump,
                              [&] {
                                  WidgetScreen::RunMessageLoop(50);
                                  hoverText = target->GetText();
                              }, report));
    WidgetScreen::RunMessageLoop(100);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(hoverText, "Presets") << "a refused drag shows no drag text";
    WidgetScreen::Hide(root);
}

} // namespace file_drop_screen_test
