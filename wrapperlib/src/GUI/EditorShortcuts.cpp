#include "wrapperlib/src/GUI/EditorShortcuts.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/SoundStore/SoundStore.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

namespace Kestova::WrapperLib {

namespace {
constexpr std::size_t kNoticeNameLimit = 150;
constexpr std::size_t kNoticeNameCut = 147;
// JUCE's X11 peers report the keypad minus as the soft hyphen (U+00AD).
constexpr int kKeypadMinusOnX11 = 0xAD;
} // namespace

EditorShortcut ShortcutOf(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers().withoutMouseButtons();
    const bool ctrlOnly = modifiers == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    const bool ctrlShift = modifiers == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    const int code = key.getKeyCode();
    const int letter = juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(code));
    if (ctrlOnly && letter == 'f')
        return EditorShortcut::kFocusSearchBar;
    if (ctrlOnly && letter == 'z')
        return EditorShortcut::kUndo;
    if ((ctrlOnly && letter == 'y') || (ctrlShift && letter == 'z'))
        return EditorShortcut::kRedo;
    if ((ctrlOnly && (code == '+' || code == juce::KeyPress::numberPadAdd)) || (ctrlShift && (code == '=' || code == '+')))
        return EditorShortcut::kZoomIn;
    if (ctrlOnly && (code == '-' || code == juce::KeyPress::numberPadSubtract || code == kKeypadMinusOnX11))
        return EditorShortcut::kZoomOut;
    return EditorShortcut::kNone;
}

std::string UndoNotice(const std::string& stepName, const std::string& ending)
{
    std::string start = "\"" + stepName;
    if (start.size() > kNoticeNameLimit)
        start = start.substr(0, kNoticeNameCut) + "...";
    return start + "\"" + ending;
}

bool IsPlainEscape(const juce::KeyPress& key)
{
    const juce::juce_wchar text = key.getTextCharacter();
    return key.getKeyCode() == juce::KeyPress::escapeKey && !key.getModifiers().withoutMouseButtons().isAnyModifierKeyDown() &&
           (text == 0 || text == 27);
}

bool HandleEditorShortcut(const juce::KeyPress& key, const EditorShortcutTargets& targets)
{
    if (ShortcutOf(key) == EditorShortcut::kFocusSearchBar) {
        if (targets.builder == nullptr)
            return true;
        // The search bar the user sees takes the keys: the store's own while the store covers
        // the browser; else the browser's, its page opened first when another page shows.
        if (auto* store = dynamic_cast<SoundStore::SoundStore*>(targets.builder->FindComponent("Sound Store"));
            store != nullptr && store->isShowing() && store->FocusSearchBar())
            return true;
        if (JuceKestovaLib::DeclarativeUI::SmartComponent* browser = targets.builder->FindComponent("Preset Browser");
            browser != nullptr && !browser->isVisible())
            browser->Show({});
        targets.builder->FocusSearchBar();
        return true;
    }
    // Escape closes an open store, whichever widget had the focus; the key is the editor's.
    if (IsPlainEscape(key)) {
        if (targets.builder != nullptr)
            if (auto* store = dynamic_cast<SoundStore::SoundStore*>(targets.builder->FindComponent("Sound Store"));
                store != nullptr && store->isVisible())
                store->CloseStore();
        if (targets.root != nullptr)
            targets.root->EmitKeyPressedEchap();
        return true;
    }
    switch (ShortcutOf(key)) {
    case EditorShortcut::kUndo:
        if (targets.undo == nullptr || !targets.standaloneHost || !targets.undo->CanUndo())
            return false;
        if (targets.messages != nullptr)
            targets.messages->HoldMessage(
                UndoNotice(targets.undo->GetTransactionText(targets.undo->GetCurrentIndex()), " Undone !"));
        targets.undo->Undo();
        return true;
    case EditorShortcut::kRedo:
        if (targets.undo == nullptr || !targets.standaloneHost || !targets.undo->CanRedo())
            return false;
        if (targets.messages != nullptr)
            targets.messages->HoldMessage(
                UndoNotice(targets.undo->GetTransactionText(targets.undo->GetCurrentIndex() + 1), " Redone !"));
        targets.undo->Redo();
        return true;
    case EditorShortcut::kZoomIn:
        if (targets.builder == nullptr)
            return false;
        targets.builder->ZoomIn();
        return true;
    case EditorShortcut::kZoomOut:
        if (targets.builder == nullptr)
            return false;
        targets.builder->ZoomOut();
        return true;
    case EditorShortcut::kFocusSearchBar:
    case EditorShortcut::kNone:
        break;
    }
    return false;
}

} // namespace Kestova::WrapperLib
