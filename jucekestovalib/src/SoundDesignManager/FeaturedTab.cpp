/*
 * Shows three preset lists side by side: the manager's current selection, and two named lists that
 * are filled from and saved to featured files. Dragging a row inside its list reorders it;
 * dropping it on another list copies it. The list box, its model and its rows work on one shared
 * vector, so a change to it has to be followed by a content update. Edits of the source list are
 * handed to the manager before observers are told, because the page answers a notification by
 * reading the selection back.
 */
#include "jucekestovalib/src/SoundDesignManager/FeaturedTab.h"

#include "jucekestovalib/src/SoundDesignManager/FeaturedFile.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

const juce::Colour kListGrey(0xFF47464Du), kOutline(0xFF555555u);

// Decodes explicitly, since JUCE's plain `char*` constructor is meant for ASCII and would spoil
// accented names.
juce::String Text(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// The browser's preset folder in its normal form, forward slashes, no trailing one.
std::string PresetFolder(ControllerSoundDesigner& manager)
{
    std::string folder;
    if (WrapperLib::PluginBrowserController* browser = manager.GetBrowser())
        folder = browser->GetPresetRoot();
    else if (WrapperLib::IPresetManager* presets = manager.GetPresetManager())
        folder = presets->GetPresetRootFolder();
    // "C:\Presets" becomes "C:/Presets", so an item path that begins with '/' can be appended
    // directly. A bare "/" survives the loop because of the length test.
    juce::String path = juce::File(Text(folder)).getFullPathName().replaceCharacter('\\', '/');
    while (path.length() > 1 && path.endsWithChar('/'))
        path = path.dropLastCharacters(1);
    return path.toStdString();
}

// Loads a listed preset into the plug-in; a missing browser or file is a status, not a throw.
bool LoadListedPreset(ControllerSoundDesigner& manager, const PresetDataId& identity)
{
    WrapperLib::PluginBrowserController* browser = manager.GetBrowser();
    if (browser == nullptr) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: The preset Browser Controller hasn't been created yet");
        manager.SetStatus(kStatusError, "The preset Browser Controller hasn't been created yet");
        manager.NotifyObservers();
        return false;
    }
    // An empty path, meaning no file was found, skips the load and ends in the same error as a
    // failed load. The status is set before the notification so that observers find the new one.
    const std::string path = browser->FindPresetFilePath(identity, true);
    if (path.empty() || !browser->LoadPresetFile(0, path, true)) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: cannot load the listed preset ", identity.mName);
        manager.SetStatus(kStatusError, "Cannot load " + identity.mName);
        manager.NotifyObservers();
        return false;
    }
    // The load may still be going on at this point; the model's timer polls for its end.
    return true;
}

} // namespace

// ---- Info panel -----------------------------------------------------------------------------------

InfoFeatured::InfoFeatured(ControllerSoundDesigner& manager) : mManager(manager)
{
    // The labels let clicks through, so the mouse reaches the panel beneath them.
    for (juce::Label* label : {&mTypeLabel, &mDesignerLabel}) {
        label->setColour(juce::Label::textColourId, juce::Colours::white);
        label->setFont(juce::Font(14.0f));
        label->setInterceptsMouseClicks(false, false);
    }
    mTypeLabel.setJustificationType(juce::Justification::topLeft);
    ResetCounts();
    RefreshTypeLines();
    // Taken after ResetCounts has entered the known types, so the room for the type lines follows
    // the taxonomy.
    mTypeLines = static_cast<int>(mTypeCounts.size());
    addAndMakeVisible(mTypeLabel);
    addAndMakeVisible(mDesignerLabel);
}

// Types are entered at zero, so they are listed even without a preset; designers get an entry when
// first counted. The labels keep their old text until a refresh.
void InfoFeatured::ResetCounts()
{
    mTypeCounts.clear();
    mDesignerCounts.clear();
    for (const auto& [type, subtypes] : TypesToSubtypes()) {
        (void)subtypes;
        mTypeCounts[type] = 0;
    }
}

void InfoFeatured::RefreshTypeLines()
{
    juce::String text;
    for (const auto& [type, count] : mTypeCounts)
        text << juce::String(count) << " " << Text(type) << "\n";
    mTypeLabel.setText(text, juce::dontSendNotification);
    resized();
}

