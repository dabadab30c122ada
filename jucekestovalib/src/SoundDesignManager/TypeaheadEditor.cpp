/*
 * Keeps a popup list of matching names in step with a text field. A click refreshes the candidates
 * and typing filters them; both end in UpdateMatches, which creates, fills or hides the popup.
 * Choose takes a name from the popup into the field. While a popup is up, a desktop-wide mouse
 * listener and a timer watch for clicks and focus elsewhere, and HidePopup ends all three
 * together. Apart from that, a state change can make the browser load the first preset of the
 * working list.
 */
#include "jucekestovalib/src/SoundDesignManager/TypeaheadEditor.h"

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cctype>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

// Works byte by byte. The cast to unsigned char matters for UTF-8 text: std::tolower is undefined
// for the negative values such bytes have where char is signed.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::vector<std::string> MatchCandidates(const std::string& text, const std::vector<std::string>& candidates)
{
    const std::string wanted = Lower(text);
    std::vector<std::string> matches;
    // Only the comparison uses lower case: "cut" finds "Filter Cutoff", and the name is returned
    // as it was spelled.
    for (const std::string& candidate : candidates)
        if (Lower(candidate).find(wanted) != std::string::npos)
            matches.push_back(candidate);
    return matches;
}

// ---- Popup ----------------------------------------------------------------------------------------

TypeaheadPopupMenu::TypeaheadPopupMenu(std::string hint) : mHint(std::move(hint))
{
    setOpaque(true);
    setAlwaysOnTop(true);
    mList.setModel(this);
    mList.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(mList);
}

// mMatches is destroyed before mList, so the list has to forget its model first or it could ask
// for rows that are gone.
TypeaheadPopupMenu::~TypeaheadPopupMenu() { mList.setModel(nullptr); }

void TypeaheadPopupMenu::SetMatches(std::vector<std::string> matches)
{
    mMatches = std::move(matches);
    // The list asks getNumRows again here, so mMatches must already be the new one. The repaint
    // covers new names under an unchanged row count.
    mList.updateContent();
    mList.repaint();
}

void TypeaheadPopupMenu::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows past the last one to fill the visible area; those have no name to
    // draw.
    if (row < 0 || row >= getNumRows())
        return;
    g.fillAll(selected ? juce::Colours::white : juce::Colours::black);
    g.setColour(selected ? juce::Colours::black : juce::Colours::white);
    g.drawText(juce::String::fromUTF8(mMatches[static_cast<std::size_t>(row)].c_str()), 0, 0, width, height,
               juce::Justification::centredLeft, true);
}

void TypeaheadPopupMenu::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // The hint is a message, not a parameter name, so a click on it chooses nothing.
    if (row < 0 || row >= getNumRows() || mMatches[static_cast<std::size_t>(row)] == mHint || !mOnChoice)
        return;
    // The choice deletes this popup: the callback is the last thing done.
    const auto choose = mOnChoice;
    choose(mMatches[static_cast<std::size_t>(row)]);
}

void TypeaheadPopupMenu::returnKeyPressed(int row)
{
    if (row < 0 || row >= getNumRows() || !mOnChoice)
        return;
    // A copy, so the call does not depend on the member while it runs. The name passed on is the
    // popup's own string; it stays valid because Choose keeps the popup in mChosenPopup.
    const auto choose = mOnChoice;
    choose(mMatches[static_cast<std::size_t>(row)]);
}

// ---- Field ----------------------------------------------------------------------------------------

TypeaheadEditor::TypeaheadEditor(ControllerSoundDesigner& manager) : mManager(manager)
{
    mField.setTextToShowWhenEmpty("Parameters", juce::Colours::white);
    mField.addListener(this);
    // With true, clicks on the field's inner components are reported too, not only those on the
    // field itself.
    mField.addMouseListener(this, true);
    // Key listeners are asked before the field handles a key, which lets keyPressed take the down
    // arrow first.
    mField.addKeyListener(this);
    mField.onFocusLost = [this] { FieldLostFocus(); };
    addAndMakeVisible(mField);
    mManager.AddObserver(this);
}

// Undoes each registration made outside this object, since the desktop and the manager would
// otherwise keep a pointer to it.
TypeaheadEditor::~TypeaheadEditor()
{
    stopTimer();
    if (mListeningToDesktop)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mPopup.reset();
    mChosenPopup.reset();
    mManager.RemoveObserver(this);
}

void TypeaheadEditor::RefreshCandidates()
{
    if (mManager.AllSameInstrument()) {
        mManager.SetStatus(kStatusBusy, "Retrieving parameters");
        mCandidates.clear();
        WrapperLib::IPresetManager* presets = mManager.GetPresetManager();
        // Without a manager or a wrapper the candidates stay empty, and UpdateMatches then hides
        // the popup.
        WrapperLib::IPresetParamWrapper* wrapper = presets != nullptr ? presets->GetPresetParamWrapper() : nullptr;
        if (wrapper != nullptr) {
            // The names a preset stores: those of the parameters a save selects.
            wrapper->SelectParamsForSave();
            std::vector<std::uint32_t> ids;
            wrapper->GetParamIds(ids, mSlot);
            for (std::uint32_t id : ids)
                mCandidates.push_back(wrapper->GetParamName(id));
        }
        UpdateMatches();
    } else {
        mCandidates.push_back(kHint);
        mManager.SetStatus(kStatusError, kHint);
        mManager.NotifyObservers();
    }
}

