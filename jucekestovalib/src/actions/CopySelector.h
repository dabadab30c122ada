#pragma once

// "copyselector": drives a row of copy icons. The first click on an icon chooses it as the copy
// source ("TrigCopy"), the second the paste destination ("TrigPaste", inside one named step of
// the edit history); the GUI XML connects those signals to what copies, and calls the slot
// "PasteDone" when the paste is over. The selector copies nothing itself: it writes which icon is
// chosen (entry 0, the index parameter: item 0 none, item k icon k; entries 1 .. N, one flag per
// icon), reads the icons' marks (entries N + 1 .. 2N), and animates and labels the icons.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class CopyIcon;
class IUndoSystem;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::Actions {

class CopySelector : public DeclarativeUI::ISmartComponentListener,
                     public ActionBinding,
                     public DeclarativeUI::Signals,
                     public DeclarativeUI::Slots
{
public:
    enum State : std::int32_t { kCopy = 0, kPaste = 1 };

    CopySelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds, std::int32_t components, bool showOnCopy);
    ~CopySelector() override;

    // Throws CException "[Copy Selector] Component <name> does not exist." and "... is not an
    // CopyIcon." for a "component" child that names no copy icon.
    static std::unique_ptr<CopySelector> Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                IUndoSystem* undo);

    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }
    void SetTransactionName(std::string name) { mTransactionName = std::move(name); }
    // All three or none: the texts are used only when all three are given.
    void SetTexts(std::string copy, std::string copied, std::string paste);
    void SetResetToFirstIndex(bool on) { mResetToFirstIndex = on; }
    void AddIcon(CopyIcon& icon);

    void SelectIndex(std::int64_t k);
    void UpdateIconTexts();
    void OnPasteDone();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    State GetState() const { return mState; }
    std::int64_t GetCurrentIndex() const { return mCurrent; }
    bool IsTransactionOpen() const { return mTransactionOpen; }
    bool IsMarked(std::int64_t icon) const;
    const std::vector<CopyIcon*>& GetIcons() const { return mIcons; }

private:
    CopyIcon* IconAt(std::int64_t k) const; // icon index k (1-based), null outside the list
    std::string TransactionNameFor(std::int64_t k) const;

    std::string mName;
    std::int64_t mCurrent = 0;
    State mState = kCopy;
    std::vector<CopyIcon*> mIcons;
    std::string mCopyText;
    std::string mCopiedText;
    std::string mPasteText;
    std::int32_t mComponents = 6;
    std::vector<bool> mMarks;
    bool mTransactionOpen = false;
    std::string mTransactionName;
    bool mShowOnCopy = false;
    bool mResetToFirstIndex = true;
    IUndoSystem* mUndo = nullptr;
    DeclarativeUI::Signal<void()> mTrigCopy;
    DeclarativeUI::Signal<void()> mTrigPaste;
};

} // namespace Kestova::JuceKestovaLib::Actions
