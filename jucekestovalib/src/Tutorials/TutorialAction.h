#pragma once

// "tuto_action": the tutorial player of the editor. It holds the tutorials read from the
// tutorial files, binds the tutorial widgets by name once the whole GUI exists (focus overlay,
// tutorial list with its text box, text display, title, main panel, text viewport), and runs a
// tutorial step by step: each step may load a preset, set parameters and call slots on entry,
// then shows its frame and texts and waits for its condition (a click or drag on a listened
// component, a parameter change, a signal, the Next button, a timer). It also offers a welcome
// tour at the first start and keeps one help tutorial per host ready. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IScreenCheck.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/Tutorials/TutorialModel.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include "basictools/xml/XmlTools.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::JuceKestovaLib {

class TutoFocusComponent;
class TutoListComponent;
class TutoTextDisplay;
class ZoomableComponent;

class TutorialAction : public DeclarativeUI::ISmartComponentListener,
                       public DeclarativeUI::IScreenCheck,
                       public Actions::ActionBinding,
                       public DeclarativeUI::Slots,
                       public DeclarativeUI::Signals,
                       private juce::Timer
{
public:
    // The factory entry of "tuto_action": reads the user's tutorials (UserTutorialsFolder) and then
    // those shipped in the resources' "gui_xml/tutorials" folder (or "tuto-folder"), a shipped one
    // named like one of the user's left out; a malformed tutorial file is logged and left out.
    // "toolbar" names the preset toolbar whose "TutoClicked" the welcome offer's Yes emits
    // (default "ToolbarPreset").
    static std::unique_ptr<TutorialAction> Create(XmlNode* element, const std::string& name,
                                                  DeclarativeUI::UIBuilder& builder);
    // `paramIds`: the host-name parameter first (kNoParamId when there is none), then every
    // parameter the tutorials name.
    TutorialAction(const std::string& name, DeclarativeUI::UIBuilder& builder,
                   const std::vector<std::uint32_t>& paramIds, std::vector<Tutorial> tutorials,
                   std::string tutorialsFolder);
    ~TutorialAction() override;

    // ---- Queries ----------------------------------------------------------------------------
    std::vector<std::string> GetTutorialNames() const;
    // Category -> its tutorials' names in list order; categories in byte-wise order.
    std::map<std::string, std::vector<std::string>> GetTutorialsByCategory() const;
    std::int32_t FindTutorialByName(const std::string& name) const;
    static std::string GetTutorialDisplayName(const std::string& name);
    const std::vector<Tutorial>& GetTutorials() const { return mTutorials; }
    // Where the tutorials are written: the per-user folder when there is one, else the shipped one.
    const std::string& GetTutorialsFolder() const { return mTutorialsFolder; }
    // "<per-user product folder>/gui_xml/tutorials"; empty without a per-user folder.
    static std::string UserTutorialsFolder();
    const std::string& GetHostName() const { return mHostName; }
    std::int32_t GetCurrentTutorialIndex() const { return mCurrentTutorialIndex; }
    const TutorialStep* GetCurrentStep() const { return mCurrentStep; }
    std::size_t GetStepPosition() const { return mStepPosition; }

    // ---- Control ----------------------------------------------------------------------------
    // Starts on the user's request: with a modified sound the user is asked first.
    void LaunchTutorial(std::int32_t index);
    // An index outside the list is ignored.
    void StartTutorial(std::int32_t index);
    void NextStep();
    // Replaces the list (the tutorial editor's files read again); a running tutorial is closed
    // first. The parameters bound at creation stay bound.
    void ReplaceTutorials(std::vector<Tutorial> tutorials)
    {
        if (mCurrentTutorialIndex >= 0)
            CloseTutorial();
        mTutorials = std::move(tutorials);
    }
    void CloseTutorial();
    // Every tutorial started and stepped through once, so that a step naming a component this
    // screen lacks is found: the first failure as "Tutorial <name>: <reason>", else empty.
    std::string CheckAgainstScreen() override;
    void OnStepCondition(TutorialCondition condition, std::int32_t parameter);
    // Starts the step timer (the list's Next button with a waiting time).
    void StartStepTimer(int milliseconds) { startTimer(milliseconds); }
    bool IsStepTimerRunning() const { return isTimerRunning(); }

    // ---- Listener and binding --------------------------------------------------------------
    void onGuiLoaded() override { InitAfterGUIBuilt(); }
    void InitAfterGUIBuilt();
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    bool CreateSignal(const std::string& name) override;

    // The host name the host-name parameter's item text gives ("Ableton Live 11 Suite" ->
    // "Ableton Live").
    static std::string ReduceHostName(const std::string& itemText);

    TutoFocusComponent* GetFocusOverlay() const { return mFocus; }
    TutoListComponent* GetTutorialList() const { return mList; }
    TutoTextDisplay* GetTextDisplay() const { return mTextDisplay; }

private:
    void timerCallback() override;
    void ApplyStep(const TutorialStep& step);
    void LoadPreset(const std::string& path);
    void SendSignal(const TutorialSignalSend& send);
    void ConnectStepSignal(bool connect);
    void StopListening();
    void Listen(DeclarativeUI::SmartComponent* component);
    void Emit(const char* which, int value = -1);
    void OfferWelcomeTour();
    DeclarativeUI::SmartComponent* Component(const std::string& name) const;
    DeclarativeUI::Signals* SignalsOwner(const std::string& name) const;
    // Exceptions from the step machine reach a click, a slot or the timer: logged there.
    template <typename F>
    void Guarded(const char* what, F&& body);

    DeclarativeUI::UIBuilder& mBuilder;
    WrapperLib::IPresetManager* mPresetManager;
    std::vector<Tutorial> mTutorials;
    std::string mTutorialsFolder;
    std::vector<TutorialStep> mCurrentSteps;
    const TutorialStep* mCurrentStep = nullptr;
    std::int32_t mCurrentTutorialIndex = -1;
    std::set<DeclarativeUI::SmartComponent*> mListened;
    TutoFocusComponent* mFocus = nullptr;
    DeclarativeUI::SmartComponent* mMain = nullptr;
    TutoListComponent* mList = nullptr;
    TutoTextDisplay* mTextDisplay = nullptr;
    DeclarativeUI::SmartComponent* mTitle = nullptr;
    ZoomableComponent* mTextViewport = nullptr;
    bool mDragInProgress = false;
    std::int32_t mDraggedParameter = -1;
    std::size_t mStepPosition = 0;
    std::string mHostName;
    std::string mToolbarName = "ToolbarPreset";

    DeclarativeUI::Signal<void(int)> mTutoLaunched;
    DeclarativeUI::Signal<void()> mTutoLaunchedVoid;
    DeclarativeUI::Signal<void()> mTutoClosedVoid;
    DeclarativeUI::Signal<void()> mTutoHelpLaunched;
    DeclarativeUI::Signal<void(const std::string&, int)> mLoadPreset;

    // One carrier per signature, made when a slot call first needs it.
    std::unique_ptr<DeclarativeUI::Signal<void()>> mPreVoid;
    std::unique_ptr<DeclarativeUI::Signal<void(int)>> mPreInt;
    std::unique_ptr<DeclarativeUI::Signal<void(int, int)>> mPreIntInt;
    std::unique_ptr<DeclarativeUI::Signal<void(int, float)>> mPreIntFloat;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&)>> mPreString;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&, const std::string&)>> mPreStringString;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&, int)>> mPreStringInt;
    std::unique_ptr<DeclarativeUI::Signal<void(const std::string&, int, int)>> mPreStringIntInt;
    std::unique_ptr<DeclarativeUI::Signal<void(double)>> mPreDouble;
    std::unique_ptr<DeclarativeUI::Signal<void(double, double)>> mPreDoubleDouble;
    std::unique_ptr<DeclarativeUI::Signal<void(double, int)>> mPreDoubleInt;
};

} // namespace Kestova::JuceKestovaLib
