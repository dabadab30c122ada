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

bool DispatchUntil(const std::function<bool()>& done)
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
        EXPECT_TRUE(DispatchUntil([&] { return screen.dialog->GetWindow() == nullptr; }));
    }
}

} // namespace
