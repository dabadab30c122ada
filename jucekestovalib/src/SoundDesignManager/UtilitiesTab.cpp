/*
 * Builds the page's rows of controls and turns each button press into a call on the manager. Batch
 * edits read the widgets first and hand copies of the values to a task, so the task never touches
 * the page. The operator box decides what the parameter row does: a comparison filters the
 * presets, while "=" and "New" set the parameter. ValueFieldFollowsOperator keeps the button text
 * and the accepted input in line with that choice.
 */
#include "jucekestovalib/src/SoundDesignManager/UtilitiesTab.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

const juce::Colour kGreenButton(0xFF008000u), kOrangeButton(0xFFFFA500u), kGreyButton(0xFF47464Du);
constexpr int kLastInstrument = 60;
constexpr const char* kDigits = "0123456789.";

// Compares with the exact texts the constructor adds to the operator box, so the two must change
// together.
bool SetsParameter(const juce::String& text) { return text == "=" || text == "New"; }

} // namespace

// mParameter is declared before mManager and so is built first. It takes the constructor's
// argument because the member reference is not bound yet at that point.
TabUtils::TabUtils(ControllerSoundDesigner& manager) : mParameter(manager), mManager(manager)
{
    for (juce::Label* label : {&mAffixLabel, &mFormatLabel, &mParameterLabel, &mInstrumentLabel})
        label->setColour(juce::Label::textColourId, juce::Colours::white);
    mPrefixSuffix.addItem("Prefix", 1);
    mPrefixSuffix.addItem("Suffix", 2);
    mAddRemove.addItem("Add", 1);
    mAddRemove.addItem("Remove", 2);
    mOperator.addSectionHeading("Get");
    int id = 1;
    // The comparisons take ids 1 to 6; "=" and "New" follow with 7 and 8. Section headings have no
    // id and cannot be chosen.
    for (const char* text : {"==", ">=", "<=", ">", "<", "!="})
        mOperator.addItem(text, id++);
    mOperator.addSectionHeading("Set");
    mOperator.addItem("=", 7);
    mOperator.addItem("New", 8);
    mInstrument.setTextWhenNothingSelected("Instrument");
    // Ids are the table index plus one, because 0 means "nothing selected" in a JUCE combo box:
    // index 0 gets id 1 and index 60 gets id 61. Rows without a name are left out.
    for (unsigned index = 0; index <= kLastInstrument; ++index)
        if (const std::string name = GetInstrumentName(index); !name.empty())
            mInstrument.addItem(juce::String::fromUTF8(name.c_str()), static_cast<int>(index) + 1);
    for (juce::ComboBox* box : {&mPrefixSuffix, &mAddRemove, &mOperator, &mInstrument})
        box->setJustificationType(juce::Justification::centred);
    // Starts each box on its first entry. The message arrives later through the message loop, by
    // which time the operator box has its listener, so ValueFieldFollowsOperator runs once for the
    // initial "==".
    for (juce::ComboBox* box : {&mPrefixSuffix, &mAddRemove, &mOperator})
        box->setSelectedId(1, juce::sendNotificationAsync);
    // The same limits as for a comparison, which is the initial operator: ten characters, digits
    // and points only, so "12.5" can be typed and "-1" cannot.
    mValue.setInputRestrictions(10, kDigits);
    mParameter.SetParameterSlot(0);

    for (juce::TextButton* button : {&mAffixButton, &mFormatButton, &mGetButton, &mInstrumentButton,
                                     &mResetMacrosButton, &mReloadButton, &mCheckButton}) {
        const juce::Colour colour = button == &mReloadButton  ? kOrangeButton
                                    : button == &mCheckButton ? kGreyButton
                                                              : kGreenButton;
        button->setColour(juce::TextButton::buttonColourId, colour);
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setLookAndFeel(&mLook);
        button->addListener(this);
    }
    mOperator.addListener(this);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &mAffixLabel, &mAffix, &mPrefixSuffix, &mAddRemove, &mAffixButton, &mFormatLabel, &mFormatButton,
             &mCheckButton, &mParameterLabel, &mParameter, &mOperator, &mValue, &mGetButton, &mReloadButton,
             &mInstrumentLabel, &mInstrument, &mInstrumentButton, &mResetMacrosButton})
        addAndMakeVisible(child);
    mManager.AddObserver(this);
}