void InfoFeatured::RefreshDesignerLines()
{
    juce::String text;
    // Each line goes in front of the text so far, which reverses the map's order: A with 2, then B
    // with 1, reads "1 B" above "2 A".
    for (const auto& [designer, count] : mDesignerCounts)
        text = juce::String(count) + " " + Text(designer) + "\n" + text;
    mDesignerLabel.setText(text, juce::dontSendNotification);
    resized();
    // This makes a count change visible to the page, which lays out the named lists again. Callers
    // that set a status do so before counting, so it goes out with this notification.
    mManager.NotifyObservers();
}

// A type or designer without an entry is created at zero by the lookup and then raised to 1.
void InfoFeatured::CountIn(const PresetDataId& identity)
{
    ++mTypeCounts[identity.mType];
    RefreshTypeLines();
    ++mDesignerCounts[identity.mSoundDesigner];
    RefreshDesignerLines();
}

void InfoFeatured::CountOut(const PresetDataId& identity)
{
    --mTypeCounts[identity.mType];
    RefreshTypeLines();
    // A designer without an entry is entered at 0, drops to -1 and is erased at once. A count of 2
    // falls to 1 and stays; a count of 1 falls to 0 and its line disappears.
    auto designer = mDesignerCounts.find(identity.mSoundDesigner);
    if (designer == mDesignerCounts.end())
        designer = mDesignerCounts.emplace(identity.mSoundDesigner, 0).first;
    if (--designer->second <= 0)
        mDesignerCounts.erase(designer);
    RefreshDesignerLines();
}

// Must agree with `resized`, which adds 4 pixels to each of the two labels, hence the 8. With
// 14-pixel lines, 10 types and 2 designers, this gives 168 + 8 = 176; `resized` uses 144 + 32.
int InfoFeatured::GetWantedHeight() const
{
    const float line = mTypeLabel.getFont().getHeight();
    return static_cast<int>(std::ceil(line * static_cast<float>(mTypeLines + mDesignerCounts.size()))) + 8;
}

void InfoFeatured::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    g.drawRect(getLocalBounds(), 1);
}

void InfoFeatured::resized()
{
    const float line = mTypeLabel.getFont().getHeight();
    const int typeHeight = static_cast<int>(std::ceil(line * static_cast<float>(mTypeLines))) + 4;
    mTypeLabel.setBounds(0, 0, getWidth(), typeHeight);
    mDesignerLabel.setBounds(0, typeHeight, getWidth(),
                             static_cast<int>(std::ceil(line * static_cast<float>(mDesignerCounts.size()))) + 4);
}

// ---- Row ------------------------------------------------------------------------------------------

DraggableListBoxItem::DraggableListBoxItem(DraggableListBox& owner, std::vector<PresetDataId>& presets, int row)
    : mOwner(owner), mPresets(presets), mRow(row)
{
    // Transparent until pressed, so the row's own background and outline show through the button.
    mRemoveButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    mRemoveButton.setColour(juce::TextButton::buttonOnColourId, juce::Colours::white);
    mRemoveButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    mRemoveButton.setColour(juce::TextButton::textColourOnId, kListGrey);
    mRemoveButton.setLookAndFeel(&mLook);
    mRemoveButton.addListener(this);
    addAndMakeVisible(mRemoveButton);
}

// The button must drop its pointer to `mLook` before the members are destroyed.
DraggableListBoxItem::~DraggableListBoxItem() { mRemoveButton.setLookAndFeel(nullptr); }

// The row number is checked on each call because the list can shrink while this component still
// exists; null then means there is nothing to paint or drop. The pointer goes stale when the
// vector changes, so callers copy what they keep.
const PresetDataId* DraggableListBoxItem::GetPreset() const
{
    if (mRow < 0 || mRow >= static_cast<int>(mPresets.size()))
        return nullptr;
    return &mPresets[static_cast<std::size_t>(mRow)];
}

