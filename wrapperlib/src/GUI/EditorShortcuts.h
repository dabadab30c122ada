#pragma once

// The editor's keyboard shortcuts, for keys no widget used: Ctrl+F gives the preset browser's
// search bar the keyboard (whichever widget had it), undo and redo (only inside the
// maker's stand-alone host; every other host keeps Ctrl+Z and Ctrl+Y for its own edit history),
// the zoom keys, which step the builder's resolutions (the host then resizes its window), and
// Escape, which closes the sound store.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Kestova::JuceKestovaLib {
class IUndoSystem;
class MessageManager;
namespace DeclarativeUI {
class UIBuilder;
}
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {

class JucedViewComp;

struct EditorShortcutTargets
{
    JuceKestovaLib::IUndoSystem* undo = nullptr;
    bool standaloneHost = false;
    JuceKestovaLib::DeclarativeUI::UIBuilder* builder = nullptr;
    JuceKestovaLib::MessageManager* messages = nullptr; // shows "\"<step>\" Undone !"
    JucedViewComp* root = nullptr;                      // emits "KeyPressedEchap" on Escape
};

enum class EditorShortcut
{
    kNone,
    kFocusSearchBar,
    kUndo,
    kRedo,
    kZoomIn,
    kZoomOut,
};

// Which shortcut a key is, whatever the editor's state: Ctrl+F the search bar; Ctrl+Z undo; Ctrl+Y and Ctrl+Shift+Z
// redo; Ctrl with '+' or the keypad plus, or Ctrl+Shift with '=' (where '+' is typed) zoom in;
// Ctrl with '-' or the keypad minus zoom out.
EditorShortcut ShortcutOf(const juce::KeyPress& key);

// The notice an undo or redo shows: the step's name in double quotes (cut to 147 characters and
// "..." past 150), then the ending.
std::string UndoNotice(const std::string& stepName, const std::string& ending);

// Runs the key's shortcut when it applies now; answers whether the key was used.
// Escape (no modifier) closes the editor's sound store when it is open, then the root emits
// "KeyPressedEchap"; the key is always the editor's.
bool IsPlainEscape(const juce::KeyPress& key);
bool HandleEditorShortcut(const juce::KeyPress& key, const EditorShortcutTargets& targets);

} // namespace Kestova::WrapperLib