// The buttons let go of mLook, a member of this page, before the members are destroyed.
TabUtils::~TabUtils()
{
    mManager.RemoveObserver(this);
    for (juce::TextButton* button : {&mAffixButton, &mFormatButton, &mGetButton, &mInstrumentButton,
                                     &mResetMacrosButton, &mReloadButton, &mCheckButton})
        button->setLookAndFeel(nullptr);
}

void TabUtils::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kPageBackground));
    g.setColour(juce::Colours::white);
    // An eighth of the height is four of resized's row heights, so the frame encloses the
    // instrument and macro rows. At a height of 640 it runs from 80 to 160, with those rows at 80
    // and 120.
    g.drawRect(0, getHeight() / 8, getWidth(), getHeight() / 8, 2);
}

void TabUtils::resized()
{
    const int w = getWidth(), h = getHeight();
    // One row is a 32nd of the height, and most rows start two heights apart, which leaves an
    // empty row between them.
    const int r = h / 32;
    // Left to right along a row, each piece no wider than what the row has left.
    auto place = [w](juce::Component& c, int& x, int y, int width, int height) {
        // Never negative: once a row is full, further pieces get width 0 and x stays at the right
        // edge.
        const int fitted = std::max(0, std::min(width, w - x));
        c.setBounds(x, y, fitted, height);
        x += fitted;
    };
    int y = 0, x = 0;
    place(mAffixLabel, x, y, w / 5, r);
    place(mAffix, x, y, w / 10 + w / 5, r);
    // Later rows line their controls up here, after the label and the affix field. At a width of
    // 1000 that is 200 + 300 = 500.
    const int column = x;
    place(mPrefixSuffix, x, y, w / 5, r);
    place(mAddRemove, x, y, w / 5, r);
    place(mAffixButton, x, y, w / 10, r);

    y += 2 * r;
    x = 0;
    place(mFormatLabel, x, y, w / 5, r);
    x = column;
    place(mFormatButton, x, y, w / 10, r);

    y += 2 * r;
    x = 0;
    place(mInstrumentLabel, x, y, w / 5, r);
    x = column;
    place(mInstrument, x, y, 2 * w / 5, r);
    place(mInstrumentButton, x, y, w / 10, r);

    y += 2 * r;
    x = w / 2;
    place(mResetMacrosButton, x, y, w / 4, r);

    y += 2 * r;
    x = 0;
    // The label gets 4 pixels more than a row, and the controls follow directly below it without
    // an empty row.
    place(mParameterLabel, x, y, w, r + 4);
    y += r + 4;
    x = 0;
    place(mCheckButton, x, y, w / 10, r);
    place(mParameter, x, y, w / 5, r);
    place(mOperator, x, y, w / 5, r);
    place(mValue, x, y, w / 5, r);
    place(mGetButton, x, y, w / 10, r);
    place(mReloadButton, x, y, w / 10, r);
}

