/*
 * Runs a two-click copy and paste over a set of numbered icons. The first click selects a source
 * through the bound parameters, fires TrigCopy and switches to the paste state; the next selects a
 * target and fires TrigPaste, and the PasteDone slot brings the state back to copy. Parameter
 * entry 0 holds the chosen number, the next entries one flag per icon, and a further block of
 * mComponents entries feeds mMarks, which lets one paste address several icons. The icons are
 * borrowed and hold a listener pointer back to the selector.
 */
#include "jucekestovalib/src/actions/CopySelector.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"

#include <algorithm>
#include <cstdlib>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

constexpr const char* kCopySelectorFile = "jucekestovalib/src/actions/CopySelector";

} // namespace

CopySelector::CopySelector(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& paramIds, std::int32_t components, bool showOnCopy)
    : ISmartComponentListener(name)
    , ActionBinding(generator, paramIds)
    , mName(name)
    , mComponents(components)
    , mMarks(static_cast<std::size_t>(std::max(components, 0)), false)
    , mShowOnCopy(showOnCopy)
{
    RegisterSignal("TrigCopy", &mTrigCopy);
    RegisterSignal("TrigPaste", &mTrigPaste);
    RegisterSlot<void()>("PasteDone", [this] { OnPasteDone(); });
}

CopySelector::~CopySelector()
{
    // Connections expire first, since the PasteDone lambda holds `this`; then each icon drops its
    // pointer to the selector. After onSmartComponentDeleted the list is empty and the loop does
    // nothing.
    ExpireSlotConnections();
    for (CopyIcon* icon : mIcons)
        icon->RemoveListener(this);
}

std::unique_ptr<CopySelector> CopySelector::Create(XmlNode* node, const std::string& name, BuilderContext& context,
                                                   IUndoSystem* undo)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.empty())
        ThrowRequiredAttribute("param", name);
    std::int32_t components = 6;
    // A text without a leading number gives 0 components, and then no parameter position reaches
    // mMarks.
    if (const std::optional<std::string> text = RawAttribute(node, "nb-components"))
        components = static_cast<std::int32_t>(std::strtol(text->c_str(), nullptr, 10));
    bool showOnCopy = false;
    // Only a number equal to 1 turns it on: "1" and "1.0" do, while "true" parses to 0 and does
    // not.
    if (const std::optional<std::string> text = RawAttribute(node, "show-on-copy"))
        showOnCopy = std::strtod(text->c_str(), nullptr) == 1.0;
    auto selector = std::make_unique<CopySelector>(name, context.mGenerator, ids, components, showOnCopy);
    selector->SetUndoSystem(undo);
    if (const std::optional<std::string> text = RawAttribute(node, "transaction_name"))
        selector->SetTransactionName(*text);
    const std::optional<std::string> copy = RawAttribute(node, "copy-text");
    const std::optional<std::string> copied = RawAttribute(node, "copied-text");
    const std::optional<std::string> paste = RawAttribute(node, "paste-text");
    // The texts are taken only when all three are given, and before the icons are added, because
    // AddIcon puts mCopyText on each icon at once.
    if (copy && copied && paste)
        selector->SetTexts(*copy, *copied, *paste);
    for (XmlNode* child = node->first_node("component"); child != nullptr; child = child->next_sibling("component")) {
        const std::optional<std::string> component = RawAttribute(child, "name");
        // A child that names nothing names no icon either.
        const std::string componentName = component.value_or(std::string());
        const auto found = context.mComponents.find(componentName);
        // A throw here destroys the half-built selector, whose destructor removes it from the
        // icons added so far.
        if (found == context.mComponents.end() || found->second == nullptr)
            throw CException("[Copy Selector] Component " + componentName + " does not exist.", kCopySelectorFile, __LINE__);
        auto* icon = dynamic_cast<CopyIcon*>(found->second);
        if (icon == nullptr)
            throw CException("[Copy Selector] Component " + componentName + " is not an CopyIcon.", kCopySelectorFile,
                             __LINE__);
        selector->AddIcon(*icon);
    }
    if (const XmlAttribute* a = node->first_attribute("reset-to-first-index"))
        selector->SetResetToFirstIndex(xml_tools::GetBoolAttribute(a, name, context.mConstants));
    return selector;
}

void CopySelector::SetTexts(std::string copy, std::string copied, std::string paste)
{
    mCopyText = std::move(copy);
    mCopiedText = std::move(copied);
    mPasteText = std::move(paste);
}

void CopySelector::AddIcon(CopyIcon& icon)
{
    mIcons.push_back(&icon);
    icon.AddListener(this);
    icon.SetText(mCopyText);
}

// Icon numbers start at 1, so icon k sits at position k - 1 and number 0 gives null.
CopyIcon* CopySelector::IconAt(std::int64_t k) const
{
    return k >= 1 && k <= static_cast<std::int64_t>(mIcons.size()) ? mIcons[static_cast<std::size_t>(k - 1)] : nullptr;
}