void DraggableListBoxItem::paint(juce::Graphics& g)
{
    const PresetDataId* preset = GetPreset();
    if (preset == nullptr)
        return;
    g.setColour(kOutline);
    g.drawRect(3, 3, getWidth() - 6, getHeight() - 6, 1);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(15.0f));
    // The name stops short of the remove button: in a row 200 wide it runs from 6 to 178, and the
    // button starts at 180.
    g.drawText(Text(preset->mName), 6, 3, getWidth() - 6 - 22, getHeight() - 6, juce::Justification::left, true);
    g.setFont(juce::Font(12.0f));
    g.drawText(Text(preset->mType), 6, 3, getWidth() - 12, getHeight() - 8, juce::Justification::bottomRight, true);
}

// Half the row's height leaves the lower right corner to the type text.
void DraggableListBoxItem::resized() { mRemoveButton.setBounds(getWidth() - 20, 0, 20, getHeight() / 2); }

void DraggableListBoxItem::mouseEnter(const juce::MouseEvent&)
{
    // Kept for mouseExit, which puts this cursor back.
    mSavedCursor = getMouseCursor();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableListBoxItem::mouseExit(const juce::MouseEvent&) { setMouseCursor(mSavedCursor); }

// Selection comes first because the double click loads whatever row is selected. The focus goes to
// the list so that its key handling, such as Return, works after a click.
void DraggableListBoxItem::mouseDown(const juce::MouseEvent& event)
{
    mDragging = false;
    mOwner.selectRow(mRow);
    mOwner.grabKeyboardFocus();
    if (event.getNumberOfClicks() > 1)
        mOwner.LoadSelectedPreset();
}

void DraggableListBoxItem::mouseDrag(const juce::MouseEvent& event)
{
    // Drag events keep arriving during one gesture; the flag lets the first real movement start
    // the drag and ignores the rest. `mouseWasClicked` holds while the movement is still small
    // enough to count as a click.
    if (mDragging || event.mouseWasClicked())
        return;
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this)) {
        mDragging = true;
        // The drop handler recognises a row by the type of the source component, not by this
        // description.
        container->startDragging("DraggableListBoxItem", this, juce::ScaledImage(), false);
    }
}

void DraggableListBoxItem::buttonClicked(juce::Button* button)
{
    if (button == &mRemoveButton)
        mOwner.RemoveRow(mRow);
}

// ---- Model ----------------------------------------------------------------------------------------

DraggableListBoxModel::DraggableListBoxModel(DraggableListBox& list, std::vector<PresetDataId>& presets)
    : mList(list), mPresets(presets)
{
}

// Paints just the selection; the row component on top draws the outline and the texts.
void DraggableListBoxModel::paintListBoxItem(int, juce::Graphics& g, int, int, bool selected)
{
    if (selected)
        g.fillAll(kListGrey);
}

// The list box gives up `existing` with this call, so it has to be returned or deleted here. A row
// component is reused with its new number; for a row past the end it is deleted and null returned,
// which leaves that row without a component.
juce::Component* DraggableListBoxModel::refreshComponentForRow(int row, bool, juce::Component* existing)
{
    if (auto* item = dynamic_cast<DraggableListBoxItem*>(existing)) {
        if (row >= 0 && row < getNumRows()) {
            item->SetRow(row);
            item->repaint();
            return item;
        }
        delete existing;
        return nullptr;
    }
    // Null, or a component of some other type that cannot be reused.
    delete existing;
    if (row >= 0 && row < getNumRows())
        return new DraggableListBoxItem(mList, mPresets, row);
    return nullptr;
}

void DraggableListBoxModel::returnKeyPressed(int row)
{
    if (row < 0 || row >= getNumRows())
        return;
    ControllerSoundDesigner& manager = mList.GetManager();
    manager.SetStatus(kStatusBusy, "Loading Preset");
    manager.NotifyObservers();
    // The timer starts after a successful call only; on failure the error status is already set
    // and "Preset Loaded" must not replace it.
    if (LoadListedPreset(manager, mPresets[static_cast<std::size_t>(row)]))
        startTimer(33);
}

// Polls until the preset manager reports no load. Without a preset manager, the first tick already
// counts as finished.
void DraggableListBoxModel::timerCallback()
{
    ControllerSoundDesigner& manager = mList.GetManager();
    if (WrapperLib::IPresetManager* presets = manager.GetPresetManager(); presets != nullptr && presets->IsPresetLoading())
        return;
    stopTimer();
    // The current holder gives up the keyboard first, then the list takes it, so the next key
    // press goes to the list again.
    if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
    mList.grabKeyboardFocus();
    manager.SetStatus(kStatusDone, "Preset Loaded");
    manager.NotifyObservers();
}