void TabUtils::buttonClicked(juce::Button* button)
{
    // A plain pointer for the lambdas to copy, so they capture the manager and not this page.
    ControllerSoundDesigner* manager = &mManager;
    if (button == &mAffixButton) {
        // Only the second entry's id means suffix or remove; anything else, no selection included,
        // counts as prefix or add.
        const bool prefix = mPrefixSuffix.getSelectedId() != 2;
        const bool add = mAddRemove.getSelectedId() != 2;
        const std::string affix = mAffix.getText().toStdString();
        mManager.RunTask([manager, prefix, add, affix] { manager->SetAffix(prefix, add, affix); }, true);
    } else if (button == &mFormatButton) {
        mManager.RunTask([manager] { manager->FormatNames(); }, true);
    } else if (button == &mResetMacrosButton) {
        mManager.ResetMacros();
    } else if (button == &mCheckButton) {
        mManager.CheckInstruments();
        // CheckInstruments has to run first, as this reads the result it leaves. The same result
        // decides whether the parameter field offers names.
        if (mManager.AllSameInstrument())
            mManager.SetStatus(kStatusDone, "All presets shared the same instrument");
        else
            mManager.SetStatus(kStatusError, "All presets doesnt share the same instrument");
    } else if (button == &mReloadButton) {
        mManager.LoadPack(mManager.GetSelectedPackName());
    } else if (button == &mInstrumentButton) {
        // Nothing chosen names the instrument table's empty row, which no preset can carry: said
        // here, before a task starts.
        if (mInstrument.getSelectedId() == 0) {
            CLog::LogMessage("common", LOG_ERROR, "Sound design: no instrument chosen to set");
            mManager.SetStatus(kStatusError, "Choose an instrument first");
            mManager.NotifyObservers();
            return;
        }
        // The name is turned into an index before the task starts, so the task gets a plain
        // number.
        const std::int32_t instrument = GetInstrumentIndexFromName(mInstrument.getText().toStdString());
        mManager.RunTask([manager, instrument] { manager->SetInstrumentId(instrument); }, true);
    } else if (button == &mGetButton) {
        RunParameterAction();
    }
}

void TabUtils::RunParameterAction()
{
    // Filtering and setting both begin with the call the reload button makes. It comes before the
    // value is checked, so the pack is reloaded even when the value is then refused.
    mManager.LoadPack(mManager.GetSelectedPackName());
    ControllerSoundDesigner* manager = &mManager;
    const juce::String op = mOperator.getText();
    const std::string name = mParameter.GetField().getText().toStdString();
    const std::string value = mValue.getText().toStdString();
    if (SetsParameter(op)) {
        const bool create = op == "New";
        // The value goes on as text, without the number test below, which applies only to
        // comparisons.
        mManager.RunTask([manager, name, value, create] { manager->SetParameterOnAllPresets(name, value, create); },
                         true);
        return;
    }
    if (value.empty() || !ControllerSoundDesigner::IsNumber(value)) {
        mManager.SetStatus(kStatusError, "Wrong value");
        mManager.NotifyObservers();
        return;
    }
    // The first character and the length together identify the operator: ">=" has length 2 and
    // gives kGreaterOrEqual, ">" has length 1 and gives kGreater. An empty or unknown text leaves
    // -1, and no task is started.
    std::int32_t comparison = -1;
    if (op.length() == 2 && op[0] == '=')
        comparison = kEqual;
    else if (op.length() == 2 && op[0] == '<')
        comparison = kLessOrEqual;
    else if (op.length() == 2 && op[0] == '>')
        comparison = kGreaterOrEqual;
    else if (op.length() == 1 && op[0] == '<')
        comparison = kLess;
    else if (op.length() == 1 && op[0] == '>')
        comparison = kGreater;
    else if (op.length() == 2 && op[0] == '!')
        comparison = kNotEqual;
    if (comparison < 0)
        return;
    const float reference = std::strtof(value.c_str(), nullptr);
    mManager.RunTask([manager, name, comparison, reference] {
        manager->FilterPresetsByParameter(name, comparison, reference);
    }, true);
}

void TabUtils::ValueFieldFollowsOperator()
{
    if (SetsParameter(mOperator.getText())) {
        mGetButton.setButtonText("SET");
        // No length limit and no character filter: a value to set may be any text.
        mValue.setInputRestrictions(0, {});
    } else {
        mGetButton.setButtonText("GET");
        // Must match the limits the constructor gives the field.
        mValue.setInputRestrictions(10, kDigits);
    }
}

void TabUtils::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &mOperator)
        ValueFieldFollowsOperator();
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
