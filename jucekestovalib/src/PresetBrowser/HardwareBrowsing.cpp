// Browsing with a controller keyboard: the explore tree of filter categories the encoder moves
// through, the category buttons, previous and next, and the texts of the keyboard's display.

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr int kRowLoadTimer = 1;
constexpr std::size_t kHeadingBytes = 14;
constexpr std::size_t kLineBytes = 16;

// The first `maxBytes` bytes of `text`, never ending inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}

// Centred in `width` bytes; the odd space goes to the right.
std::string Centre(const std::string& text, std::size_t width)
{
    const std::size_t free = width > text.size() ? width - text.size() : 0;
    return std::string(free / 2, ' ') + text + std::string(free - free / 2, ' ');
}

} // namespace

std::string PresetDisplayInfo::GetHardwareDisplayText() const
{
    if (mName.empty() && mHeading.empty())
        return {}; // nothing browsed: the display keeps what it shows
    const std::string first = "<" + Centre(CutUtf8(mHeading, kHeadingBytes), kHeadingBytes) + ">";
    const std::string second = Centre(CutUtf8((mCurrent ? "*" : "") + mName, kLineBytes), kLineBytes);
    return first + "\n" + second;
}

ExploreNode& ExploreNode::AddChild(std::string name, std::int32_t kind, SmartFilledController* filter)
{
    auto child = std::make_unique<ExploreNode>();
    child->mName = std::move(name);
    child->mKind = kind;
    child->mFilter = filter;
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return *mChildren.back();
}

std::string PresetBrowserController::GetHardwareDisplayTitle(const std::string&)
{
    return "Preset";
}

std::string PresetBrowserController::HardwarePresetText(const std::string& instrumentName,
                                                        const std::string& presetName) const
{
    return GetHardwareDisplayTitle(instrumentName) + ":\n" + (presetName == mModel.mCurrentPreset.mName ? "*" : " ") +
           presetName;
}

void PresetBrowserController::BuildExploreTree()
{
    // Nodes of the old tree go: browsing that was under way ends rather than point into them.
    mCurrentNode = nullptr;
    mRootNode.mChildren.clear();
    mRootNode.mChildren.reserve(20);
    mRootNode.mKind = ExploreNode::kLeaf;
    mRootNode.mSelectedChild = 0;
    const auto button = [this](const char* name) -> IExploreView::IButton* {
        return mBrowserView != nullptr ? mBrowserView->FindExploreButton(name) : nullptr;
    };
    if (mVariations.IsInUse()) {
        ExploreNode& instruments = mRootNode.AddChild("Instruments", ExploreNode::kInstruments, &mVariations);
        instruments.mViewComponent = button("Variations Filter Button");
        for (const std::string& value : mVariations.GetValues())
            instruments.AddChild(value, ExploreNode::kLeaf);
    }
    if (mTypes.IsInUse()) {
        ExploreNode& types = mRootNode.AddChild("Types", ExploreNode::kTypes, &mTypes);
        types.mViewComponent = button("Types Filter Button");
        for (const std::string& type : mTypes.GetValues()) {
            ExploreNode& node = types.AddChild(type, ExploreNode::kType, &mSubtypes);
            node.mViewComponent = types.mViewComponent;
            for (const std::string& subtype : mSubtypes.GetSubtypesOfType(type))
                node.AddChild(subtype, ExploreNode::kLeaf);
        }
    }
    ExploreNode& library = mRootNode.AddChild("My Library", ExploreNode::kLibrary);
    library.mChildren.reserve(20);
    library.AddChild("Recently Played", ExploreNode::kRecentlyPlayed).mViewComponent =
        button("Recently Played Sounds Button");
    library.AddChild("Liked Sounds", ExploreNode::kLikedSounds).mViewComponent = button("Liked Sounds Button");
    library.AddChild("My Presets", ExploreNode::kMyPresets).mViewComponent = button("My Presets Button");
    if (mPacks.IsInUse()) {
        ExploreNode& banks = mRootNode.AddChild("My Banks", ExploreNode::kBanks, &mPacks);
        banks.mViewComponent = button("Packs Filter Button");
        for (const std::string& pack : mPacks.GetValues())
            banks.AddChild(pack, ExploreNode::kLeaf);
    }
}

void PresetBrowserController::setBrowserComponent(IExploreView* view)
{
    if (view == nullptr)
        throw std::runtime_error("Failed to load preset browser");
    mBrowserView = view;
    // The tree's nodes refer to the view's buttons.
    BuildExploreTree();
}

void PresetBrowserController::DetachBrowserComponent(const IExploreView* view)
{
    if (view == nullptr || view != mBrowserView)
        return;
    mBrowserView = nullptr;
    BuildExploreTree();
}

