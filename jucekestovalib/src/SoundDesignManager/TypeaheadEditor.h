#pragma once

// The parameter-name field of the "Utilities" page: as the designer types, the plug-in's preset
// parameter names that contain the text (case-insensitive) fill a popup list under the field, from
// which a name is taken with the mouse or the keyboard (down arrow into the list, return to take
// it). The names are offered only once the instrument check found one instrument for the whole
// working list; before that the field's only candidate is the hint to press "Check". Message
// thread only.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// The candidates whose lower-cased form holds the lower-cased text anywhere (every candidate for
// an empty text), in the candidates' order and spelling.
std::vector<std::string> MatchCandidates(const std::string& text, const std::vector<std::string>& candidates);

class TypeaheadPopupMenu : public juce::Component, public juce::ListBoxModel
{
public:
    explicit TypeaheadPopupMenu(std::string hint);
    ~TypeaheadPopupMenu() override;
    int getNumRows() override { return static_cast<int>(mMatches.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void returnKeyPressed(int row) override;
    void resized() override { mList.setBounds(getLocalBounds()); }

    void SetMatches(std::vector<std::string> matches);
    std::function<void(const std::string&)> mOnChoice;
    juce::ListBox& GetList() { return mList; }
    const std::vector<std::string>& GetMatches() const { return mMatches; }

private:
    juce::ListBox mList;
    std::vector<std::string> mMatches;
    std::string mHint;
};

class TypeaheadEditor : public juce::Component,
                        public juce::TextEditor::Listener,
                        public juce::KeyListener,
                        public ObserverSoundDesigner,
                        private juce::Timer
{
public:
    static constexpr const char* kHint = "Press Check ! The instrument must be the same for all presets";

    explicit TypeaheadEditor(ControllerSoundDesigner& manager);
    ~TypeaheadEditor() override;

    void resized() override { mField.setBounds(getLocalBounds()); }
    void mouseDown(const juce::MouseEvent& event) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t& mode) override;

    // The names offered: the plug-in's parameter names after a positive check, the hint otherwise.
    void RefreshCandidates();
    void UpdateMatches();
    void HidePopup();
    void SetParameterSlot(std::int32_t slot) { mSlot = slot; }

    juce::TextEditor& GetField() { return mField; }
    TypeaheadPopupMenu* GetPopup() const { return mPopup.get(); }
    const std::vector<std::string>& GetCandidates() const { return mCandidates; }
    const std::vector<std::string>& GetMatches() const { return mMatches; }

private:
    void timerCallback() override;
    void Choose(const std::string& text);
    // The popup goes unless the focus went into it.
    void FieldLostFocus();

    std::vector<std::string> mMatches;
    std::unique_ptr<TypeaheadPopupMenu> mPopup;
    std::unique_ptr<TypeaheadPopupMenu> mChosenPopup; // hidden: its own click chose
    std::vector<std::string> mCandidates;
    juce::TextEditor mField;
    ControllerSoundDesigner& mManager;
    std::int32_t mSlot = 1;
    bool mListeningToDesktop = false;
    bool mInStateChange = false;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
