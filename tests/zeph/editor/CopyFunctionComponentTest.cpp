// The function tab with its copy menu ("copyfunctioncomp", made by the product's widget factory):
// a right-button press that leaves the tab on offers the three other functions; the choice emits
// "CopyTo" (n) and "CopyTo<n>", each only when the GUI XML asked for it. The menu is answered
// through the button's menu seam.

#include "zeph/src/controller/CopyFunctionComponent.h"
#include "zeph/editor/ProductBuilder.h"
#include "zeph/src/controller/ZephUIBuilder.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::Zeph::CopyFunctionComponent;

namespace {

using ZephTest::ProductBuilder;

// Tabs "F1" (index 0), "F4" (index 3) and "F8" (index 7), built by the factory.
struct Editor
{
    Editor()
    {
        root.setSize(300, 100);
        path = files.Write("gui.xml", R"(<rootnode><components x="0" y="0" w="300" h="100">
          <copyfunctioncomp title="F1" x="0" y="0" w="60" h="20" text="FUNCTION 1"/>
          <copyfunctioncomp title="F4" index="3" x="70" y="0" w="60" h="20"/>
          <copyfunctioncomp title="F8" index="7" x="140" y="0" w="60" h="20"/>
        </components></rootnode>)");
        builder = std::make_unique<ProductBuilder>(table, &root);
        built = builder->BuildUI(path, "zeph", false);
    }
    ~Editor() { CopyFunctionComponent::SetMenuRunner({}); }
    CopyFunctionComponent* Tab(const std::string& name)
    {
        return dynamic_cast<CopyFunctionComponent*>(builder->FindComponent(name));
    }
    // Records "CopyTo <n>" and "CopyTo<n>" as they come.
    void Listen(CopyFunctionComponent& tab, const std::string& signal)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(tab.GetSignal(signal, entry)) << signal;
        if (signal == "CopyTo")
            boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect(
                [this](int n) { emitted.push_back("CopyTo " + std::to_string(n)); });
        else
            boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this, signal] { emitted.push_back(signal); });
    }
    // Answers the menu with `id`, recording its items.
    void Answer(int id)
    {
        CopyFunctionComponent::SetMenuRunner([this, id](juce::PopupMenu& menu, CopyFunctionComponent&) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                items.push_back(it.getItem().text.toStdString());
            return id;
        });
    }
    void Press(CopyFunctionComponent& tab, juce::ModifierKeys mods)
    {
        tab.mouseDown(ZephGuiTest::MouseEventBuilder(tab).At(5, 5).Modifiers(mods).Build());
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::string path;
    std::unique_ptr<ProductBuilder> builder;
    bool built = false;
    std::vector<std::string> items;
    std::vector<std::string> emitted;
};

const juce::ModifierKeys kRight = juce::ModifierKeys::rightButtonModifier;
const juce::ModifierKeys kLeft = juce::ModifierKeys::leftButtonModifier;

TEST(CopyFunctionTab, TheMenuOffersTheOtherThreeFunctions)
{
    Editor editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    struct Case
    {
        const char* tab;
        std::int32_t index;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"F1", 0, {"Copy to Function 2", "Copy to Function 3", "Copy to Function 4"}},
        {"F4", 3, {"Copy to Function 1", "Copy to Function 2", "Copy to Function 3"}},
        {"F8", 7, {"Copy to Function 1", "Copy to Function 2", "Copy to Function 3"}},
    };
    for (const Case& c : cases) {
        CopyFunctionComponent* tab = editor.Tab(c.tab);
        ASSERT_NE(tab, nullptr) << c.tab;
        EXPECT_EQ(tab->GetIndex(), c.index);
        tab->SetToggleState(true);
        editor.items.clear();
        editor.Answer(0);
        editor.Press(*tab, kRight);
        EXPECT_EQ(editor.items, c.items) << c.tab;
    }
    EXPECT_EQ(CopyFunctionComponent::Targets(1), (std::array<std::int32_t, 3>{1, 3, 4}));
    EXPECT_EQ(CopyFunctionComponent::Targets(2), (std::array<std::int32_t, 3>{1, 2, 4}));
}

// The menu opens only for a right-button press on a tab that is on after the press: a left press
// never opens it, a right press on a tab that is off opens it when the press switched it on.
TEST(CopyFunctionTab, OnlyARightPressOnTheSelectedTabOpensTheMenu)
{
    Editor editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    CopyFunctionComponent& tab = *editor.Tab("F1");
    int opened = 0;
    CopyFunctionComponent::SetMenuRunner([&](juce::PopupMenu&, CopyFunctionComponent&) {
        ++opened;
        return 0;
    });
    tab.SetToggleState(true);
    editor.Press(tab, kLeft);
    EXPECT_EQ(opened, 0) << "a left press never opens the menu";

    tab.SetToggleState(false);
    editor.Press(tab, kRight);
    // (This tab switches on at the release, not at the press: it is still off, and no menu.)
    EXPECT_FALSE(tab.GetToggleState());
    EXPECT_EQ(opened, 0) << "a tab that is off after the press opens no menu";
    editor.Press(tab, kLeft);
    tab.mouseUp(ZephGuiTest::MouseEventBuilder(tab).At(5, 5).Build());
    tab.SetToggleState(true);
    editor.Press(tab, kRight);
    EXPECT_EQ(opened, 1) << "the selected tab's right press opens it";

    tab.SetToggleState(true);
    tab.setEnabled(false);
    const int beforeDisabled = opened;
    editor.Press(tab, kRight);
    EXPECT_EQ(opened, beforeDisabled) << "a disabled tab opens nothing";
}

// Each signal fires only when asked for; a dismissed menu emits nothing; a second request for
// the same name replaces the signal (what was connected to the first hears nothing).
TEST(CopyFunctionTab, TheChoiceEmitsTheSignalsThatWereAskedFor)
{
    Editor editor;
    ASSERT_TRUE(editor.built) << editor.builder->GetLastError();
    CopyFunctionComponent& tab = *editor.Tab("F1");
    tab.SetToggleState(true);

    editor.Listen(tab, "CopyTo");
    editor.Answer(3); // the third item: function 4
    editor.Press(tab, kRight);
    EXPECT_EQ(editor.emitted, (std::vector<std::string>{"CopyTo 4"}));

    editor.emitted.clear();
    editor.Answer(0);
    editor.Press(tab, kRight);
    EXPECT_TRUE(editor.emitted.empty()) << "dismissed";

    Editor only;
    CopyFunctionComponent& other = *only.Tab("F1");
    other.SetToggleState(true);
    only.Listen(other, "CopyTo4");
    only.Answer(3);
    only.Press(other, kRight);
    EXPECT_EQ(only.emitted, (std::vector<std::string>{"CopyTo4"}));

    // Asking again replaces the signal: the first connection is gone.
    only.emitted.clear();
    ASSERT_TRUE(other.CreateSignal("CopyTo4"));
    only.Press(other, kRight);
    EXPECT_TRUE(only.emitted.empty());
}

} // namespace
