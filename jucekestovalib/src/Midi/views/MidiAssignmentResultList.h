#pragma once

// The table of the MIDI-learn assignments of the working configuration: channel, controller, the
// assigned parameter and two small sliders for the assignment's range. It also drives MIDI learn:
// learn is on exactly while the list shows, a click on a row makes its parameter the learn target
// (a second click clears it), "Midi Assign From List" offers every MIDI-assignable parameter as a
// target, a right click switches a row between absolute and relative, and Delete withdraws the
// selected assignments. It follows the configuration manager's notices, so it always mirrors the
// working configuration. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/widgets/ResultList.h"
#include "jucekestovalib/src/widgets/ResultListHeader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

class Button;
class IMidiAssignmentManager;

namespace DeclarativeUI {
class MidiMinMaxSlider;
class IParameterController;
class IParameterControllerGenerator;
} // namespace DeclarativeUI

struct MidiAssignmentRow
{
    std::unique_ptr<DeclarativeUI::IParameterController> mController;
    std::int32_t mParamId = -1;
    std::int32_t mChannel = -1;
    std::int32_t mControllerNumber = -1;
    float mMin = -1.0f;
    float mMax = -1.0f;
    // The row's assignment was withdrawn while it showed: it stays until the next rebuild.
    bool mKeep = false;
    std::unique_ptr<DeclarativeUI::MidiMinMaxSlider> mMinSlider;
    std::unique_ptr<DeclarativeUI::MidiMinMaxSlider> mMaxSlider;
};

struct MidiSliderStyle
{
    std::int32_t mMargin = 0;
    juce::Colour mEmptyColour;
    juce::Colour mFillColour;
    juce::Colour mBorderColour;
    float mBorderThickness = 0.0f;
    juce::Colour mTextColour;
    float mBackgroundTransparency = 0.0f;
};

class MidiAssigmentResultList : public ResultList,
                                public SRows<MidiAssignmentRow>,
                                public MidiConfigManager::IListener,
                                public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int kColumnCount = 5;
    static constexpr const char* kAssignButtonName = "Midi Assign From List";

    // Shows `menu` at `target` and answers the chosen id (0: dismissed). Without a runner the
    // menus open asynchronously; tests and scripted input put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& target)>;
    static void SetMenuRunner(MenuRunner runner);

    MidiAssigmentResultList(const std::string& name, const ResultListAttributes& attributes,
                            const MidiSliderStyle& style, WrapperLib::IPresetManager* presetManager,
                            IMidiAssignmentManager* midi, DeclarativeUI::IParameterControllerGenerator* generator);
    ~MidiAssigmentResultList() override;

    // Widget factory entry of "midiassignmentresultlist": every slider-style attribute is required.
    static std::unique_ptr<MidiAssigmentResultList> Create(XmlNode* element, const std::string& name,
                                                           DeclarativeUI::BuilderContext& context,
                                                           WrapperLib::IPresetManager* presetManager,
                                                           IMidiAssignmentManager* midi,
                                                           DeclarativeUI::IParameterControllerGenerator* generator);

    // ISRows
    std::string GetCellText(int row, int column) override;
    void OnRowsChanged() override;

    // MidiConfigManager::IListener
    void OnMidiConfigChanged() override { RebuildRows(); }
    void OnLearnTargetChanged(std::int32_t paramId) override;
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, float min,
                             float max) override;
    void OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, float min, float max) override;

    // DeclarativeUI::ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;
    void ShowingChanged(bool showing) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void RebuildRows();
    void DeleteSelectedAssignments();
    // The parameter menu of "Midi Assign From List"; `at` places it.
    void ShowAssignFromListMenu(juce::Component& at);
    // The absolute/relative menu of a row.
    void ShowModeMenu(int row);

    const std::vector<MidiAssignmentRow>& GetRows() const { return mRowData; }

protected:
    void HandleClick(int kind) override;

private:
    MidiAssignmentRow MakeRow(std::unique_ptr<DeclarativeUI::IParameterController> controller,
                              const MidiAssignmentConfig& config, std::int32_t channel, std::int32_t controllerNumber,
                              int y);
    void PlaceSlider(DeclarativeUI::MidiMinMaxSlider& slider, int column, int y);
    void DropWaitingRows(bool keptToo);
    void ClearSelection();
    int FindRow(std::int32_t controller, std::int32_t channel) const;
    std::string ControlText(const DeclarativeUI::IParameterController* controller) const;
    std::unique_ptr<DeclarativeUI::IParameterController> MakeController(std::int32_t paramId);
    // Runs the menu through the runner, or asynchronously; `choose` gets the chosen id.
    void RunMenu(juce::PopupMenu& menu, juce::Component& target, bool atMouse, std::function<void(int)> choose);

    WrapperLib::IPresetManager* mPresetManager;
    IMidiAssignmentManager* mMidi;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    Button* mAssignButton = nullptr;
    MidiSliderStyle mStyle;
    bool mDeletable = true;
    bool mSelectionClick = false;
    bool mShown = false;
};

class MidiAssigmentResultListHeader : public ResultListHeader
{
public:
    MidiAssigmentResultListHeader(const std::string& name, const ResultListAttributes& attributes);
    static std::unique_ptr<MidiAssigmentResultListHeader> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
};

} // namespace Kestova::JuceKestovaLib
