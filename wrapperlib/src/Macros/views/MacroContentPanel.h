#pragma once

// The macro panel ("macro-content-panel"): edits one macro. One row ("Macro Container i") per
// mapping of the edited macro shows the target's name and holds the mapping's minimum and maximum
// knobs, a view of where the macro stands and the editor of the mapping's amount curve; a knob and
// a name field for the macro itself; and it enables the toolbar's and the info area's macro knobs
// of the macros that drive something. A click on a row selects it (its target is the assignment
// target), Delete or the row's right-click menu clears its mapping; the slots "EnterAssignMode"
// and "QuitAssignMode" switch assignment mode. The widgets are found by name once the whole editor
// is built. The mapping manager knows the panel from its construction to its end. Message thread
// only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Macros/MacroViewLinks.h"
#include "wrapperlib/src/Macros/MappingModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class Button;
class BasicMultiPointEnvelopEditor;
class TextBoxControlled;
namespace DeclarativeUI {
class ISlider;
}
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {

class ParamMappingMgr;

struct MacroContainerWidgets
{
    JuceKestovaLib::Button* mButton = nullptr;
    JuceKestovaLib::DeclarativeUI::ISlider* mMinSlider = nullptr;
    JuceKestovaLib::DeclarativeUI::ISlider* mMaxSlider = nullptr;
    JuceKestovaLib::DeclarativeUI::ISlider* mMacroViewSlider = nullptr;
    JuceKestovaLib::BasicMultiPointEnvelopEditor* mMacroEnv = nullptr;
};

class MacroContentPanel : public JuceKestovaLib::DeclarativeUI::SmartComponent,
                          public JuceKestovaLib::DeclarativeUI::ISmartComponentListener,
                          public IMacroPanelView
{
public:
    static constexpr int kDeleteId = 1;

    MacroContentPanel(const std::string& name, ParamMappingMgr* manager);
    ~MacroContentPanel() override;

    // Shows the row's menu at `at` and answers the chosen id (0: dismissed). Without a runner the
    // menu opens asynchronously; tests choose through one.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& at)>;
    static void SetMenuRunner(MenuRunner runner);

    bool keyPressed(const juce::KeyPress& key) override;
    // Finds the rows, the macro knob and name and the toolbar and info knobs. Throws CException
    // "Error in MacroContentPanel <widget>" for a missing or mistyped widget.
    void InitAfterAllGUILoaded() override;
    void ShowingChanged(bool showing) override;

    // ISmartComponentListener
    void onSmartComponentClicked(JuceKestovaLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;
    // The press says which button: a release may come without it.
    void onSmartComponentMouseDown(JuceKestovaLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent& event) override
    {
        mRightPress = event.mods.isRightButtonDown();
    }
    bool onSmartComponentVisibilityChange(JuceKestovaLib::DeclarativeUI::SmartComponent*, bool) override
    {
        return true;
    }
    void onSmartComponentDeleted(JuceKestovaLib::DeclarativeUI::SmartComponent*) override { ForgetWidgets(); }

    // IMacroPanelView
    void RefreshMacroPanel() override;
    void UpdateMacroSlidersEnabled() override;
    void BindToSlot(std::uint32_t slot) override;
    void LeaveAssignMode() override;
    void EmitOpenEditViewPanel(std::int32_t slot) override { mOpenEditViewPanel(slot); }
    void EmitOpenMacroPanel() override { mOpenMacroPanel(); }
    void EmitCloseMacroPanel() override { mCloseMacroPanel(); }
    // True while the assignment mode waits for a touched parameter.
    bool AssignmentWaiting() const;
    void OnMappingManagerGone() override { mMappingMgr = nullptr; }

    void EnterAssignMode();
    void QuitAssignMode();
    void DeleteMapping(std::int32_t source, std::int32_t index);
    void ForgetWidgets();

    // ---- What tests read -------------------------------------------------------------------------
    bool IsInitialised() const { return mInitialised; }
    const std::vector<MacroContainerWidgets>& GetContainers() const { return mContainers; }
    std::size_t GetBottomSliderCount() const { return mMacroBottomSliders.size(); }

private:
    // Binds the row's knobs, view and curve editor to mapping `row` of `entry`.
    void BindRow(std::size_t row, const MacroEntry& entry);
    std::int32_t RowTarget(const MacroEntry& entry, std::size_t row) const;
    void RunMenu(juce::PopupMenu& menu, juce::Component& at, std::function<void(int)> choose);

    ParamMappingMgr* mMappingMgr;
    bool mInitialised = false;
    bool mRightPress = false;
    std::vector<MacroContainerWidgets> mContainers;
    JuceKestovaLib::DeclarativeUI::ISlider* mMacroSlider = nullptr;
    JuceKestovaLib::TextBoxControlled* mMacroName = nullptr;
    std::vector<JuceKestovaLib::DeclarativeUI::ISlider*> mMacroBottomSliders;
    std::vector<JuceKestovaLib::DeclarativeUI::ISlider*> mMacroInfoSliders;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mOpenMacroPanel;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mCloseMacroPanel;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mPageClosesPanel;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mOpenEditViewPanel;
};

} // namespace Kestova::WrapperLib
