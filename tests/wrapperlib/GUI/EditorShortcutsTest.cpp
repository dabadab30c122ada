// The editor's keyboard shortcuts: which keys are which shortcut (a table), undo and redo only in
// the maker's stand-alone host, and the notice an undo shows for a long step name.

#include "wrapperlib/src/GUI/EditorShortcuts.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;

constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;

struct KeyCase
{
    const char* name;
    int code;
    int modifiers;
    EditorShortcut expected;
};

TEST(EditorShortcuts, EachKeyIsItsShortcutAndNearMissesAreNone)
{
    const std::vector<KeyCase> cases = {
        {"Ctrl+F", 'F', kCtrl, EditorShortcut::kFocusSearchBar},
        {"Ctrl+f", 'f', kCtrl, EditorShortcut::kFocusSearchBar},
        {"Ctrl+Shift+F", 'F', kCtrl | kShift, EditorShortcut::kNone},
        {"F alone", 'F', 0, EditorShortcut::kNone},
        {"Ctrl+Z", 'Z', kCtrl, EditorShortcut::kUndo},
        {"Ctrl+z", 'z', kCtrl, EditorShortcut::kUndo},
        {"Ctrl+Y", 'Y', kCtrl, EditorShortcut::kRedo},
        {"Ctrl+Shift+Z", 'Z', kCtrl | kShift, EditorShortcut::kRedo},
        {"Ctrl+'+'", '+', kCtrl, EditorShortcut::kZoomIn},
        {"Ctrl+keypad plus", juce::KeyPress::numberPadAdd, kCtrl, EditorShortcut::kZoomIn},
        {"Ctrl+Shift+'='", '=', kCtrl | kShift, EditorShortcut::kZoomIn},
        {"Ctrl+Shift+'+' ('=' shifted)", '+', kCtrl | kShift, EditorShortcut::kZoomIn},
        {"Ctrl+'-'", '-', kCtrl, EditorShortcut::kZoomOut},
        {"Ctrl+keypad minus", juce::KeyPress::numberPadSubtract, kCtrl, EditorShortcut::kZoomOut},
        {"Ctrl+keypad minus as X11 peers report it", 0xAD, kCtrl, EditorShortcut::kZoomOut},
        {"Ctrl+'=' alone", '=', kCtrl, EditorShortcut::kNone},
        {"Z alone", 'Z', 0, EditorShortcut::kNone},
        {"Ctrl+Alt+Z", 'Z', kCtrl | kAlt, EditorShortcut::kNone},
        {"Shift+Y", 'Y', kShift, EditorShortcut::kNone},
        {"Ctrl+Shift+'-'", '-', kCtrl | kShift, EditorShortcut::kNone},
        {"'+' alone", '+', 0, EditorShortcut::kNone},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(ShortcutOf(juce::KeyPress(c.code, juce::ModifierKeys(c.modifiers), 0)), c.expected) << c.name;
}

// Escape without a modifier is the editor's whatever the editor holds (with no builder, no store),
// so that the host never takes it from an open store; with a modifier it is not.
TEST(EditorShortcuts, PlainEscapeIsTheEditorsAndEscapeWithAModifierIsNot)
{
    const EditorShortcutTargets none;
    const std::vector<std::pair<juce::KeyPress, bool>> cases = {
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(), 0), true},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(), 27), true},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(kShift), 0), false},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(kCtrl), 0), false},
        {juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(), 'e'), false},
        {juce::KeyPress('e', juce::ModifierKeys(), 'e'), false},
    };
    for (const auto& [key, plain] : cases) {
        EXPECT_EQ(IsPlainEscape(key), plain) << key.getTextDescription();
        EXPECT_EQ(HandleEditorShortcut(key, none), plain) << key.getTextDescription();
    }
}

