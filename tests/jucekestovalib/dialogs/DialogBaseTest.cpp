// The dialog base's own rules: a dialog whose parent is not a smart component fails, a value asked
// for an input the dialog does not have is logged, the panel over the parent is darkened or
// cleared only when "darkening-parent" says so, and the dialog's window shows its own background
// (the one of a modal dialog, or the colour table's "window-bg") behind the dialog.

#include "jucekestovalib/src/dialogs/KestovaDialog.h"
#include "basictools/Exception.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

bool DispatchUntilDone(const std::function<bool()>& done)
{
    for (int waited = 0; waited < 10000 && !done(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
}

struct DialogScreen
{
    explicit DialogScreen(const std::string& attributes)
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="400" h="300"><dialog title="D" x="0" y="0" )"
                                R"(w="300" h="150" window-title="Rename" modal="0" )"
                                + attributes + R"(/></components></rootnode>)";
        built = builder.BuildUI(files.Write("dialog.xml", xml), "zeph", false);
        dialog = dynamic_cast<KestovaDialog*>(builder.FindComponent("D"));
    }
    SmartComponent* Panel()
    {
        for (juce::Component* child : root.getChildren())
            if (child->getName() == "D_TransparentPanel")
                return dynamic_cast<SmartComponent*>(child);
        return nullptr;
    }
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    KestovaDialog* dialog = nullptr;
};

TEST(DialogBase, AParentThatIsNoSmartComponentFails)
{
    juce::Component plain;
    KestovaDialog dialog("Lonely", 200, 100, nullptr, false);
    plain.addAndMakeVisible(dialog);
    try {
        dialog.UpdateAfterChildrenLoading();
        ADD_FAILURE() << "accepted";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("The parent component of toplevel Lonely should be a smartcomponent"),
                  std::string::npos)
            << error.what();
    }
    plain.removeChildComponent(&dialog);
}

TEST(DialogBase, AValueOfAnInputTheDialogLacksIsLogged)
{
    ZephGuiTest::LogCapture log;
    KestovaDialog dialog("Rename", 300, 150, nullptr, false);
    dialog.AddTextField("name", "Name", "first");
    EXPECT_EQ(dialog.GetAttributeValue("colour"), "");
    EXPECT_TRUE(log.Contains("Attribute colour not found for dialog Rename")) << ::testing::PrintToString(log.Messages());
}

TEST(DialogBase, ThePanelOverTheParentFollowsDarkeningParentAndTheWindowShowsItsBackground)
{
    struct Case
    {
        const char* attributes;
        std::optional<juce::Colour> panel; // none: a smart component's own background
    };
    const juce::Colour ownBackground = SmartComponent("Plain").GetBackgroundColour();
    const Case cases[] = {
        {"", std::nullopt},
        {R"(darkening-parent="1")", juce::Colour(0x7F000000u)},
        {R"(darkening-parent="0")", juce::Colour(0x00FFFFFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.attributes != 0 ? c.attributes : "no darkening-parent");
        DialogScreen screen(c.attributes);
        ASSERT_TRUE(screen.built) << screen.builder.GetLastError();
        ASSERT_NE(screen.dialog, nullptr);
        SmartComponent* panel = screen.Panel();
        ASSERT_NE(panel, nullptr);
        screen.dialog->Show("");
        ASSERT_NE(screen.dialog->GetWindow(), nullptr);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->GetBackgroundColour(), c.panel.value_or(ownBackground));

        // Behind the description and the buttons the dialog lets its window's colour through.
        juce::DialogWindow& window = *screen.dialog->GetWindow();
        const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
        const juce::Point<int> inside =
            window.getLocalPoint(screen.dialog, juce::Point<int>(screen.dialog->getWidth() / 2, screen.dialog->getHeight() - 45));
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, {{"dialog face", inside.x, inside.y, window.getBackgroundColour()}},
                                             "dialog-face"));
        screen.dialog->Hide("");
        EXPECT_TRUE(DispatchUntilDone([&] { return screen.dialog->GetWindow() == nullptr; }));
    }
}

// The dialog sits centred in the component it was declared in, a dialog made in code centred in
// the monitor area; shown, it is its window's content where the window puts it, below the title
// bar, also when its description changes while it shows (an error shown under a text field).
TEST(DialogBase, TheDialogIsCentredInItsParentAndShownWholeInItsWindow)
{
    DialogScreen screen("");
    ASSERT_TRUE(screen.built) << screen.builder.GetLastError();
    ASSERT_NE(screen.dialog, nullptr);
    KestovaDialog& dialog = *screen.dialog;
    dialog.SetDescription("Rename the preset");
    dialog.AddButton("Ok", [](KestovaDialog*) { return true; });
    EXPECT_EQ(dialog.getPosition(), juce::Point<int>(400 / 2 - 300 / 2, 300 / 2 - 150 / 2)) << "in its 400 x 300 parent";

    KestovaDialog lonely("Lonely", 200, 100, nullptr, false);
    lonely.SetDescription("No parent");
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(lonely.getPosition(), juce::Point<int>(juce::roundToInt(display->userArea.getWidth() * 0.5) - 100,
                                                     juce::roundToInt(display->userArea.getHeight() * 0.5) - 50));

    dialog.Show("");
    ASSERT_NE(dialog.GetWindow(), nullptr);
    juce::DialogWindow& window = *dialog.GetWindow();
    const juce::BorderSize<int> border = window.getContentComponentBorder();
    const juce::Point<int> inWindow(border.getLeft(), border.getTop());
    EXPECT_EQ(dialog.getPosition(), inWindow) << "below the title bar";
    dialog.SetDescription("The name is taken", 30);
    EXPECT_EQ(dialog.getPosition(), inWindow) << "a new description leaves it in place";
    const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
    // The Ok button lies inside the window, where the window shows its content.
    const juce::Component* ok = dialog.getChildComponent(dialog.getNumChildComponents() - 1);
    ASSERT_NE(ok, nullptr);
    const juce::Rectangle<int> okInWindow = window.getLocalArea(&dialog, ok->getBounds());
    EXPECT_TRUE(window.getLocalBounds().contains(okInWindow)) << okInWindow.toString();
    if (::testing::Test::HasFailure())
        ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "dialog-in-window.png");
    dialog.Hide("");
    EXPECT_TRUE(DispatchUntilDone([&] { return dialog.GetWindow() == nullptr; }));
    dialog.SetDescription("Rename the preset");
    EXPECT_EQ(dialog.getPosition(), juce::Point<int>(50, 75)) << "closed, its next layout centres it in its parent again";
}

} // namespace
