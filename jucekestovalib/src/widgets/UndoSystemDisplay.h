#pragma once

// The undo and redo buttons of the editor: the children "Undo" and "Redo" of the widget perform
// one step of the plug-in's edit history and carry, in their tooltips, the description of the
// step they would undo or redo; "ShowHistory" is only listened to (the GUI XML wires what it
// opens). The widget follows the history through its listener. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}
class Button;

class UndoSystemDisplay : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IUndoSystem::Listener
{
public:
    // A tooltip of this many bytes or more is cut to 147 and "...".
    static constexpr std::size_t kMaxTooltipBytes = 150;

    // `undoSystem` may be null: the buttons then stay disabled.
    UndoSystemDisplay(const std::string& name, IUndoSystem* undoSystem);
    ~UndoSystemDisplay() override;

    // Widget factory entry of "undosystemdisplay"; the undo system is the preset manager's.
    static std::unique_ptr<UndoSystemDisplay> Create(XmlNode* element, const std::string& name,
                                                     DeclarativeUI::BuilderContext& context,
                                                     WrapperLib::IPresetManager* presetManager);

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent*, bool) override { return true; }
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void OnUndoSystemChanged() override;

    Button* GetUndoButton() const { return mUndo; }
    Button* GetRedoButton() const { return mRedo; }

private:
    IUndoSystem* mUndoSystem;
    Button* mUndo = nullptr;
    Button* mRedo = nullptr;
    Button* mShowHistory = nullptr;
    bool mListening = false;
};

} // namespace Kestova::JuceKestovaLib
