// The computer keyboard with a fake toolkit (key states, modifiers, modal components and scan
// codes set by the test): which key positions play which notes at each octave, what is consumed
// and what is passed on, auto-repeat, releases seen and missed, and the scan codes of key events
// with and without a display.

#include "platform/KeyPosition.h"
#include "wrapperlib/src/GUI/ComputerKeyboard.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kestova::WrapperLib::ComputerKeyboard;
using Kestova::WrapperLib::JuceMessageThread;
namespace Platform = Kestova::Platform;

// A US layout's X11 keycodes for the letters the tests type, as a display's keyboard map answers.
int UsKeycode(unsigned long keysym)
{
    const std::string letters = "qwertyuiop";
    const std::string middle = "asdfghjkl";
    const std::string bottom = "zxcvbnm";
    const auto c = static_cast<char>(keysym);
    if (keysym > 0x7f)
        return 0;
    if (letters.find(c) != std::string::npos)
        return 24 + static_cast<int>(letters.find(c));
    if (middle.find(c) != std::string::npos)
        return 38 + static_cast<int>(middle.find(c));
    if (bottom.find(c) != std::string::npos)
        return 52 + static_cast<int>(bottom.find(c));
    return 0;
}

// A French (AZERTY) map of the same keys: a/q and z/w trade places, m moves to the middle row.
int FrenchKeycode(unsigned long keysym)
{
    switch (keysym) {
    case 'a':
        return 24;
    case 'q':
        return 38;
    case 'z':
        return 25;
    case 'w':
        return 52;
    case 'm':
        return 47;
    default:
        return UsKeycode(keysym);
    }
}

struct Fake
{
    std::vector<std::pair<int, bool>> played;
    std::set<int> down;
    bool modifier = false;
    std::vector<juce::Component*> modal;
};

class Keyboard : public ::testing::Test
{
protected:
    void SetUp() override { Make(true, true); }
    void TearDown() override
    {
        JuceMessageThread::CallOnMessageThread([this] { keyboard.reset(); });
    }

    void Make(bool standalone, bool instrument)
    {
        JuceMessageThread::CallOnMessageThread([&] {
            ComputerKeyboard::Toolkit toolkit;
            toolkit.isKeyDown = [this](int code) { return fake.down.count(code) > 0; };
            toolkit.modifierHeld = [this] { return fake.modifier; };
            toolkit.modalComponents = [this] { return fake.modal; };
            toolkit.scanCode = [](const juce::KeyPress& key) { return Platform::ScanCodeOfCharacter(key.getKeyCode(), UsKeycode); };
            keyboard = std::make_unique<ComputerKeyboard>(
                standalone, instrument, [this](int note, bool on) { fake.played.emplace_back(note, on); }, toolkit);
        });
        ASSERT_NE(keyboard, nullptr) << "JUCE's message thread did not run";
    }

    // Presses the key typing `letter` (held until Up): answers consumed.
    bool Down(char letter)
    {
        fake.down.insert(letter);
        bool used = false;
        JuceMessageThread::CallOnMessageThread([&] { used = keyboard->KeyPressed(juce::KeyPress(letter, {}, letter)); });
        return used;
    }
    void Up(char letter)
    {
        fake.down.erase(letter);
        JuceMessageThread::CallOnMessageThread([&] { keyboard->ReleaseReleasedKeys(); });
    }
    void Tap(char letter)
    {
        Down(letter);
        Up(letter);
    }

    JuceMessageThread::User juce;
    Fake fake;
    // A dialog the fake may name as modal: it outlives the keyboard, whose timer asks for the modal
    // components until the keyboard goes.
    juce::Component dialog{"dialog"};
    std::unique_ptr<ComputerKeyboard> keyboard;
};

TEST(KeyPosition, KeycodesLayoutsAndKeysWithoutAPositionGiveTheirScanCodes)
{
    struct Case
    {
        const char* name;
        int character;
        bool display;
        int (*map)(unsigned long);
        int expected;
    };
    const std::vector<Case> cases = {
        {"A on a US display", 'a', true, UsKeycode, 30},
        {"Z on a US display", 'z', true, UsKeycode, 44},
        {"X on a US display", 'x', true, UsKeycode, 45},
        {"upper-case L (caps lock) on a US display", 'L', true, UsKeycode, 38},
        {"q typed by the A position of a French display", 'q', true, FrenchKeycode, 30},
        {"z typed by the W position of a French display", 'z', true, FrenchKeycode, 17},
        {"w typed by the Z position of a French display", 'w', true, FrenchKeycode, 44},
        {"a character no key of the display types", 0xE9, true, UsKeycode, Platform::kNoScanCode},
        {"a control character", 0x01, true, UsKeycode, Platform::kNoScanCode},
        {"no display: A on the US layout", 'a', false, nullptr, 30},
        {"no display: O on the US layout", 'O', false, nullptr, 24},
        {"no display: a character off the letter rows", 0x263A, false, nullptr, Platform::kNoScanCode},
    };
    for (const Case& c : cases) {
        std::function<int(unsigned long)> lookup;
        if (c.display)
            lookup = c.map;
        EXPECT_EQ(Platform::ScanCodeOfCharacter(c.character, lookup), c.expected) << c.name;
    }
    EXPECT_EQ(Platform::ScanCodeFromX11Keycode(8), Platform::kNoScanCode);
    EXPECT_EQ(Platform::ScanCodeFromX11Keycode(256), Platform::kNoScanCode);
    EXPECT_EQ(Platform::KeysymOfCharacter(0x263A), 0x0100263AUL);
}

