// Top-level components, the message popup and modal dialogs: darkening, Escape, sizing to the
// message, and a modal loop whose owner is deleted while it runs.

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/dialogs/KestovaDialog.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// The tests rely on these numbers. The popup is 160 high with a 60 high message, which leaves a
// fixed part of 100 for the size test. The grey FF808080 and the popup's FF1C1F24 are the colours
// probed in the darkening tests, and the panel's close-on-escape is what the Escape test
// exercises.
constexpr const char* kPopupXml = R"(<rootnode><components x="0" y="0" w="400" h="300" bg-color="FF808080">
  <message-popup title="MessagePopup" x="50" y="40" w="300" h="160" bg-color="FF1C1F24">
    <button title="MessagePopup Title" x="0" y="0" w="300" h="30" text-color="FFE0E4E8"/>
    <label title="MessagePopup Message" x="10" y="40" w="280" h="60" text-color="FFD0D4D8" fontsize="14"/>
    <button title="MessagePopup Buttons 1" x="210" y="120" w="80" h="28" text-color="FFE0E4E8" bg-color="FF2E343C"/>
    <button title="MessagePopup Buttons 2" x="120" y="120" w="80" h="28"/>
  </message-popup>
  <toplevel title="Panel" x="100" y="100" w="100" h="60" bg-color="FF303030" close-on-escape="1" close-on-click="1"/>
</components></rootnode>)";

// Builds the popup tree afresh for each test. The member order matters: the builder is given the
// table and the root, so both are declared before it, and it is destroyed before them.
struct PopupFixture
{
    PopupFixture()
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        const std::string path = files.Write("popup.xml", kPopupXml);
        // The result is kept rather than asserted here, because gtest's fatal assertions cannot be
        // used in a constructor. Each test therefore starts by asserting `built` and prints the
        // builder's last error if it is false.
        built = builder.BuildUI(path, "zeph", false);
        // A component that is not found or is of another class leaves a null pointer, so a test
        // checks the pointer it uses before calling through it.
        popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
        panel = dynamic_cast<KTopLevelComponent*>(builder.FindComponent("Panel"));
    }
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    MessagePopup* popup = nullptr;
    KTopLevelComponent* panel = nullptr;
};

// Counts how often each of a dialog's void signals fired.
struct SignalCounter
{
    // The connected slots capture this object's address, so a counter must stay where it was made
    // while the dialog can still emit. Create it before the dialog is shown, or the first
    // "IsVisible" is lost.
    SignalCounter(KestovaDialog& dialog, std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            SignalSlotEntry entry;
            // The type is checked before the cast below, since boost::any_cast to a type the
            // holder does not contain throws. An unknown or differently typed signal is reported
            // as a failure and skipped, and the other names are still connected.
            if (!dialog.GetSignal(name, entry) || entry.mType != e_void_void) {
                ADD_FAILURE() << "no void signal " << name;
                continue;
            }
            // The explicit zero puts a signal that does not fire into the map as well, so a test
            // can compare the whole map, as in {"IsVisible", 1}, {"IsNotVisible", 0}.
            counts[name] = 0;
            boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this, key = std::string(name)] { ++counts[key]; });
        }
    }
    std::map<std::string, int> counts;
};

// Runs queued messages until `done` holds (or a generous bound of rounds passes).
template <typename Condition>
bool DispatchUntil(Condition done)
{
    // (Up to 10 s: a loaded machine turns the loop late.)
    for (int i = 0; i < 5000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    // The condition is asked once more, so one that became true in the very last round still
    // counts. It is thus evaluated again after it has held and should have no side effects.
    return done();
}

// Ends whatever modal loop still runs after a while, so that a broken close fails the test
// (with -99) instead of blocking it.
struct ModalWatchdog : juce::Timer
{
    // The callback needs a running message loop, so the watchdog helps with JUCE's real modal loop
    // but not with a runner set through SetModalLoopRunner. The timer repeats every 3 s, so one
    // watchdog also covers several modal runs in the same test.
    ModalWatchdog() { startTimer(3000); }
    ~ModalWatchdog() override { stopTimer(); }
    void timerCallback() override
    {
        // With no modal component there is nothing to end and the tick does nothing. The -99
        // differs from the button indices and from the 0 and -1 the tests expect, so a loop ended
        // here is recognisable in the failure output.
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState(-99);
    }
};

} // namespace