// With no sound store in the editor, a plain Escape only makes the root view emit
// "KeyPressedEchap" (once per press); Escape with a modifier, or another key, emits nothing.
TEST(EditorShortcuts, PlainEscapeMakesTheRootEmitKeyPressedEchap)
{
    struct Listener : Kestova::JuceKestovaLib::DeclarativeUI::Slots
    {
        int escapes = 0;
        Listener() { RegisterSlot<void()>("Escaped", [this] { ++escapes; }); }
    };
    JuceMessageThread::User juce;
    JuceMessageThread::CallOnMessageThread([] {
        JucedViewComp root;
        Listener listener;
        ASSERT_TRUE(Kestova::JuceKestovaLib::DeclarativeUI::SignalConnector(&root, &listener)
                        .Connect("KeyPressedEchap", "Escaped"));
        EditorShortcutTargets targets;
        targets.root = &root;
        EXPECT_TRUE(HandleEditorShortcut(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(), 27), targets));
        EXPECT_EQ(listener.escapes, 1);
        EXPECT_FALSE(HandleEditorShortcut(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(kShift), 0), targets));
        EXPECT_FALSE(HandleEditorShortcut(juce::KeyPress('e', juce::ModifierKeys(), 'e'), targets));
        EXPECT_EQ(listener.escapes, 1);
        EXPECT_TRUE(HandleEditorShortcut(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(), 0), targets));
        EXPECT_EQ(listener.escapes, 2);
    });
}

// Two recorded steps; the stand-alone host's Ctrl+Z undoes one and Ctrl+Y redoes it, any other
// host's pass through (the key is not used, nothing changes), and at either end of the history
// the key is not used either.
TEST(EditorShortcuts, UndoAndRedoRunOnlyInTheStandaloneHost)
{
    int value = 0;
    UndoSystem undo([] { static std::int64_t now = 0; return now += 1'000'000'000; }, [](std::function<void()> call) { call(); });
    for (int step = 1; step <= 2; ++step) {
        value = step;
        undo.AddLambdaChange([&value, step] { value = step; return true; }, [&value, step] { value = step - 1; return true; },
                             "Step " + std::to_string(step));
    }
    ASSERT_EQ(undo.GetCurrentIndex(), 2);
    const juce::KeyPress ctrlZ('z', juce::ModifierKeys(kCtrl), 0);
    const juce::KeyPress ctrlY('y', juce::ModifierKeys(kCtrl), 0);
    const juce::KeyPress ctrlShiftZ('z', juce::ModifierKeys(kCtrl | kShift), 0);

    EditorShortcutTargets other;
    other.undo = &undo;
    EXPECT_FALSE(HandleEditorShortcut(ctrlZ, other));
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
    EXPECT_EQ(value, 2);

    EditorShortcutTargets standalone = other;
    standalone.standaloneHost = true;
    EXPECT_TRUE(HandleEditorShortcut(ctrlZ, standalone));
    EXPECT_EQ(undo.GetCurrentIndex(), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(HandleEditorShortcut(ctrlZ, standalone));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(HandleEditorShortcut(ctrlZ, standalone)) << "nothing left to undo";
    EXPECT_FALSE(HandleEditorShortcut(ctrlY, other));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(HandleEditorShortcut(ctrlY, standalone));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(HandleEditorShortcut(ctrlShiftZ, standalone));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(HandleEditorShortcut(ctrlShiftZ, standalone)) << "nothing left to redo";
    // Without a builder the zoom keys are not used.
    EXPECT_FALSE(HandleEditorShortcut(juce::KeyPress('+', juce::ModifierKeys(kCtrl), 0), standalone));
}

TEST(EditorShortcuts, TheNoticeQuotesTheStepAndCutsALongName)
{
    EXPECT_EQ(UndoNotice("Filter Cutoff", " Undone !"), "\"Filter Cutoff\" Undone !");
    const std::string longName(200, 'n');
    EXPECT_EQ(UndoNotice(longName, " Undone !"), "\"" + std::string(146, 'n') + "...\" Undone !");
    const std::string fits(149, 'n');
    EXPECT_EQ(UndoNotice(fits, " Redone !"), "\"" + fits + "\" Redone !");
}

} // namespace
