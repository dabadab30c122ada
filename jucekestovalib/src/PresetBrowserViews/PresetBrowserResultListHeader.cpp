// The header row above the preset result list.

#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultListHeader.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Builds the header's three columns, watches its two filter toggles and turns counts into texts
// for its signals. The constructor sets up columns and signals, UpdateAfterChildrenLoading then
// looks up the toggle buttons, and InitAfterAllGUILoaded checks the finished screen for the popup.
// A click on a toggle goes through onSmartComponentClicked to the matching Notify method and on to
// the preset listeners; other clicks go to the base class. Buttons and listeners are plain
// pointers, so a deleted button is forgotten in onSmartComponentDeleted, and a listener has to be
// removed before it dies.
ResultListAttributes HeaderAttributes(ResultListAttributes attributes)
{
    // The preset header never shows a title, and its captions take the grey text colour.
    attributes.mDisplayTitle = false;
    attributes.mHeaderColour = attributes.mSecondaryTextColour;
    return attributes;
}

} // namespace

std::unique_ptr<SmartComponent> PresetBrowserResultListHeader::Create(XmlNode* element, const std::string& name,
                                                                      BuilderContext& context)
{
    return std::make_unique<PresetBrowserResultListHeader>(name,
                                                           ResultList::GetResultListAttribute(element, name, context));
}

PresetBrowserResultListHeader::PresetBrowserResultListHeader(const std::string& name, ResultListAttributes attributes)
    : ResultListHeader(name, HeaderAttributes(attributes))
{
    struct Spec
    {
        std::vector<std::string> titles;
        float width;
        float margin;
    };
    // The relative widths add up to 0.95. The third column has two titles: it starts as DESIGNER
    // (choice 0), with BANK as choice 1. ResetSort relies on it being at index 2.
    const Spec specs[] = {{{"NAME"}, 0.35f, 0.067f}, {{"TYPE"}, 0.3f, 0.021f}, {{"DESIGNER", "BANK"}, 0.3f, 0.017f}};
    for (const Spec& spec : specs) {
        Column column;
        column.mRelativeWidth = spec.width;
        column.mRelativeMargin = spec.margin;
        column.mJustification = juce::Justification::centredLeft;
        column.mChoices = spec.titles;
        column.mTitle = spec.titles.front();
        mColumns.push_back(column);
    }
    RegisterSignal("NumSelectedText", &mNumSelectedText);
    RegisterSignal("NumSelectedShowResultsText", &mNumSelectedShowResultsText);
}