TEST_F(Keyboard, TheLetterRowsPlayTwoOctavesFromC3AndTheOctaveKeysStopAtTheirLimits)
{
    const std::string row = "awsedftgyhujkol";
    for (char letter : row)
        Tap(letter);
    ASSERT_EQ(fake.played.size(), 2 * row.size());
    for (std::size_t k = 0; k < row.size(); ++k) {
        EXPECT_EQ(fake.played[2 * k], std::make_pair(48 + static_cast<int>(k), true)) << row[k];
        EXPECT_EQ(fake.played[2 * k + 1], std::make_pair(48 + static_cast<int>(k), false)) << row[k];
    }
    fake.played.clear();
    EXPECT_TRUE(Down('z'));
    EXPECT_TRUE(Down('z'));
    EXPECT_TRUE(Down('z'));
    EXPECT_FALSE(Down('z')) << "a fourth Z below octave -3 is passed on";
    EXPECT_EQ(keyboard->GetOctave(), -3);
    Tap('a');
    for (int step = 0; step < 5; ++step)
        EXPECT_TRUE(Down('x'));
    EXPECT_FALSE(Down('x')) << "X above octave +2 is passed on";
    Tap('l');
    const std::vector<std::pair<int, bool>> expected = {{12, true}, {12, false}, {86, true}, {86, false}};
    EXPECT_EQ(fake.played, expected);
    EXPECT_FALSE(Down('q')) << "a key off the table is passed on";
}

TEST_F(Keyboard, AutoRepeatStrikesOnceAndAnOctaveChangeReleasesHeldNotesAtTheOldOctave)
{
    for (int repeat = 0; repeat < 10; ++repeat)
        EXPECT_TRUE(Down('a'));
    Up('a');
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{48, true}, {48, false}}));
    fake.played.clear();
    Down('k');
    Down('x');
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{60, true}, {60, false}}));
}

// The X server's auto-repeat sends a release before each repeated press; on a busy machine the
// toolkit reports the key up in between. A key-up is checked at the next check: the key down again
// by then keeps its note (no stop, no second strike); a key still up goes up there, not before.
TEST_F(Keyboard, AKeyUpWaitsForTheNextCheckSoAnAutoRepeatsReleaseNeitherStopsNorStrikesTheNote)
{
    Down('a');
    std::size_t beforeCheck = 0;
    // One message-thread call each: the keyboard's own 50 ms check cannot come in between.
    JuceMessageThread::CallOnMessageThread([&] {
        fake.down.erase('a');
        keyboard->KeyWentUp();
        fake.down.insert('a');
        EXPECT_TRUE(keyboard->KeyPressed(juce::KeyPress('a', {}, 'a')));
        keyboard->ReleasePendingKeys();
    });
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{48, true}})) << "an auto-repeat's release and press";
    JuceMessageThread::CallOnMessageThread([&] {
        fake.down.erase('a');
        keyboard->KeyWentUp();
        beforeCheck = fake.played.size();
        keyboard->ReleasePendingKeys();
    });
    EXPECT_EQ(beforeCheck, 1u) << "a key-up alone releases nothing before the check";
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{48, true}, {48, false}}));
}

TEST_F(Keyboard, ModifiersOtherHostsAndNonInstrumentsPassEveryKeyOn)
{
    fake.modifier = true;
    EXPECT_FALSE(Down('a'));
    EXPECT_FALSE(Down('z'));
    fake.modifier = false;
    EXPECT_TRUE(fake.played.empty());
    for (const auto& [standalone, instrument] : {std::pair{false, true}, std::pair{true, false}}) {
        JuceMessageThread::CallOnMessageThread([this] { keyboard.reset(); });
        Make(standalone, instrument);
        EXPECT_FALSE(Down('a'));
        EXPECT_FALSE(Down('z'));
        EXPECT_FALSE(Down('x'));
        EXPECT_TRUE(fake.played.empty());
    }
}

TEST_F(Keyboard, AKeyReleasedWhileADialogIsModalGoesUpAtTheNextCheckAndAPopupMenuReleasesAll)
{
    Down('a');
    Down('s');
    fake.down.erase('a'); // released while the dialog had the key events: no key-state event came
    JuceMessageThread::CallOnMessageThread([this] { keyboard->CheckModalState(); });
    EXPECT_EQ(fake.played.size(), 2u) << "without a modal component the check leaves the keys";
    // Set on the message thread, where the keyboard's own timer reads it.
    JuceMessageThread::CallOnMessageThread([this] {
        fake.modal = {&dialog};
        keyboard->CheckModalState();
    });
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{48, true}, {50, true}, {48, false}}));
    fake.played.clear();
    JuceMessageThread::CallOnMessageThread([&] {
        keyboard->FocusChanged(nullptr);
        keyboard->FocusChanged(&dialog);
    });
    EXPECT_TRUE(fake.played.empty()) << "only a popup menu's focus releases held keys";
    // A window as JUCE's popup menus make theirs: the focus going to it releases the held key.
    std::unique_ptr<juce::Component> menu;
    JuceMessageThread::CallOnMessageThread([&] {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        menu = std::make_unique<juce::Component>("menu");
        menu->setSize(40, 40);
        menu->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        keyboard->FocusChanged(menu.get());
    });
    if (menu == nullptr)
        GTEST_SKIP() << "no display for a menu window";
    EXPECT_EQ(fake.played, (std::vector<std::pair<int, bool>>{{50, false}}));
    EXPECT_TRUE(ComputerKeyboard::IsPopupMenuComponent(menu.get()));
    JuceMessageThread::CallOnMessageThread([&] { menu.reset(); });
}

} // namespace