// ---- List box -------------------------------------------------------------------------------------

DraggableListBox::DraggableListBox(ControllerSoundDesigner& manager, std::vector<PresetDataId>& presets,
                                   InfoFeatured* info, const juce::String& id)
    : mManager(manager), mPresets(presets), mInfo(info), mModel(*this, presets)
{
    // The drop handler compares these ids to tell a move from a copy, so lists that exchange rows
    // need different ones.
    setComponentID(id);
    setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setRowHeight(kRowHeight);
    getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId, juce::Colours::white);
    getViewport()->setScrollBarThickness(10);
    setModel(&mModel);
}

DraggableListBox::~DraggableListBox()
{
    // The model is a member and dies before the ListBox base, which must not keep a pointer to it.
    // A pending update is cancelled so that none runs on a half-destroyed list.
    cancelPendingUpdate();
    setModel(nullptr);
}

void DraggableListBox::handleAsyncUpdate()
{
    updateContent();
    repaint();
}

// The first position of a drag over this list is the reference, and the indicator appears once the
// pointer is more than half a row away from it. With rows of 40 and a start at 100, it shows from
// 121 down or from 79 up.
void DraggableListBox::UpdateDropIndicator(int y)
{
    if (mFirstMove) {
        mDragStartY = y;
        mFirstMove = false;
    }
    mDragY = y;
    const int half = getRowHeight() / 2;
    mShowDropIndicator = y > mDragStartY + half || y < mDragStartY - half;
    repaint();
}

void DraggableListBox::itemDragExit(const SourceDetails&)
{
    // The next entry into the list then takes a new reference position.
    mFirstMove = true;
    mShowDropIndicator = false;
    repaint();
}

void DraggableListBox::paint(juce::Graphics& g) { g.fillAll(juce::Colour(kPageBackground)); }

void DraggableListBox::paintOverChildren(juce::Graphics& g)
{
    if (!mShowDropIndicator)
        return;
    const int h = getRowHeight();
    const int n = static_cast<int>(mPresets.size());
    juce::Viewport* view = getViewport();
    // Goes to the nearest row edge, not past the last row. In an unscrolled list with five rows of
    // 40, y 90 rounds up to 120, which is 30 away and so falls back to 80; y 105 is 15 away and
    // stays at 120.
    int bound = std::min(mDragY, n * h);
    const int rounded = (bound + h - 1) / h * h;
    if (rounded - bound > h / 2)
        bound = rounded - h;
    else
        bound = rounded;
    double scroll = 0.0;
    if (view != nullptr) {
        const int spare = view->getViewedComponent() != nullptr
                              ? view->getViewedComponent()->getHeight() - view->getViewHeight()
                              : 0;
        if (spare > 0)
            scroll = static_cast<double>(view->getViewPositionY()) / spare;
    }
    // The scrolled fraction becomes pixels again, and just the part within one row counts, since
    // row edges repeat every `h`. Taking off 2.5 centres the 5-pixel bar on the edge.
    const int shift = static_cast<int>((n * h - getHeight()) * scroll);
    const float y = static_cast<float>(bound - (h > 0 ? shift % h : 0)) - 2.5f;
    g.setColour(juce::Colours::white);
    g.fillRect(0.0f, y, static_cast<float>(getWidth()), 5.0f);
}

// Gives the gap nearest the pointer: 0 is above the first row, the list size is below the last
// one, and -1 means the list has no width. With rows of 40, a scroll of 80, the viewport at 0 and
// y 50, (20 + 80 + 50) / 40 gives 3, the gap above row 3.
int DraggableListBox::DropBoundary() const
{
    if (getWidth() <= 0)
        return -1;
    const int h = getRowHeight();
    const juce::Viewport* view = getViewport();
    const int scroll = view != nullptr ? view->getViewPositionY() : 0;
    const int top = view != nullptr ? view->getY() : 0;
    return std::clamp((h / 2 + scroll + mDragY - top) / h, 0, static_cast<int>(mPresets.size()));
}