void PresetBrowserController::HighlightSelectedChild()
{
    if (mCurrentNode == nullptr)
        return;
    if (mCurrentNode->mFilter != nullptr)
        mCurrentNode->mFilter->SetCurrentItem(mCurrentNode->mSelectedChild);
    // Siblings may share one button (every type stands for "Types Filter Button"): the others
    // lose their look first, so the selected child's button ends highlighted.
    IExploreView::IButton* selected = nullptr;
    const std::int32_t index = mCurrentNode->mSelectedChild;
    if (index >= 0 && static_cast<std::size_t>(index) < mCurrentNode->mChildren.size())
        selected = mCurrentNode->mChildren[static_cast<std::size_t>(index)]->mViewComponent;
    for (const auto& child : mCurrentNode->mChildren)
        if (child->mViewComponent != nullptr && child->mViewComponent != selected)
            child->mViewComponent->SetHighlighted(false);
    if (selected != nullptr)
        selected->SetHighlighted(true);
}

void PresetBrowserController::MoveTreeSelection(std::int32_t delta)
{
    if (mCurrentNode == nullptr) {
        mCurrentNode = &mRootNode;
        for (std::size_t i = 0; i < mRootNode.mChildren.size(); ++i) {
            if (mRootNode.mChildren[i]->mKind == ExploreNode::kTypes) {
                mRootNode.mSelectedChild = static_cast<std::int32_t>(i);
                DescendIntoSelection();
                return;
            }
        }
        GoUpOneLevel();
        return;
    }
    const auto count = static_cast<std::int32_t>(mCurrentNode->mChildren.size());
    if (count > 0) {
        std::int32_t& selected = mCurrentNode->mSelectedChild;
        if (mHardwareBrowsesPresets || selected != 0 || delta >= 0) {
            if (count > 1)
                selected = std::clamp(selected + delta, 0, count - 1);
            HighlightSelectedChild();
            return;
        }
        // Backwards from the first child: out of the types ends the tree browsing.
        if (mCurrentNode->mKind == ExploreNode::kTypes) {
            mCurrentNode = nullptr;
            return;
        }
    } else if (mHardwareBrowsesPresets) {
        PeekPreset(delta);
        return;
    }
    GoUpOneLevel();
}

void PresetBrowserController::DescendIntoSelection()
{
    if (mCurrentNode == nullptr)
        return;
    ActivateSelection();
    if (mCurrentNode->mChildren.empty())
        return;
    std::int32_t index = mCurrentNode->mSelectedChild;
    if (index < 0 || index >= static_cast<std::int32_t>(mCurrentNode->mChildren.size()))
        index = 0;
    mCurrentNode = mCurrentNode->mChildren[static_cast<std::size_t>(index)].get();
    if (mCurrentNode->mChildren.empty()) {
        PeekPreset(0);
        if (mCloseFilterPanels)
            mCloseFilterPanels();
    } else {
        mCurrentNode->mSelectedChild = 0;
        HighlightSelectedChild();
    }
}

void PresetBrowserController::ActivateSelection()
{
    if (mCurrentNode == nullptr)
        return;
    if (mCurrentNode->mChildren.empty()) {
        if (mHardwareBrowsesPresets)
            LoadHighlightedPreset();
        return;
    }
    // Browsing from the top shows the library's explore page, unless every sound is listed.
    if (mCurrentNode == &mRootNode && mBrowserView != nullptr) {
        IExploreView::IButton* allSounds = mBrowserView->FindExploreButton("All Sounds Button");
        if (allSounds == nullptr || !allSounds->IsShowing() || !allSounds->IsOn())
            mBrowserView->OpenLibraryAndExplorePages();
    }
    const std::int32_t index = mCurrentNode->mSelectedChild;
    if (index < 0 || index >= static_cast<std::int32_t>(mCurrentNode->mChildren.size()))
        return;
    const ExploreNode& child = *mCurrentNode->mChildren[static_cast<std::size_t>(index)];
    if (SmartFilledController* filter = mCurrentNode->mFilter) {
        ResetFilters(false);
        filter->SetSelection({child.mName}, false);
        filter->RefreshViews();
        filter->NotifySelectionChanged();
    }
    // The node's button does what a click on it does (its connections choose the mode); a
    // button already on is not clicked again.
    if (child.mViewComponent != nullptr) {
        if (!child.mViewComponent->IsOn())
            child.mViewComponent->Click();
        return;
    }
    switch (child.mKind) {
    case ExploreNode::kMyPresets:
        ShowMyPresets();
        break;
    case ExploreNode::kRecentlyPlayed:
        ShowRecentlyPlayed();
        break;
    case ExploreNode::kLikedSounds:
        ShowLikedSounds();
        break;
    default:
        break;
    }
}

void PresetBrowserController::GoUpOneLevel()
{
    SetListModes(false, false, false);
    ResetFilters(true);
    if (mCurrentNode != nullptr) {
        ExploreNode* parent = mCurrentNode->mParent;
        if (parent != nullptr && parent != &mRootNode) {
            mCurrentNode = parent;
            ExploreNode* grandParent = parent->mParent;
            if (grandParent != nullptr && grandParent->mFilter != nullptr) {
                mCurrentNode = grandParent;
                DescendIntoSelection();
            }
            return;
        }
    }
    mCurrentNode = &mRootNode;
    mRootNode.mSelectedChild = -1;
    HighlightSelectedChild();
    mRootNode.mSelectedChild = 0;
    DescendIntoSelection();
}