TEST(MessagePopup, SizesToItsMessage)
{
    PopupFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    ASSERT_NE(f.popup, nullptr);
    // Without a message the message takes 15 % of the fixed part (160 - 60 = 100).
    EXPECT_EQ(f.popup->GetMessage()->getHeight(), 15);
    // The fixed 100 plus the 15 of the empty message.
    EXPECT_EQ(f.popup->getHeight(), 115);
    // The distance from the button's top to the popup's bottom edge is taken at height 115 and
    // compared again at the four-line height, to show that the buttons move down as the popup
    // grows.
    const int buttonGap = f.popup->getHeight() - f.popup->GetButton(0)->getY();
    f.popup->SetMessage("One line");
    const int oneLine = f.popup->getHeight();
    f.popup->SetMessage("A first line of text\nA second line\nA third line\nAnd a fourth one");
    const int fourLines = f.popup->getHeight();
    EXPECT_GT(oneLine, 115);
    // The second text has three lines more than the first, and at font size 14 each adds at least
    // 14 pixels, so the popup must grow by 42 or more. A lower bound is used because the real line
    // height depends on the font.
    EXPECT_GE(fourLines - oneLine, 3 * 14);
    EXPECT_EQ(f.popup->getHeight() - f.popup->GetButton(0)->getY(), buttonGap) << "buttons keep their distance to the bottom";
}

TEST(MessagePopup, DarkensItsParentAndClosesOnAButton)
{
    PopupFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    bool called = false;
    f.popup->SetMessage("Saved.");
    // The assignment does two jobs: it records that the callback ran and hands back true as its
    // answer.
    f.popup->SetButton(0, "Ok", [&] { return called = true; }, true);
    f.popup->Show("");
    ASSERT_TRUE(f.popup->isVisible());
    // With the popup at its declared position (50, 40), the point (10, 10) lies outside it on the
    // darkened parent. The point (60, 70) is (10, 30) inside the popup, just below the 30 high
    // title button and above the message at 40, so it shows the bare background.
    const juce::Image image = ZephGuiTest::Snapshot(f.root);
    // 0x80 grey under black at alpha 0x7F: about 0x40.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"darkened parent", 10, 10, juce::Colour(0xFF404040u), 3},
                                          {"popup face", 60, 70, juce::Colour(0xFF1C1F24u), 3}},
                                         "darkening"));
    // The click handler is called directly with the button as its source, so this covers the
    // popup's reaction to a button and not the hit testing of a mouse click.
    f.popup->onSmartComponentClicked(f.popup->GetButton(0), ZephGuiTest::MouseEventBuilder(*f.popup).Build());
    EXPECT_TRUE(called);
    EXPECT_FALSE(f.popup->isVisible());
}

// A build that failed after its tree stood (a check of the tutorials) is reported by the tree's
// message popup once the root joins the editor: an information popup with the error, without its
// first button, that a click beside does not close; no error screen is painted.
TEST(MessagePopup, ReportsAFailedBuildWhenTheRootJoinsTheEditor)
{
    // Always reports a failed build, independently of the real builder below, which succeeds. That
    // gives the combination under test: a complete tree with a popup in it, and an error to show.
    struct FailedBuild : IEditorBuild
    {
        bool HasBuildError() const override { return true; }
        std::string GetBuildErrorText() const override { return "[XML] Fail to load tutorial Filters"; }
    };
    BuilderTest::GuiFiles files;
    ParameterTable table;
    BuilderTest::FillParameters(table);
    ViewComp view("Root");
    view.setSize(400, 300);
    BuilderTest::TestBuilder builder{table, &view};
    ASSERT_TRUE(builder.BuildUI(files.Write("popup.xml", kPopupXml), "zeph", false)) << builder.GetLastError();
    auto* popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    // The popup is hidden first, so that finding it visible later proves that joining the editor
    // opened it.
    popup->Hide({});
    ASSERT_FALSE(popup->isVisible());

    FailedBuild failed;
    BaseView base("Editor", true);
    // The error source is set before the view joins, because the report is made during
    // SetBaseView.
    base.SetUIBuilder(&failed);
    view.SetBaseView(&base);
    EXPECT_TRUE(base.IsGuiBuilt()) << "the popup reports the error: no error screen";
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(dynamic_cast<SmartComponent*>(builder.FindComponent("MessagePopup Title"))->GetText(), "Error on GUI loading");
    EXPECT_EQ(popup->GetMessage()->GetText(), "[XML] Fail to load tutorial Filters");
    EXPECT_FALSE(popup->GetButton(0)->isVisible()) << "no Ok button";
    EXPECT_TRUE(popup->mKeepOpen);

    const juce::Image image = ZephGuiTest::Snapshot(base);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"darkened editor", 10, 10, juce::Colour(0xFF404040u), 3},
                                          {"popup face", 60, 70, juce::Colour(0xFF1C1F24u), 3}},
                                         "build-error-popup"));
    // The point (5, 5) of the covering panel is well outside the popup, whose left edge is
    // declared at 50.
    ZephGuiTest::MouseEventBuilder(popup->GetTransparentPanel()).Click(5, 5);
    EXPECT_TRUE(popup->isVisible()) << "a click beside leaves the report open";
    // The base was declared after the view and is destroyed before it, so the view is detached
    // while the base still exists.
    view.SetBaseView(nullptr);
}