void DraggableListBox::itemDropped(const SourceDetails& details)
{
    auto* item = dynamic_cast<DraggableListBoxItem*>(details.sourceComponent.get());
    // A missing `mMayChange` means changes are allowed. A refused drop still reaches the resets at
    // the end.
    if (item != nullptr && item->GetPreset() != nullptr && (!mMayChange || mMayChange())) {
        mDragY = details.localPosition.y;
        const int boundary = DropBoundary();
        if (item->GetOwner().getComponentID() != getComponentID()) {
            // A copy from another list: the source keeps its entry.
            const PresetDataId identity = *item->GetPreset();
            if (std::find(mPresets.begin(), mPresets.end(), identity) != mPresets.end()) {
                mManager.SetStatus(kStatusError, identity.mName + " is already in list");
                mManager.NotifyObservers();
            } else {
                // Appended first, then moved; with a boundary of -1 it simply stays last.
                mPresets.push_back(identity);
                // The new entry takes the boundary's own place: above the first row it becomes the
                // first entry, below the last row it stays last (one place before the boundary
                // would put it ahead of the last entry).
                if (boundary >= 0)
                    ControllerSoundDesigner::MovePresetInList(mPresets, mPresets.size() - 1,
                                                              static_cast<std::size_t>(boundary));
                // Kept before the info panel tells the observers (the page re-reads the source then).
                if (mChanged)
                    mChanged();
                mManager.SetStatus(kStatusDone, "Added " + identity.mName);
                if (mInfo != nullptr)
                    mInfo->CountIn(identity);
            }
        } else if (boundary >= 0) {
            // A move inside this list: the entry ends just before the row that was at the boundary.
            const int from = item->GetRow();
            // Taking the entry out shifts later rows down by one. From row 0 to boundary 3 the
            // target is 2; from row 3 to boundary 1 it stays 1. Boundaries 1 and 2 both leave row
            // 1 where it is.
            const int to = boundary > from ? boundary - 1 : boundary;
            ControllerSoundDesigner::MovePresetInList(mPresets, static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to));
            selectRow(to);
            if (mChanged)
                mChanged();
        }
    }
    // This row refresh waits for the message loop instead of running inside the drop callback.
    triggerAsyncUpdate();
    mFirstMove = true;
    mShowDropIndicator = false;
    repaint();
}

void DraggableListBox::RemoveRow(int row)
{
    // The row is tested before `mMayChange` is asked, since asking can set a status.
    if (row < 0 || row >= static_cast<int>(mPresets.size()) || (mMayChange && !mMayChange()))
        return;
    // A copy, because the erase destroys the entry while its name and counts are still needed.
    const PresetDataId identity = mPresets[static_cast<std::size_t>(row)];
    mPresets.erase(mPresets.begin() + row);
    // Kept before the info panel tells the observers (the page re-reads the source then).
    if (mChanged)
        mChanged();
    mManager.SetStatus(kStatusDone, "Removed " + identity.mName);
    if (mInfo != nullptr)
        mInfo->CountOut(identity);
    // The row's own button runs this: its component may go with the refresh, so nothing of it is
    // touched after.
    updateContent();
    repaint();
}

// Without a selection the row is -1 and nothing happens. Unlike the Return key, this path shows no
// busy or done status; a failure is still reported.
void DraggableListBox::LoadSelectedPreset()
{
    const int row = getSelectedRow();
    if (row >= 0 && row < static_cast<int>(mPresets.size()))
        LoadListedPreset(mManager, mPresets[static_cast<std::size_t>(row)]);
}

// ---- Named list -----------------------------------------------------------------------------------

FeaturedPresetList::FeaturedPresetList(ControllerSoundDesigner& manager, const juce::String& name)
    : juce::Component(name), mManager(manager), mInfo(manager), mList(manager, mPresets, &mInfo, name)
{
    for (juce::TextButton* button : {&mImport, &mExport, &mInfos}) {
        button->setColour(juce::TextButton::buttonColourId, kListGrey);
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setLookAndFeel(&mLook);
        button->addListener(this);
        addAndMakeVisible(button);
    }
    mNameEditor.setText(name, false);
    mList.getVerticalScrollBar().setLookAndFeel(&mLook);
    addAndMakeVisible(mNameEditor);
    addAndMakeVisible(mList);
    // Added hidden; the infos button toggles it.
    addChildComponent(mInfo);
}