PresetDisplayInfo PresetBrowserController::GetHardwareBrowsingInfo() const
{
    PresetDisplayInfo info;
    if (mCurrentNode == nullptr)
        return info;
    info.mHeading = mCurrentNode->mName;
    if (mCurrentNode->mChildren.empty() && mHardwareBrowsesPresets) {
        const std::int32_t row = mModel.mHighlightedRow >= 0 ? mModel.mHighlightedRow : mModel.mSelectedRow;
        if (row >= 0 && static_cast<std::size_t>(row) < mModel.mResults.size())
            info.mName = mModel.mResults[static_cast<std::size_t>(row)].mIdentity.mName;
        info.mCurrent = row == mModel.mSelectedRow;
        return info;
    }
    const std::int32_t child = mCurrentNode->mSelectedChild;
    if (child >= 0 && static_cast<std::size_t>(child) < mCurrentNode->mChildren.size())
        info.mName = mCurrentNode->mChildren[static_cast<std::size_t>(child)]->mName;
    return info;
}

PresetDisplayInfo PresetBrowserController::StepPreset(std::int32_t direction)
{
    // Browsing that starts afresh takes up the lists as they are now.
    if (mCurrentNode == nullptr)
        BuildExploreTree();
    MoveTreeSelection(direction);
    return GetHardwareBrowsingInfo();
}

PresetDisplayInfo PresetBrowserController::EnterSelectedNode()
{
    DescendIntoSelection();
    return GetHardwareBrowsingInfo();
}

PresetDisplayInfo PresetBrowserController::GoBack()
{
    // A pass in the background may have filled the lists since the tree was built: browsing that
    // starts afresh takes them up.
    if (mCurrentNode == nullptr)
        BuildExploreTree();
    mHardwareBrowsing = true;
    GoUpOneLevel();
    const PresetDisplayInfo info = GetHardwareBrowsingInfo();
    OnHardwareFilterMode(0.0f);
    OnHardwareDisplayText(info.GetHardwareDisplayText());
    return info;
}

std::pair<std::string, std::string> PresetBrowserController::LeaveHardwareBrowsing()
{
    mHardwareBrowsing = false;
    if (mCurrentNode != nullptr) {
        mCurrentNode->mSelectedChild = -1;
        HighlightSelectedChild();
        mCurrentNode = nullptr;
    }
    const std::pair<std::string, std::string> shown = PeekPreset(0);
    OnHardwareFilterMode(1.0f);
    OnHardwareDisplayText(HardwarePresetText(shown.first, shown.second));
    return shown;
}

void PresetBrowserController::LoadHighlightedPreset(int delayMs)
{
    if (GetTimerPeriod(kRowLoadTimer) != 0)
        StopTimer(kRowLoadTimer);
    else
        StartTimer(kRowLoadTimer, delayMs);
}

void PresetBrowserController::HardwarePrevious(bool force)
{
    if (!mHardwareBrowsing || force) {
        PeekPreset(-1);
        LoadHighlightedPreset();
        return;
    }
    if (mCurrentNode == nullptr || mCurrentNode->mParent == nullptr)
        return;
    mCurrentNode->mSelectedChild = -1;
    HighlightSelectedChild();
    mCurrentNode = mCurrentNode->mParent;
    MoveTreeSelection(-1);
    DescendIntoSelection();
}

void PresetBrowserController::HardwareNext(bool force)
{
    if (!mHardwareBrowsing || force) {
        PeekPreset(1);
        LoadHighlightedPreset();
        return;
    }
    if (mCurrentNode == nullptr || mCurrentNode->mParent == nullptr)
        return;
    mCurrentNode->mSelectedChild = -1;
    HighlightSelectedChild();
    mCurrentNode = mCurrentNode->mParent;
    MoveTreeSelection(1);
    DescendIntoSelection();
}

bool PresetBrowserController::SelectHardwareCategory(std::int32_t previousCategory, std::int32_t category)
{
    static constexpr std::array<const char*, 9> kCategoryTypes{
        "Keys", "Electric Piano", "Organ", "Pad", "Bass", "Synth Lead", "Sequence", "Strings", "Drums"};
    ResetFilters(false);
    const std::int32_t effective = category == previousCategory ? 0 : category;
    if (effective >= 1 && effective <= 9) {
        mTypes.SetSelection({kCategoryTypes[static_cast<std::size_t>(effective - 1)]}, false);
        mTypes.RefreshViews();
    }
    OnFilterSelectionChanged();
    OnHardwareFilterDisplay(static_cast<float>(effective));
    return true;
}

} // namespace Kestova::JuceKestovaLib
