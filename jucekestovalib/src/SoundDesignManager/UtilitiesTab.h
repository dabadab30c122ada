#pragma once

// The "Utilities" page of the sound design manager: the rows that start the batch edits of the
// working list (an affix added or removed, names formatted, the instrument set, the macros
// reset), the instrument check, and the parameter filter and bulk set with its typeahead name
// field. The edits run as the manager's tasks; the page keeps no state of its own. Message thread.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"
#include "jucekestovalib/src/SoundDesignManager/TypeaheadEditor.h"

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class TabUtils : public juce::Component,
                 public juce::Button::Listener,
                 public juce::ComboBox::Listener,
                 public ObserverSoundDesigner
{
public:
    explicit TabUtils(ControllerSoundDesigner& manager);
    ~TabUtils() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t&) override {}

    juce::TextEditor& GetAffixField() { return mAffix; }
    juce::ComboBox& GetAffixPlace() { return mPrefixSuffix; }
    juce::ComboBox& GetAffixAction() { return mAddRemove; }
    juce::TextButton& GetAffixButton() { return mAffixButton; }
    juce::TextButton& GetFormatButton() { return mFormatButton; }
    juce::TextButton& GetCheckButton() { return mCheckButton; }
    TypeaheadEditor& GetParameterField() { return mParameter; }
    juce::ComboBox& GetOperator() { return mOperator; }
    juce::TextEditor& GetValueField() { return mValue; }
    juce::TextButton& GetParameterButton() { return mGetButton; }
    juce::TextButton& GetReloadButton() { return mReloadButton; }
    juce::ComboBox& GetInstrumentBox() { return mInstrument; }
    juce::TextButton& GetInstrumentButton() { return mInstrumentButton; }
    juce::TextButton& GetResetMacrosButton() { return mResetMacrosButton; }

private:
    void RunParameterAction();
    void ValueFieldFollowsOperator();

    SDLookAndFeel mLook;
    juce::Label mAffixLabel{{}, "Add/Remove affix"};
    juce::TextEditor mAffix;
    juce::ComboBox mPrefixSuffix, mAddRemove;
    juce::TextButton mAffixButton{"OK"};
    juce::Label mFormatLabel{{}, "Format Name"};
    juce::TextButton mFormatButton{"AAA -> Aaa"};
    juce::TextButton mCheckButton{"Check"};
    juce::Label mParameterLabel{{}, "Get/Set Parameter"};
    TypeaheadEditor mParameter;
    juce::ComboBox mOperator;
    juce::TextEditor mValue;
    juce::TextButton mGetButton{"GET"};
    juce::TextButton mReloadButton{"Reset RL"};
    juce::Label mInstrumentLabel{{}, "Set Instrument ID"};
    juce::ComboBox mInstrument;
    juce::TextButton mInstrumentButton{"SET"};
    juce::TextButton mResetMacrosButton{"ResetMacros"};
    ControllerSoundDesigner& mManager;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