PresetBrowserResultListHeader::~PresetBrowserResultListHeader()
{
    ExpireSlotConnections();
    // Either pointer is null when loading did not find the button or when the button was deleted
    // first.
    for (Button* button : {mFavoritesButton, mFeaturedButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

void PresetBrowserResultListHeader::AddPresetListener(IListener* listener)
{
    AddListener(listener);
    // The base class gets the listener for its own callbacks; this second list keeps the derived
    // type that the filter callbacks need. The search stops a listener added twice from being told
    // twice.
    if (std::find(mPresetListeners.begin(), mPresetListeners.end(), listener) == mPresetListeners.end())
        mPresetListeners.push_back(listener);
}

void PresetBrowserResultListHeader::RemovePresetListener(IListener* listener)
{
    RemoveListener(listener);
    mPresetListeners.erase(std::remove(mPresetListeners.begin(), mPresetListeners.end(), listener),
                           mPresetListeners.end());
}

void PresetBrowserResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    // The buttons are found by this header's own name: one named "List Header" needs "List Header
    // Favorites Button" and "List Header Featured Button". A child of that name that is no Button
    // fails the cast and throws like a missing one.
    const std::string name = getName().toStdString();
    mFavoritesButton = dynamic_cast<Button*>(GetChild(name + " Favorites Button", true));
    if (mFavoritesButton == nullptr)
        throw CException("PRL component is missing : PRL Header Favorites Button",
                         "Kestova::JuceKestovaLib::PresetBrowserResultListHeader::UpdateAfterChildrenLoading", 85);
    mFavoritesButton->AddListener(this);
    mFeaturedButton = dynamic_cast<Button*>(GetChild(name + " Featured Button", true));
    if (mFeaturedButton == nullptr)
        throw CException("PRL component is missing : PRL Header Featured Button",
                         "Kestova::JuceKestovaLib::PresetBrowserResultListHeader::UpdateAfterChildrenLoading", 91);
    mFeaturedButton->AddListener(this);
}

void PresetBrowserResultListHeader::InitAfterAllGUILoaded()
{
    // The popup is only checked for, not kept. The search starts at the top-level component, so
    // this has to run once the header sits in the whole screen.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    if (root == nullptr || dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// CountText(0, 1) gives "1 preset" and CountText(3, 12) gives "12 presets ( 3 selected )"; a
// single selected row is not mentioned.
std::string PresetBrowserResultListHeader::CountText(int selected, int total)
{
    std::string text = std::to_string(total) + " preset";
    if (total > 1)
        text += "s";
    if (selected > 1)
        text += " ( " + std::to_string(selected) + " selected )";
    return text;
}

void PresetBrowserResultListHeader::SetResultCount(int selected, int total)
{
    // SetNotice only stores its text, so a new notice appears with the next call here.
    mNumSelectedText(mNotice.empty() ? CountText(selected, total) : CountText(selected, total) + " (" + mNotice + ")");
    mNumSelectedShowResultsText("Show results (" + std::to_string(total) + ")");
    repaint();
}

void PresetBrowserResultListHeader::ResetSort(int thirdColumnTitle)
{
    for (std::size_t c = 0; c < 2 && c < mColumns.size(); ++c) {
        SetColumnCell(c, 0);
        if (mColumns[c].mSortButton != nullptr)
            mColumns[c].mSortButton->SetToggleState(false);
    }
    if (mColumns.size() > 2) {
        // -1 leaves the third column's title as it is and tells no listener.
        if (thirdColumnTitle != -1) {
            SetColumnCell(2, static_cast<std::size_t>(std::max(0, thirdColumnTitle)));
            // The loop runs over a copy, so a listener may add or remove itself in the callback
            // without invalidating the iteration.
            for (IListener* listener : std::vector<IListener*>(mPresetListeners))
                listener->OnColumnChoiceChanged(2, thirdColumnTitle, false);
        }
        if (mColumns[2].mSortButton != nullptr)
            mColumns[2].mSortButton->SetToggleState(false);
    }
    for (Column& column : mColumns)
        column.mAscending = true;
    SetSortColumn(0);
    repaint();
}

void PresetBrowserResultListHeader::NotifyFavoritesFilterToggled(bool state, bool byUser)
{
    for (IListener* listener : std::vector<IListener*>(mPresetListeners))
        listener->OnFavoritesFilterToggled(state, byUser);
}

void PresetBrowserResultListHeader::NotifyFeaturedFilterToggled(bool state, bool byUser)
{
    for (IListener* listener : std::vector<IListener*>(mPresetListeners))
        listener->OnFeaturedFilterToggled(state, byUser);
}

void PresetBrowserResultListHeader::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // The null test is needed because a missing button is null too: a null component would match
    // it, and the next line would dereference it.
    if (component != nullptr && component == static_cast<SmartComponent*>(mFavoritesButton)) {
        NotifyFavoritesFilterToggled(mFavoritesButton->GetToggleState(), true);
        return;
    }
    if (component != nullptr && component == static_cast<SmartComponent*>(mFeaturedButton)) {
        NotifyFeaturedFilterToggled(mFeaturedButton->GetToggleState(), true);
        return;
    }
    ResultListHeader::onSmartComponentClicked(component, e);
}

void PresetBrowserResultListHeader::onSmartComponentDeleted(SmartComponent* component)
{
    // Without this the destructor would call RemoveListener on a dead button.
    if (component == static_cast<SmartComponent*>(mFavoritesButton))
        mFavoritesButton = nullptr;
    if (component == static_cast<SmartComponent*>(mFeaturedButton))
        mFeaturedButton = nullptr;
    ResultListHeader::onSmartComponentDeleted(component);
}

} // namespace Kestova::JuceKestovaLib
