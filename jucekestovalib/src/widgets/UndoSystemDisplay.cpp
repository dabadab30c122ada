// The undo and redo buttons.

#include "jucekestovalib/src/widgets/UndoSystemDisplay.h"

#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Lengths are in bytes: 149 stay as they are, while 150 or 200 both end up as 147 + 3 = 150.
std::string Shortened(std::string text)
{
    if (text.size() >= UndoSystemDisplay::kMaxTooltipBytes) {
        text.resize(147);
        text.append("...");
    }
    return text;
}

} // namespace

UndoSystemDisplay::UndoSystemDisplay(const std::string& name, IUndoSystem* undoSystem)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mUndoSystem(undoSystem)
{
}

UndoSystemDisplay::~UndoSystemDisplay()
{
    ExpireSlotConnections();
    // Removed only if UpdateAfterChildrenLoading did add it. Buttons deleted earlier are already
    // null here through onSmartComponentDeleted.
    if (mUndoSystem != nullptr && mListening)
        mUndoSystem->RemoveListener(this);
    for (Button* button : {mUndo, mRedo, mShowHistory})
        if (button != nullptr)
            button->RemoveListener(this);
}

// Without a preset manager the widget is still built, with no history to act on.
std::unique_ptr<UndoSystemDisplay> UndoSystemDisplay::Create(XmlNode*, const std::string& name, BuilderContext&,
                                                             WrapperLib::IPresetManager* presetManager)
{
    IUndoSystem* undoSystem = presetManager != nullptr ? presetManager->GetUndoSystem() : nullptr;
    return std::make_unique<UndoSystemDisplay>(name, undoSystem);
}

void UndoSystemDisplay::UpdateAfterChildrenLoading()
{
    if (mUndoSystem != nullptr && !mListening) {
        mUndoSystem->AddListener(this);
        mListening = true;
    }
    // A child that is missing or is not a Button gives null, and each use of these pointers tests
    // for that.
    mUndo = dynamic_cast<Button*>(GetChild("Undo", false));
    mRedo = dynamic_cast<Button*>(GetChild("Redo", false));
    mShowHistory = dynamic_cast<Button*>(GetChild("ShowHistory", false));
    for (Button* button : {mUndo, mRedo, mShowHistory})
        if (button != nullptr)
            button->AddListener(this);
    // No change has been reported yet, so the buttons get their first state and tooltips here.
    OnUndoSystemChanged();
}

void UndoSystemDisplay::OnUndoSystemChanged()
{
    const bool canUndo = mUndoSystem != nullptr && mUndoSystem->CanUndo();
    const bool canRedo = mUndoSystem != nullptr && mUndoSystem->CanRedo();
    // The current index names the step that Undo takes back, and the one after it is what Redo
    // brings: at 3, the texts are those of steps 3 and 4. A text is asked for only when that step
    // can be taken.
    const std::int32_t current = mUndoSystem != nullptr ? mUndoSystem->GetCurrentIndex() : 0;
    const std::string undoText =
        canUndo ? "Undo \"" + mUndoSystem->GetTransactionText(current) + "\"" : std::string("Undo");
    const std::string redoText =
        canRedo ? "Redo \"" + mUndoSystem->GetTransactionText(current + 1) + "\"" : std::string("Redo");
    if (mUndo != nullptr) {
        mUndo->setEnabled(canUndo);
        mUndo->SetTooltipText(Shortened(undoText));
    }
    if (mRedo != nullptr) {
        mRedo->setEnabled(canRedo);
        mRedo->SetTooltipText(Shortened(redoText));
    }
}

void UndoSystemDisplay::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test on the component also keeps it from matching a button that is missing and
    // therefore null.
    if (mUndoSystem == nullptr || component == nullptr)
        return;
    // A step of the history may rebuild the editor and delete this widget with it. The pointer is
    // tested first, before any member is read, and the button may have gone on its own too.
    juce::Component::SafePointer<UndoSystemDisplay> self(this);
    if (component == static_cast<SmartComponent*>(mUndo)) {
        mUndoSystem->Undo();
        if (self != nullptr && mUndo != nullptr)
            mUndo->SetToggleState(false);
    } else if (component == static_cast<SmartComponent*>(mRedo)) {
        mUndoSystem->Redo();
        if (self != nullptr && mRedo != nullptr)
            mRedo->SetToggleState(false);
    }
}

// Forgetting the button here keeps later history changes and the destructor from calling into a
// deleted one.
void UndoSystemDisplay::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == static_cast<SmartComponent*>(mUndo))
        mUndo = nullptr;
    if (component == static_cast<SmartComponent*>(mRedo))
        mRedo = nullptr;
    if (component == static_cast<SmartComponent*>(mShowHistory))
        mShowHistory = nullptr;
}

} // namespace Kestova::JuceKestovaLib