FeaturedPresetList::~FeaturedPresetList()
{
    // The buttons and the scroll bar must release `mLook` before the members are destroyed.
    for (juce::TextButton* button : {&mImport, &mExport, &mInfos})
        button->setLookAndFeel(nullptr);
    mList.getVerticalScrollBar().setLookAndFeel(nullptr);
}

bool FeaturedPresetList::ImportFromFile(const std::string& path)
{
    WrapperLib::PluginBrowserController* browser = mManager.GetBrowser();
    if (browser == nullptr) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: The preset Browser Controller hasn't been created yet");
        mManager.SetStatus(kStatusError, "The preset Browser Controller hasn't been created yet");
        mManager.NotifyObservers();
        return false;
    }
    // Read into a local list first, so a file that cannot be read leaves the present list and its
    // counts alone.
    std::vector<PresetDataId> items;
    if (!FeaturedFile::ReadItems(path, *browser, PresetFolder(mManager), items)) {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: cannot import the featured file ", path);
        mManager.SetStatus(kStatusError, "Cannot read " + juce::File(Text(path)).getFileName().toStdString());
        mManager.NotifyObservers();
        return false;
    }
    mPresets.clear();
    mInfo.ResetCounts();
    for (const PresetDataId& identity : items) {
        // The first occurrence fixes the place, so the file's order is kept.
        if (std::find(mPresets.begin(), mPresets.end(), identity) == mPresets.end())
            mPresets.push_back(identity);
        mInfo.CountIn(identity);
    }
    mInfo.RefreshTypeLines();
    // The info panel's height follows the number of designers, and the list takes what is left.
    // The row update comes after the vector is final.
    resized();
    mList.updateContent();
    mList.repaint();
    return true;
}

bool FeaturedPresetList::ExportToFile(const std::string& path)
{
    // Items already in the file stay ahead of these, so the number in the status is that of this
    // list, not of the file.
    const bool written = FeaturedFile::Export(path, mPresets);
    const std::string file = juce::File(Text(path)).getFileName().toStdString();
    if (written) {
        mManager.SetStatus(kStatusDone, "Exported " + std::to_string(mPresets.size()) + " presets to " + file);
    } else {
        CLog::LogMessage("common", LOG_ERROR, "Sound design: cannot write the featured file ", path);
        mManager.SetStatus(kStatusError, "Cannot write " + file);
    }
    mManager.NotifyObservers();
    return written;
}

void FeaturedPresetList::paint(juce::Graphics& g) { g.fillAll(juce::Colour(kPageBackground)); }

void FeaturedPresetList::resized()
{
    const int c = getWidth() / 32;
    juce::Rectangle<int> inner = getLocalBounds().reduced(c);
    // A 640 by 960 panel has a margin of 20 and rows of 30; Import gets 150 of the inner 600 and
    // the name the other 450. The minimum keeps a row inside a very low panel.
    const int row = std::min(inner.getHeight(), std::max(20, getHeight() / 32));
    juce::Rectangle<int> top = inner.removeFromTop(row);
    mImport.setBounds(top.removeFromLeft(inner.getWidth() / 4));
    mNameEditor.setBounds(top);
    juce::Rectangle<int> bottom = inner.removeFromBottom(std::min(inner.getHeight(), row));
    mInfos.setBounds(bottom.removeFromLeft(bottom.getWidth() / 2));
    mExport.setBounds(bottom);
    // The info panel takes its space from the list, at most all that is left, and none while
    // hidden.
    if (mInfo.isVisible())
        mInfo.setBounds(inner.removeFromBottom(std::min(inner.getHeight(), mInfo.GetWantedHeight())));
    mList.setBounds(inner);
}