void TypeaheadEditor::mouseDown(const juce::MouseEvent& event)
{
    // While the popup is shown the whole desktop's clicks come here: one on the popup is its own.
    if (mPopup != nullptr && (event.eventComponent == mPopup.get() || mPopup->isParentOf(event.eventComponent)))
        return;
    RefreshCandidates();
    // This has to follow the refresh, which may itself open a popup: a click outside the editor
    // must end with none.
    if (event.eventComponent != &mField && !mField.isParentOf(event.eventComponent) && event.eventComponent != this)
        HidePopup();
}

void TypeaheadEditor::textEditorTextChanged(juce::TextEditor&) { UpdateMatches(); }

// Called for each change of text and after a refresh. An existing popup is reused, so its list
// only gets new rows and a new size.
void TypeaheadEditor::UpdateMatches()
{
    mMatches = MatchCandidates(mField.getText().toStdString(), mCandidates);
    if (mMatches.empty()) {
        HidePopup();
        return;
    }
    if (mPopup == nullptr) {
        mPopup = std::make_unique<TypeaheadPopupMenu>(kHint);
        mPopup->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mPopup->setVisible(true);
        // Capturing this holds because the editor owns the popup, so the callback cannot outlive
        // it.
        mPopup->mOnChoice = [this](const std::string& text) { Choose(text); };
        // Keys the popup's list leaves unused reach its parent, the popup, and so this editor.
        mPopup->addKeyListener(this);
        // FieldLostFocus drops the popup but leaves the listener in place, so a new popup can find
        // it already registered. The flag keeps it to one registration.
        if (!mListeningToDesktop) {
            juce::Desktop::getInstance().addGlobalMouseListener(this);
            mListeningToDesktop = true;
        }
        startTimer(200);
    }
    const juce::Rectangle<int> field = mField.getScreenBounds();
    // At most 15 rows show and the list scrolls for the rest. With rows 22 high, 3 matches give a
    // height of 66 and 40 matches give 330. A field 200 wide gets a popup 500 wide.
    const int rows = std::min(15, static_cast<int>(mMatches.size()));
    mPopup->setBounds(field.getX(), field.getBottom(), static_cast<int>(2.5 * field.getWidth()),
                      rows * mPopup->GetList().getRowHeight());
    mPopup->SetMatches(mMatches);
}

void TypeaheadEditor::Choose(const std::string& text)
{
    // No change message is sent: it would run UpdateMatches, which could open the popup again on
    // the name just chosen.
    mField.setText(juce::String::fromUTF8(text.c_str()), false);
    // The click or key that chose runs inside the popup: it is hidden now and deleted at the next
    // choice or with the editor (a message posted to delete it is lost when the loop ends first).
    if (mPopup != nullptr) {
        mPopup->setVisible(false);
        // The assignment deletes the popup of an earlier choice, not the one whose handler is
        // running now.
        mChosenPopup = std::move(mPopup);
    }
    // mPopup is empty after the move, so this only stops the timer and removes the desktop
    // listener.
    HidePopup();
}

void TypeaheadEditor::HidePopup()
{
    mPopup.reset();
    stopTimer();
    if (mListeningToDesktop) {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mListeningToDesktop = false;
    }
}

bool TypeaheadEditor::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == &mField) {
        if (key.getKeyCode() == juce::KeyPress::downKey && !key.getModifiers().isAnyModifierKeyDown()) {
            if (mPopup != nullptr) {
                mPopup->toFront(true);
                mPopup->GetList().grabKeyboardFocus();
                mPopup->GetList().selectRow(0);
            }
            // The plain down arrow is used up even without a popup, so it never moves the caret in
            // the field.
            return true;
        }
        return false;
    }
    if (mPopup != nullptr && origin == mPopup.get()) {
        // A key the list did not use goes on in the field.
        mField.toFront(true);
        mField.grabKeyboardFocus();
        // Calling the field directly passes by its key listeners, so the key does not come back
        // here. The result tells JUCE whether the field used it.
        return mField.keyPressed(key);
    }
    return false;
}

// Drops only the popup. The timer and the desktop listener go at a later tick, once the focus is
// outside the editor.
void TypeaheadEditor::FieldLostFocus()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (mPopup != nullptr && focused != mPopup.get() && !mPopup->isParentOf(focused))
        mPopup.reset();
}

void TypeaheadEditor::timerCallback()
{
    // The popup stays on top of other windows, so it must go when another application comes to the
    // front.
    if (!juce::Process::isForegroundProcess()) {
        HidePopup();
        return;
    }
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool onEditor = focused == this || isParentOf(focused);
    if (mPopup != nullptr) {
        if (!onEditor && focused != mPopup.get() && !mPopup->isParentOf(focused))
            HidePopup();
    } else if (!onEditor) {
        // The popup is already gone here; the call ends the timer and the desktop listener that
        // were left running.
        HidePopup();
    }
}

void TypeaheadEditor::OnStateChanged(std::int32_t& mode)
{
    // An empty working list notifies the observers again while it is read.
    if (mode != 2 || !mManager.AllSameInstrument() || mInStateChange)
        return;
    // Nested notifications return early while this is set. The setter puts the old value back on
    // every way out, the exception below included.
    const juce::ScopedValueSetter<bool> inside(mInStateChange, true);
    WrapperLib::PluginBrowserController* browser = mManager.GetBrowser();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const std::vector<PresetDataId> list = mManager.GetPresetsOfSelectedPack();
    if (list.empty())
        return;
    WrapperLib::IPresetManager* presets = mManager.GetPresetManager();
    // Only the names are compared: if the first preset of the list has the name of the current
    // one, nothing is loaded.
    if (presets != nullptr && presets->GetCurrentPresetId().mName != list.front().mName)
        browser->LoadPresetFile(0, browser->FindPresetFilePath(list.front(), true), true);
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