bool CopySelector::IsMarked(std::int64_t icon) const
{
    return icon >= 1 && icon <= static_cast<std::int64_t>(mMarks.size()) && mMarks[static_cast<std::size_t>(icon - 1)];
}

// Writes the choice to the parameters: with 7 index values, icon 3 is written as 3 / 6 = 0.5, and
// 0 stands for no icon. A click calls this before firing its trigger, so the handlers find the
// selection already set.
void CopySelector::SelectIndex(std::int64_t k)
{
    IParameterController* index = EntryController(0);
    if (index != nullptr) {
        const std::int32_t n = index->GetNbValues();
        index->SetValue(n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f, true);
    }
    mCurrent = k;
    const bool markedTarget = IsMarked(k);
    for (std::int64_t i = 1; i <= static_cast<std::int64_t>(mIcons.size()); ++i) {
        IParameterController* flag = EntryController(static_cast<std::size_t>(i));
        if (flag == nullptr)
            break;
        // With icons 1, 3 and 4 marked, pasting on 3 sets the flags of 1, 3 and 4, while pasting
        // on 2 sets only 2. A source is flagged alone because mState is still kCopy when it is
        // selected.
        const bool chosen = mState == kPaste && markedTarget ? IsMarked(i) : i == k;
        flag->SetValue(chosen ? 1.0f : 0.0f, true);
    }
}

void CopySelector::UpdateIconTexts()
{
    for (CopyIcon* icon : mIcons) {
        icon->SetCopyMode(mState == kPaste ? 1 : 0);
        if (mState == kCopy)
            icon->SetText(mCopyText);
        else
            icon->SetText(icon->GetNumber() == mCurrent ? mCopiedText : mPasteText);
        icon->repaint();
    }
}

std::string CopySelector::TransactionNameFor(std::int64_t k) const
{
    if (mTransactionName.empty())
        return mName;
    std::string name = mTransactionName;
    // Only the first '@' is replaced: "Paste to @" with k = 3 becomes "Paste to 3".
    if (const std::size_t at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, std::to_string(k));
    return name;
}

void CopySelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    auto* icon = dynamic_cast<CopyIcon*>(component);
    if (icon == nullptr || std::find(mIcons.begin(), mIcons.end(), icon) == mIcons.end())
        return;
    const std::int64_t k = icon->GetNumber();
    SelectIndex(k);
    if (mState == kCopy) {
        mTrigCopy();
        mState = kPaste;
        if (mShowOnCopy)
            for (CopyIcon* each : mIcons)
                each->setVisible(true);
        icon->StartCopyAnimation();
        UpdateIconTexts();
        return;
    }
    // A second destination before "PasteDone" leaves the step the first one opened alone.
    const bool open = !mTransactionOpen && mUndo != nullptr && !mUndo->IsInTransaction();
    mTransactionOpen = open;
    if (open)
        mUndo->BeginTransaction(TransactionNameFor(k), true);
    // The transaction has to begin before this call for the handler's changes to fall inside it.
    // The state stays kPaste until the PasteDone slot runs, so whatever does the pasting must
    // signal back.
    mTrigPaste();
}

void CopySelector::OnPasteDone()
{
    // Ends only a transaction this selector began; one already running at the click is left to its
    // owner.
    if (mUndo != nullptr && mTransactionOpen) {
        mUndo->EndTransaction(false);
        mTransactionOpen = false;
    }
    const std::int64_t k = mCurrent;
    // No icon was ever chosen: nothing to flash.
    if (k >= 1) {
        const bool marked = IsMarked(k);
        for (CopyIcon* icon : mIcons) {
            const std::int64_t i = icon->GetNumber();
            const bool flashes = marked ? IsMarked(i) : i == k;
            if (flashes)
                icon->StartCopyAnimation();
            else if (mShowOnCopy && icon->GetStatus() != CopyIcon::kActive)
                icon->setVisible(false);
        }
    }
    // UpdateIconTexts needs kCopy here, or the icons would keep their paste texts. The optional
    // reset runs after the transaction has ended and writes 0, which clears the icon flags and
    // mCurrent.
    mState = kCopy;
    if (mResetToFirstIndex)
        SelectIndex(0);
    UpdateIconTexts();
}

void CopySelector::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t position = GetParamIdxFromId(paramId);
    // With 6 components, positions 0 to 6 (index and flags) are ignored, and 7 to 12 set mMarks[0]
    // to mMarks[5].
    if (position > mComponents && position <= 2 * mComponents)
        mMarks[static_cast<std::size_t>(position - mComponents - 1)] =
            EntryController(static_cast<std::size_t>(position))->GetValue() > 0.0f;
}

void CopySelector::onSmartComponentDeleted(SmartComponent* component)
{
    // The selector forgets every icon; the others must forget it too, or one deleted after the
    // selector would call into freed memory.
    for (CopyIcon* icon : mIcons)
        if (icon != component)
            icon->RemoveListener(this);
    mIcons.clear();
}

} // namespace Kestova::JuceKestovaLib::Actions