// The same click is made twice with only the flag changed. The second one closes the popup, which
// shows that the first did reach the panel and was ignored because of mKeepOpen, not because it
// missed.
TEST(MessagePopup, KeepOpenIgnoresClicksBeside)
{
    PopupFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    f.popup->Show("");
    f.popup->mKeepOpen = true;
    ZephGuiTest::MouseEventBuilder(f.popup->GetTransparentPanel()).Click(5, 5);
    EXPECT_TRUE(f.popup->isVisible());
    f.popup->mKeepOpen = false;
    ZephGuiTest::MouseEventBuilder(f.popup->GetTransparentPanel()).Click(5, 5);
    EXPECT_FALSE(f.popup->isVisible());
}

TEST(TopLevelComponent, EscapeCloses)
{
    PopupFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    ASSERT_NE(f.panel, nullptr);
    f.panel->Show("");
    // Escape counts only without modifiers. With Shift the key is answered with false, which in
    // JUCE means it was not consumed, and the panel stays open.
    EXPECT_FALSE(f.panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(f.panel->isVisible());
    EXPECT_TRUE(f.panel->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(f.panel->isVisible());
    // The covering panel has to go together with the component, or it would stay over the parent
    // after the close.
    EXPECT_FALSE(f.panel->GetTransparentPanel().isVisible());
}

TEST(MessagePopup, NameMustHoldMessagePopup)
{
    EXPECT_THROW(MessagePopup("Popup"), std::exception);
}

// The editor that owns a dialog is deleted while the dialog's modal loop runs (a host closing
// the editor): the loop returns and nothing of the dialog is touched afterwards.
TEST(KestovaDialog, OwnerDeletedDuringTheModalLoop)
{
    auto owner = std::make_unique<SmartComponent>("Editor");
    auto dialog = std::make_unique<OkCancelDialog>("Confirm", "Delete the preset?", [](KestovaDialog*) { return true; });
    // Ownership moves to the editor in the next line, so a raw pointer is kept to call ShowModal.
    // It dangles once the owner is reset, which is why the checks afterwards look only at the
    // returned value and the owner.
    OkCancelDialog* shown = dialog.get();
    owner->AddSmartChild(std::move(dialog));
    // The runner takes the place of the modal loop, deletes the owner in the middle of ShowModal
    // and answers 1. ShowModal is still expected to give 0: the loop's answer is dropped when the
    // dialog did not survive it.
    KestovaDialog::SetModalLoopRunner([&](juce::Component&) {
        owner.reset();
        return 1;
    });
    EXPECT_EQ(shown->ShowModal(), 0);
    EXPECT_EQ(owner, nullptr);
    // The runner is set on the class and not on one dialog, so it outlives this test. An empty one
    // restores JUCE's own loop, which the next test depends on.
    KestovaDialog::SetModalLoopRunner({});
}

// The same with JUCE's own modal loop: the owner goes from a message posted before the loop.
TEST(KestovaDialog, OwnerDeletedDuringARealModalLoop)
{
    auto owner = std::make_unique<SmartComponent>("Editor");
    auto dialog = std::make_unique<OkCancelDialog>("Confirm", "Delete the preset?", [](KestovaDialog*) { return true; });
    OkCancelDialog* shown = dialog.get();
    owner->AddSmartChild(std::move(dialog));
    juce::MessageManager::callAsync([&] { owner.reset(); });
    EXPECT_EQ(shown->ShowModal(), 0);
    EXPECT_EQ(owner, nullptr);
}

TEST(KestovaDialog, EscapeClosesTheWindowAndButtonsAnswer)
{
    OkCancelDialog dialog("Confirm", "Really?", [](KestovaDialog*) { return true; });
    KestovaDialog::SetModalLoopRunner([](juce::Component& window) {
        window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        return 0;
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    // The real loop must be back before the second half, because triggerClick posts a message that
    // only a running loop delivers. Showing the same dialog again also checks that it can be
    // reopened after Escape.
    KestovaDialog::SetModalLoopRunner({});
    ModalWatchdog watchdog;
    juce::MessageManager::callAsync([&] { dialog.GetButton(2)->triggerClick(); });
    EXPECT_EQ(dialog.ShowModal(), 2) << "Ok closes the window with its index";
    EXPECT_EQ(dialog.GetWindow(), nullptr);
}

TEST(OkCancelDialog, ElementNeedsAWindowTitle)
{
    Kestova::XmlDocument document;
    // The text sits in a writable array because a parse<0> of the rapidxml kind works in place and
    // its nodes refer to the buffer. The array must therefore live as long as the nodes are read.
    char text[] = R"(<okcanceldialog title="C" label="Sure?"/>)";
    document.parse<0>(text);
    try {
        OkCancelDialog::Create(document.first_node(), "C");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Attribute (window-title) required not defined"), std::string::npos);
    }
    char good[] = R"(<okcanceldialog title="C" window-title="Confirm"/>)";
    // Parsing again replaces the earlier tree, so first_node() is now the element with a window
    // title. It has no label, which is allowed and leaves the description empty.
    document.parse<0>(good);
    auto dialog = OkCancelDialog::Create(document.first_node(), "C");
    EXPECT_EQ(dialog->GetTitle(), "Confirm");
    EXPECT_TRUE(dialog->GetDescription().getText().isEmpty());
}

TEST(KestovaDialog, ValidateEnteredNameRules)
{
    // For valid names the `error` column is not used: the test then expects the output text to be
    // left alone.
    struct Case
    {
        std::string text;
        std::size_t limit;
        bool valid;
        const char* error;
    };
    // The limit is inclusive and comes from the caller: 32 characters pass with a limit of 32 and
    // 33 do not, and the message quotes the limit that was passed in.
    const Case cases[] = {
        {std::string(32, 'a'), 32, true, ""},
        {std::string(33, 'a'), 32, false, "The name's length cannot exceed 32 characters"},
        {std::string(129, 'b'), 128, false, "The name's length cannot exceed 128 characters"},
        {"", 32, false, "Please enter a name for this config"},
        {"a/b", 32, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
        {"a:b", 32, false, "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
        {"..", 32, true, ""},
        {"Bob's (pad) [1] {x} & co_2-b", 32, true, ""},
    };
    for (const Case& c : cases) {
        // A marker text instead of an empty string makes it visible if a valid name were to write
        // or clear the error.
        std::string error = "unchanged";
        EXPECT_EQ(ValidateEnteredName(c.text, c.limit, error), c.valid) << c.text;
        EXPECT_EQ(error, c.valid ? "unchanged" : c.error) << c.text;
    }
}

TEST(KestovaDialog, ButtonRowIsRightAlignedAndShrinksWhenCrowded)
{
    OkCancelDialog dialog("Confirm", "Sure?", [](KestovaDialog*) { return true; });
    ASSERT_EQ(dialog.GetButtonCount(), 3u);
    EXPECT_FALSE(dialog.GetButton(0)->isVisible()) << "the check box is hidden";
    // The buttons are 80 wide with gaps of 20, so they start at 100, 200 and 300. The hidden check
    // box at index 0 keeps its place in the row, and the other two do not move to fill it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dialog.GetButton(static_cast<std::size_t>(i))->getBounds(),
                  juce::Rectangle<int>(100 + 100 * i, 173, 80, 22))
            << "button " << i;
    EXPECT_EQ(dialog.GetButton(1)->getButtonText(), "Cancel");
    EXPECT_EQ(dialog.GetButton(2)->getButtonText(), "Ok");

    KestovaDialog crowded("Four", 300, 100, nullptr, false);
    for (const char* text : {"A", "B", "C", "D"})
        crowded.AddButton(text, [](KestovaDialog*) { return true; });
    // Four buttons of 80 with gaps of 20 would need 400 pixels, but the dialog has 300. A share of
    // 300 / 4 = 75 less the gap of 20 gives the 55, and the last button still ends 20 before the
    // right edge.
    EXPECT_EQ(crowded.GetButton(0)->getWidth(), 55);
    EXPECT_EQ(crowded.GetButton(3)->getRight(), 300 - 20);
}

// Hidden from code while its real modal loop runs, a modal dialog answers -1.
TEST(KestovaDialog, HidingAModalDialogFromCodeAnswersMinusOne)
{
    OkCancelDialog dialog("Confirm", "Really?", [](KestovaDialog*) { return true; });
    SignalCounter signals(dialog, {"IsVisible", "IsNotVisible", "ButtonClosePressed"});
    std::map<std::string, int> whileOpen;
    juce::MessageManager::callAsync([&] {
        // The counts are copied before Hide, inside the running loop. They show that "IsVisible"
        // came before the loop started and that the other two signals come from the close.
        whileOpen = signals.counts;
        dialog.Hide("");
    });
    ModalWatchdog watchdog;
    EXPECT_EQ(dialog.ShowModal(), -1);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_EQ(whileOpen, (std::map<std::string, int>{{"IsVisible", 1}, {"IsNotVisible", 0}, {"ButtonClosePressed", 0}}));
    EXPECT_EQ(signals.counts, (std::map<std::string, int>{{"IsVisible", 1}, {"IsNotVisible", 1}, {"ButtonClosePressed", 1}}));
}

// "Ok" with a name that cannot be used keeps the dialog open with the error in red and "Ok"
// disabled; "Cancel" still closes it with its index.
TEST(OkCancelDialog, OkRefusesAnUnusableName)
{
    bool accepted = false;
    OkCancelDialog dialog("Save", "Name the preset", [&](KestovaDialog*) { return accepted = true; });
    dialog.AddTextField("name", "Name", "bad/name");
    std::string shownError;
    bool okEnabled = true;
    KestovaDialog::SetModalLoopRunner([&](juce::Component&) {
        // Calling buttonClicked directly runs the handler at once, so the error text and the state
        // of "Ok" can be read in the next lines. They are copied before "Cancel" is pressed and so
        // show the dialog as the refusal left it.
        dialog.buttonClicked(dialog.GetButton(2));
        shownError = dialog.GetDescription().getText().toStdString();
        okEnabled = dialog.GetButton(2)->isEnabled();
        const bool stillOpen = dialog.GetWindow() != nullptr;
        dialog.buttonClicked(dialog.GetButton(1));
        // The 1 is the index of "Cancel". The -2 marks a dialog that "Ok" had already closed,
        // which the expected 1 below rules out.
        return stillOpen ? 1 : -2;
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    KestovaDialog::SetModalLoopRunner({});
    // The name is checked before the callback, so a refused name does not reach the code that
    // would save it.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(shownError, "Please use alphanumeric characters or any of ' _-.&(){}[]'");
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(dialog.GetDescription().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(dialog.GetAttributeValue("name"), "bad/name");
}

// The given attributes are pasted into the dialog element, so a test can also leave out a required
// one. The constructor asserts nothing, because a failed build is one of the expected results;
// `dialog` may then be null.
struct DialogFixture
{
    explicit DialogFixture(const std::string& attributes)
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="400" h="300"><dialog title="D" x="0" y="0" w="300" h="150" )" +
                                attributes + R"(/></components></rootnode>)";
        built = builder.BuildUI(files.Write("dialog.xml", xml), "zeph", false);
        dialog = dynamic_cast<KestovaDialog*>(builder.FindComponent("D"));
    }
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    KestovaDialog* dialog = nullptr;
};

TEST(KestovaDialog, DialogElementReadsItsOptions)
{
    {
        // The numbers are read leniently: "12px" gives 12 in spite of its unit, and " 20" gives 20
        // in spite of the leading blank.
        DialogFixture f(R"(window-title="Settings" padding-w="12px" edit-length=" 20" modal="0" darkening-parent="0")");
        ASSERT_TRUE(f.built) << f.builder.GetLastError();
        ASSERT_NE(f.dialog, nullptr);
        EXPECT_EQ(f.dialog->GetTitle(), "Settings");
        EXPECT_FALSE(f.dialog->IsModal());
        EXPECT_FALSE(f.dialog->IsDarkening());
        EXPECT_EQ(f.dialog->GetFieldInset(), 12);
        EXPECT_EQ(f.dialog->GetNameLengthLimit(), 20u);
    }
    {
        DialogFixture f("");
        // The missing window title makes the whole build fail. The error comes back through
        // BuildUI's result and GetLastError, not as an exception to the caller.
        EXPECT_FALSE(f.built);
        EXPECT_NE(f.builder.GetLastError().find("Attribute (window-title) required not defined"), std::string::npos)
            << f.builder.GetLastError();
    }
}

// Typing a new name after a refused one enables "Ok" again; Return in the field clicks it, and
// Escape clicks "Cancel".
TEST(OkCancelDialog, TypingReturnAndEscapeInTheNameField)
{
    int accepted = 0;
    OkCancelDialog dialog("Save", "Name the preset", [&](KestovaDialog*) {
        ++accepted;
        return true;
    });
    dialog.AddTextField("name", "Name", "bad/name");
    juce::TextEditor& field = *dialog.GetTextField(0);
    // The refusal is provoked without showing the dialog, since the button handler works without a
    // window. This gives the disabled "Ok" that the typing below has to enable again.
    dialog.buttonClicked(dialog.GetButton(2));
    ASSERT_FALSE(dialog.GetButton(2)->isEnabled());
    // The editor reports a change through its message queue.
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(5); };
    field.setText("", true);
    settle();
    EXPECT_FALSE(dialog.GetButton(2)->isEnabled()) << "an empty text does not enable it";
    field.setText("Good name", true);
    // The change may arrive late on a loaded machine, so the loop polls for up to 2000 rounds of 5
    // ms, about 10 s, and stops as soon as "Ok" is enabled.
    for (int i = 0; i < 2000 && !dialog.GetButton(2)->isEnabled(); ++i)
        settle();
    EXPECT_TRUE(dialog.GetButton(2)->isEnabled());
    ModalWatchdog watchdog;
    // The key is posted before ShowModal and is delivered by its loop, when the dialog is already
    // open.
    juce::MessageManager::callAsync([&] { field.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); });
    EXPECT_EQ(dialog.ShowModal(), 2);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(dialog.GetAttributeValue("name"), "Good name");
    juce::MessageManager::callAsync([&] { field.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); });
    // Escape in the field answers 1, the index of "Cancel", while the earlier test that sends
    // Escape to the window expects 0. The accept count stays at 1, so the callback did not run
    // again.
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(accepted, 1);
}

// The editor panel holding a dialog built from GUI XML is closed while the dialog's real modal
// loop runs (a host closing the editor): the loop ends, the covering panel goes with the editor
// and nothing of the deleted dialog is touched afterwards (run under AddressSanitizer too).
TEST(KestovaDialog, EditorClosedWhileABuiltDialogIsOpen)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    BuilderTest::FillParameters(table);
    SmartComponent root("root");
    root.setSize(400, 300);
    BuilderTest::TestBuilder builder(table, &root);
    const char* xml = R"(<rootnode><components x="0" y="0" w="400" h="300">
  <smartcomponent title="Editor" x="0" y="0" w="400" h="300">
    <okcanceldialog title="Confirm" x="0" y="0" w="400" h="200" window-title="Sure" label="Delete the preset?"/>
  </smartcomponent>
</components></rootnode>)";
    ASSERT_TRUE(builder.BuildUI(files.Write("editor.xml", xml), "zeph", false)) << builder.GetLastError();
    auto* dialog = dynamic_cast<OkCancelDialog*>(builder.FindComponent("Confirm"));
    ASSERT_NE(dialog, nullptr);
    SmartComponent* editor = root.GetChild("Editor", false);
    ASSERT_NE(editor, nullptr);
    bool panelShown = false;
    juce::MessageManager::callAsync([&] {
        // The panel's state is read before the release, because the next line deletes the editor
        // and the dialog in it. After that only the local flag may be used.
        panelShown = dialog->GetTransparentPanel().isVisible();
        // ReleaseChild hands over the ownership, and the reset deletes the editor right here,
        // while ShowModal is still on the call stack.
        root.ReleaseChild("Editor").reset();
    });
    EXPECT_EQ(dialog->ShowModal(), 0);
    EXPECT_TRUE(panelShown) << "the editor was covered while the dialog was open";
    EXPECT_EQ(root.getNumChildComponents(), 0);
    // An entry left in JUCE's modal manager would go on blocking input to other components, in
    // later tests too.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

// A non-modal dialog returns at once and closes through Hide, Escape in its window or the window's
// close button: the window is hidden at once, the values are collected, and the window is deleted
// later from a posted message (never inside its own callback), which emits "IsNotVisible".
TEST(KestovaDialog, NonModalDialogClosesThroughAPostedMessage)
{
    struct Case
    {
        const char* name;
        std::function<void(KestovaDialog&)> close;
        int closePressed; // "ButtonClosePressed" comes from Hide (the close button hides the dialog)
    };
    const Case cases[] = {
        {"Hide from code", [](KestovaDialog& d) { d.Hide(""); }, 1},
        {"Escape in the window", [](KestovaDialog& d) { static_cast<juce::Component*>(d.GetWindow())->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }, 0},
        {"close button", [](KestovaDialog& d) { d.GetWindow()->closeButtonPressed(); }, 1},
    };
    for (const Case& c : cases) {
        KestovaDialog dialog("Rename", 300, 150, nullptr, false);
        dialog.SetModal(false);
        int okCalls = 0;
        // Counts the call and answers true. In a modal dialog a true answer ends the loop; here
        // the window has to stay open in spite of it.
        dialog.AddButton("Ok", [&](KestovaDialog*) { return ++okCalls > 0; });
        dialog.AddTextField("name", "Name", "first");
        SignalCounter signals(dialog, {"IsVisible", "IsNotVisible", "ButtonClosePressed"});
        dialog.Show("");
        ASSERT_NE(dialog.GetWindow(), nullptr) << c.name;
        EXPECT_TRUE(dialog.GetWindow()->isVisible()) << c.name;
        EXPECT_TRUE(dialog.GetWindow()->isOnDesktop()) << c.name;
        EXPECT_EQ(signals.counts["IsVisible"], 1) << c.name;
        dialog.buttonClicked(dialog.GetButton(0));
        EXPECT_EQ(okCalls, 1) << c.name;
        EXPECT_TRUE(dialog.GetWindow() != nullptr && dialog.GetWindow()->isVisible())
            << c.name << ": a button does not close a non-modal dialog";
        // The text is set without a change notification, so "second" can reach GetAttributeValue
        // only when the hiding collects the fields.
        dialog.GetTextField(0)->setText("second", false);
        c.close(dialog);
        // This is checked straight after the close, before any message is dispatched: the window
        // must still exist, though hidden, and "IsNotVisible" must not have fired yet.
        ASSERT_NE(dialog.GetWindow(), nullptr) << c.name << ": deleted inside its own callback";
        EXPECT_FALSE(dialog.GetWindow()->isVisible()) << c.name;
        EXPECT_EQ(dialog.GetAttributeValue("name"), "second") << c.name << ": values collected when hidden";
        EXPECT_EQ(signals.counts["IsNotVisible"], 0) << c.name;
        EXPECT_TRUE(DispatchUntil([&] { return dialog.GetWindow() == nullptr; })) << c.name;
        EXPECT_EQ(signals.counts["IsNotVisible"], 1) << c.name;
        EXPECT_EQ(signals.counts["ButtonClosePressed"], c.closePressed) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name;
    }
}

// The dialog goes before its posted close arrives: the message finds no one (AddressSanitizer).
TEST(KestovaDialog, NonModalDialogDeletedBeforeItsCloseMessage)
{
    auto dialog = std::make_unique<KestovaDialog>("Rename", 300, 150, nullptr, false);
    dialog->SetModal(false);
    dialog->ShowNonModal();
    dialog->Hide("");
    dialog.reset();
    int later = 0;
    // Posted after the close message and handled after it, so once `later` is 1 the close message
    // has been delivered with its dialog already gone.
    juce::MessageManager::callAsync([&] { ++later; });
    EXPECT_TRUE(DispatchUntil([&] { return later == 1; }));
}

// Each text field calls its own callback with the dialog on a change, Return and Escape; the
// other field's callback stays silent.
TEST(KestovaDialog, TextFieldCallbacksPerField)
{
    KestovaDialog dialog("Two", 400, 200, nullptr, false);
    std::map<std::string, int> calls;
    KestovaDialog* seen = nullptr;
    // The callback keeps its own copy of the field's name, because it runs long after the loop
    // variable has gone.
    for (const char* name : {"first", "second"})
        dialog.AddTextField(name, name, "x", [&, key = std::string(name)](KestovaDialog* d) {
            seen = d;
            ++calls[key];
        });
    // The initial texts are set with a change notification.
    EXPECT_TRUE(DispatchUntil([&] { return calls["first"] == 1 && calls["second"] == 1; }));
    EXPECT_EQ(seen, &dialog);
    juce::TextEditor& first = *dialog.GetTextField(0);
    struct Step
    {
        const char* name;
        juce::KeyPress key;
    };
    const Step steps[] = {
        {"typing", juce::KeyPress('a', {}, 'a')},
        {"Return", juce::KeyPress(juce::KeyPress::returnKey)},
        {"Escape", juce::KeyPress(juce::KeyPress::escapeKey)},
    };
    // Starts at 1 for the notification of the initial text. Each step then adds exactly one call,
    // giving 2, 3 and 4.
    int expected = 1;
    for (const Step& step : steps) {
        first.keyPressed(step.key);
        ++expected;
        EXPECT_TRUE(DispatchUntil([&] { return calls["first"] == expected; })) << step.name << ": " << calls["first"];
        EXPECT_EQ(calls["second"], 1) << step.name;
    }
    // The letter is added behind the initial "x", while Return and Escape reach the callback
    // without changing the text.
    EXPECT_EQ(first.getText(), "xa");
}

// The constructor's texts replace the default labels (an empty one keeps it); the check box's
// callback gets the dialog, and a true answer ends the modal loop with its index 0.
TEST(OkCancelDialog, ButtonTextsAndCheckBoxCallback)
{
    // `labels` follows the button indices (check box, "Cancel", "Ok"), whereas the constructor
    // takes the "Ok" text first, then "Cancel", and the check box text last.
    struct Case
    {
        const char* name;
        std::string ok, cancel, checkBox;
        const char* labels[3];
    };
    const Case cases[] = {
        {"defaults", "", "", "", {"Don't show this again", "Cancel", "Ok"}},
        {"all given", "Save", "Discard", "Remember", {"Remember", "Discard", "Save"}},
        {"only OK", "Delete", "", "", {"Don't show this again", "Cancel", "Delete"}},
    };
    for (const Case& c : cases) {
        KestovaDialog* checked = nullptr;
        OkCancelDialog dialog(
            "Confirm", "Sure?", [](KestovaDialog*) { return true; }, c.ok, c.cancel,
            [&](KestovaDialog* d) {
                checked = d;
                return true;
            },
            c.checkBox);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(dialog.GetButton(i)->getButtonText(), juce::String(c.labels[i])) << c.name << " button " << i;
        EXPECT_FALSE(dialog.GetButton(0)->isVisible()) << c.name;
        dialog.GetButton(0)->setVisible(true);
        ModalWatchdog watchdog;
        juce::MessageManager::callAsync([&] { dialog.GetButton(0)->triggerClick(); });
        EXPECT_EQ(dialog.ShowModal(), 0) << c.name;
        // Other ways of closing can answer 0 too, so the recorded pointer is what proves that the
        // check box's callback ran, and ran with this dialog.
        EXPECT_EQ(checked, &dialog) << c.name;
    }
}