void FeaturedPresetList::buttonClicked(juce::Button* button)
{
    if (button == &mInfos) {
        mInfo.setVisible(!mInfo.isVisible());
        resized();
        return;
    }
    const bool import = button == &mImport;
    if (!import && button != &mExport)
        return;
    // Shared by the replacement functions and the dialogs. An empty file means the choice was
    // cancelled, and the name follows the file just after a successful import.
    auto use = [this, import](const juce::File& file) {
        if (file.getFullPathName().isEmpty())
            return;
        if (import) {
            if (ImportFromFile(file.getFullPathName().toStdString()))
                mNameEditor.setText(file.getFileNameWithoutExtension(), false);
        } else {
            ExportToFile(file.getFullPathName().toStdString());
        }
    };
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    if (import && mChooseImportFile) {
        use(mChooseImportFile());
        return;
    }
    if (!import && mChooseExportFile) {
        use(mChooseExportFile());
        return;
    }
    juce::Component::SafePointer<FeaturedPresetList> self(this);
    // `use` holds a plain `this`, so it may run only after the safe pointer has shown that the
    // panel still exists. The chooser itself lives in a member because the dialog outlasts this
    // method.
    auto done = [self, use](const juce::FileChooser& chooser) {
        if (self != nullptr)
            use(chooser.getResult());
    };
    if (import) {
        mChooser = std::make_unique<juce::FileChooser>("Choix du fichier", here, "*.xml");
        mChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, done);
    } else {
        mChooser = std::make_unique<juce::FileChooser>("Select a location", here.getChildFile(mNameEditor.getText()),
                                                       "*.xml");
        mChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              done);
    }
}

// ---- Page -----------------------------------------------------------------------------------------

TabOrganize::TabOrganize(ControllerSoundDesigner& manager)
    : mManager(manager), mFeatured(manager, "Featured"), mCandidate(manager, "Candidate"),
      mSourceList(manager, mSource, &mFeatured.GetInfo(), "Source")
{
    // Asked before a drop or a removal. Refusing goes with a status, so the user sees why nothing
    // changed.
    mSourceList.mMayChange = [this] {
        if (!TaskRuns())
            return true;
        mManager.SetStatus(kStatusBusy, "A task is running. Wait or cancel it");
        mManager.NotifyObservers();
        return false;
    };
    // Without this, the next refresh would overwrite the edit with the manager's older selection.
    mSourceList.mChanged = [this] { mManager.SetSelectedPresets(mSource); };
    addAndMakeVisible(mSourceList);
    addAndMakeVisible(mCandidate);
    addAndMakeVisible(mFeatured);
    // Registered last, when the lists a notification touches are set up; the destructor takes it
    // back.
    mManager.AddObserver(this);
}

TabOrganize::~TabOrganize() { mManager.RemoveObserver(this); }

bool TabOrganize::TaskRuns() const
{
    const std::int32_t state = mManager.GetTaskState();
    // A task asked to cancel still counts as running until its state changes.
    return state == TaskRunning || state == TaskCancelRequested;
}

// Replaces the page's copy with the manager's selection. While a task runs the copy is left as it
// is, matching the refusal of edits.
void TabOrganize::RefreshSource()
{
    if (TaskRuns())
        return;
    mSource = mManager.GetSelectedPresets();
    mSourceList.updateContent();
    mSourceList.repaint();
}

void TabOrganize::visibilityChanged()
{
    // Also called when the page is hidden, where a refresh would be pointless.
    if (isShowing())
        RefreshSource();
}

void TabOrganize::OnStateChanged(std::int32_t& mode)
{
    if (mode != 1)
        return;
    RefreshSource();
    // A count change can alter the wanted height of the info panels, so the named lists are laid
    // out again here.
    mFeatured.resized();
    mCandidate.resized();
}

void TabOrganize::paint(juce::Graphics& g)
{
    // The shadows fall in the margins outside the lists, so the page has to draw them.
    g.fillAll(juce::Colour(kPageBackground));
    for (juce::Component* list : {static_cast<juce::Component*>(&mSourceList), static_cast<juce::Component*>(&mCandidate),
                                  static_cast<juce::Component*>(&mFeatured)})
        mShadow.drawForRectangle(g, list->getBounds());
}

void TabOrganize::resized()
{
    // At a width of 960 the thirds are 320 and the margin 15: the lists start at 15, 335 and 655,
    // each 290 wide.
    const int third = getWidth() / 3;
    const int margin = getWidth() / 64;
    const int h = getHeight();
    mSourceList.setBounds(margin, margin, third - 2 * margin, h - 2 * margin);
    mCandidate.setBounds(third + margin, margin, third - 2 * margin, h - 2 * margin);
    mFeatured.setBounds(2 * third + margin, margin, third - 2 * margin, h - 2 * margin);
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
