// The stage view of the songs: the live panel model shown as the song column's buttons and the
// entry column's buttons.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistLivePanel.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using WrapperLib::PlaylistLivePanelModel;

namespace {

// Keeps two columns of stage buttons in line with the live panel model. Song clicks and keys go to
// the model, entry clicks and preset steps to the playlist controller, and Refresh then lights the
// present buttons at once and posts Sync, which rebuilds a column only when it no longer matches
// the model. ShowItem posts the same Sync and afterwards scrolls the target buttons into view. No
// button is made until InitAfterAllGUILoaded has found the neighbouring components and set mReady.
// Posted work and the open concert menu hold a weak reference to mAlive, so a callback that comes
// after the destructor does nothing.
PlaylistLivePanel::MenuRunner& LiveMenuRunnerSlot()
{
    // One runner shared by all panels, built on first use; it stays empty until SetMenuRunner
    // fills it, and ShowConcertMenu tests for that.
    static PlaylistLivePanel::MenuRunner runner;
    return runner;
}

constexpr const char* kInitLocation = "Kestova::JuceKestovaLib::PlaylistLivePanel::InitAfterAllGUILoaded";

} // namespace

std::unique_ptr<SmartComponent> PlaylistLivePanel::Create(XmlNode* element, const std::string& name,
                                                          BuilderContext& context,
                                                          WrapperLib::IPresetManager* presetManager)
{
    // The constructor follows the browser controller without a test of its own, so a missing one
    // has to be caught here, before the panel is made.
    if (presetManager == nullptr || presetManager->GetBrowserController() == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto panel = std::make_unique<PlaylistLivePanel>(name, *presetManager);
    SmartComponent::GetSmartComponentAttribute(element, *panel, context);
    panel->ReadAttributes(element, context);
    return panel;
}

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager)
{
    mModel = std::make_unique<PlaylistLivePanelModel>(presetManager);
    // May be null, and OnControllerGone makes it null again when the controller goes first, so
    // each use of mPlaylists tests it.
    mPlaylists = presetManager.GetBrowserController()->FindPlaylistController();
    // Told after the model (which registered first), and again once its posted song switch ran.
    if (mPlaylists != nullptr)
        mPlaylists->AddView(this);
    // Lets the panel take the keyboard focus itself, so that Up and Down reach keyPressed without
    // a focused child passing them on.
    setWantsKeyboardFocus(true);
    // The model's texts and steps are the panel's own signals and slots, for the GUI XML to join
    // to labels and buttons.
    RegisterSignal("song-name-changed", &mModel->mSongNameChanged);
    // The signals are registered by address and live inside the model, so mModel must not be
    // replaced while the panel exists.
    RegisterSignal("song-notes-changed", &mModel->mSongNotesChanged);
    RegisterSignal("preset-name-changed", &mModel->mPresetNameChanged);
    RegisterSignal("preset-comments-changed", &mModel->mPresetCommentsChanged);
    RegisterSignal("song-preset-name-changed", &mModel->mSongPresetNameChanged);
    // Step takes the direction first and the kind second: (true, false) is one preset back,
    // (false, true) one song on. The slots capture this, which is why the destructor expires their
    // connections before anything else.
    RegisterSlot<void()>("previous-preset", [this] { Step(true, false); });
    RegisterSlot<void()>("next-preset", [this] { Step(false, false); });
    RegisterSlot<void()>("previous-song", [this] { Step(true, true); });
    RegisterSlot<void()>("next-song", [this] { Step(false, true); });
    RegisterSlot<void()>("ChooseConcert", [this] { ShowConcertMenu(); });
    // Fills the model only. The buttons have to wait for mReady, and InitAfterAllGUILoaded calls
    // Refresh once that is set.
    mModel->OnPlaylistsChanged();
}

// Songs are stepped by the model and presets by the controller. With the controller gone a preset
// step selects nothing, and only the refresh is left.
void PlaylistLivePanel::Step(bool back, bool song)
{
    if (song) {
        if (back)
            mModel->PreviousSong();
        else
            mModel->NextSong();
    } else if (mPlaylists != nullptr) {
        if (back)
            mPlaylists->SelectPreviousItem();
        else
            mPlaylists->SelectNextItem();
    }
    Refresh();
}

// Setting an empty runner brings the asynchronous menu back.
void PlaylistLivePanel::SetMenuRunner(MenuRunner runner) { LiveMenuRunnerSlot() = std::move(runner); }

// Gives each concert the id of its index plus one, because JUCE reports 0 for a dismissed menu:
// three concerts get the ids 1 to 3 for names[0] to names[2]. The caller needs names to turn an id
// back into a concert.
juce::PopupMenu PlaylistLivePanel::BuildConcertMenu(std::vector<std::string>& names)
{
    juce::PopupMenu menu;
    // Cleared before the early return, so that a caller's old list can't be taken for this menu's;
    // ShowConcertMenu reads an empty list as nothing to show.
    names.clear();
    WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController();
    if (browser == nullptr || browser->FindPlaylistController() == nullptr)
        return menu;
    JuceKestovaLib::ProjectManager& projects = browser->GetProjectManager();
    names = projects.GetProjectList();
    const std::string current = projects.GetCurrentProjectName();
    for (std::size_t i = 0; i < names.size(); ++i)
        menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(names[i].c_str()), true, names[i] == current);
    return menu;
}

void PlaylistLivePanel::ShowConcertMenu()
{
    std::vector<std::string> names;
    juce::PopupMenu menu = BuildConcertMenu(names);
    if (names.empty())
        return;
    // The list is captured by value, since the asynchronous menu closes long after this method has
    // returned. An id therefore means the concert that was shown under it, even if the saved
    // concerts have changed since. An id of 2 picks names[1]; 0 and ids past the end are dropped.
    auto choose = [this, names](int chosen) {
        if (chosen >= 1 && static_cast<std::size_t>(chosen) <= names.size())
            ChooseConcert(names[static_cast<std::size_t>(chosen) - 1]);
    };
    // A runner answers before it returns, so its choice needs no check that the panel still lives.
    if (LiveMenuRunnerSlot()) {
        choose(LiveMenuRunnerSlot()(menu));
        return;
    }
    juce::PopupMenu::Options options;
    // Without the button, for example after it was deleted, the menu opens at the mouse pointer.
    if (mConcertButton != nullptr)
        options = options.withTargetComponent(mConcertButton);
    else
        options = options.withTargetScreenArea(
            PointArea(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
    std::weak_ptr<bool> alive = mAlive;
    menu.showMenuAsync(options, [alive, choose](int chosen) {
        // The choice reaches the panel through a bare pointer, so this test has to come before it
        // runs.
        if (auto held = alive.lock(); held && *held)
            choose(chosen);
    });
}

void PlaylistLivePanel::ChooseConcert(const std::string& name)
{
    // Looked up afresh, as the controller may have changed while the menu was open.
    WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController();
    if (browser == nullptr || browser->FindPlaylistController() == nullptr)
        return;
    JuceKestovaLib::ProjectManager& projects = browser->GetProjectManager();
    // Choosing the ticked concert again must not load it over itself.
    if (name == projects.GetCurrentProjectName())
        return;
    projects.LoadProject(name, false, false, true);
}

void PlaylistLivePanel::ShowingChanged(bool showing)
{
    SmartComponent::ShowingChanged(showing);
    // The labels joined to the texts hear them again each time the stage view comes up.
    if (showing) {
        // The model goes first, so that Refresh lights the buttons from its new state.
        mModel->OnPlaylistsChanged();
        Refresh();
    }
}

PlaylistLivePanel::~PlaylistLivePanel()
{
    // Comes first because the slots reach into the model and the controller, which must not happen
    // once the teardown has begun.
    ExpireSlotConnections();
    *mAlive = false;
    if (mPlaylists != nullptr)
        mPlaylists->RemoveView(this);
    // Reaches the entry buttons through mLiveComponent, which onSmartComponentDeleted has set to
    // null if the entry column went first.
    StopListeningToEntries();
    if (mLiveComponent != nullptr)
        mLiveComponent->RemoveListener(this);
    if (mConcertButton != nullptr)
        mConcertButton->RemoveListener(this);
    for (auto& item : mSongItems)
        item->RemoveListener(this);
}

void PlaylistLivePanel::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    setVisible(true);
    // Inside its scrolling view the panel hangs under the viewport, not under a smart component.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    // When the top component is no SmartComponent each search gives null, and the first check
    // below throws.
    const auto find = [root](const char* name) { return root != nullptr ? root->GetChild(name, true) : nullptr; };
    mSongViewport = dynamic_cast<ZoomableComponent*>(find(kSongViewport));
    if (mSongViewport == nullptr)
        throw CException("Cannot find zoomable parent of PlaylistLivePanel.", kInitLocation, __LINE__);
    mLiveComponent = dynamic_cast<PlaylistLiveComponent*>(find(kLiveComponent));
    if (mLiveComponent == nullptr)
        throw CException("Cannot find \"Live Playlist Component\" for PlaylistLivePanel.", kInitLocation, __LINE__);
    // Listening also tells the panel when the entry column is deleted, so that
    // onSmartComponentDeleted can drop the bare pointer. The same holds for the concert button.
    mLiveComponent->AddListener(this);
    mConcertButton = find(kConcertButton);
    if (mConcertButton == nullptr)
        throw CException("Cannot find \"Stage Choose Concert Menu Button\" button for PlaylistLivePanel.", kInitLocation,
                         __LINE__);
    mConcertButton->AddListener(this);
    // The item look is read by now: the buttons are made once the build has returned.
    mReady = true;
    Refresh();
}

void PlaylistLivePanel::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    // A layout pass may come while the GUI is still being built, before there are song buttons to
    // size the column by.
    if (mReady)
        SizeToSongItems();
}

void PlaylistLivePanel::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paintOverChildren(g);
    // Drawn after the children, so that the lines lie on top of the buttons.
    PaintLiveSeparators(g, mSongItems, GetBorderColour());
}

// Gives null for an index outside the column, so ShowItem can pass the model's scroll target
// without checking it.
PlaylistLiveItem* PlaylistLivePanel::GetSongItem(int index) const
{
    return index >= 0 && index < GetSongItemCount() ? mSongItems[static_cast<std::size_t>(index)].get() : nullptr;
}

void PlaylistLivePanel::Refresh()
{
    // The lights change at once; the buttons are rebuilt once the click or selection that brought
    // the change has returned (a button is never deleted inside its own click).
    ApplyStates();
    std::weak_ptr<bool> alive = mAlive;
    // Each call posts a Sync of its own. Several in a row do no harm, as a Sync that finds the
    // buttons in line rebuilds nothing.
    juce::MessageManager::callAsync([this, alive] {
        if (auto held = alive.lock(); held && *held)
            Sync();
    });
}

void PlaylistLivePanel::StopListeningToEntries()
{
    if (mLiveComponent == nullptr)
        return;
    for (int i = 0; i < mLiveComponent->GetEntryButtonCount(); ++i)
        mLiveComponent->GetEntryButton(i)->RemoveListener(this);
}

void PlaylistLivePanel::RebuildSongItems()
{
    for (auto& item : mSongItems) {
        // The listener and the parent let go of each button before clear() destroys it.
        item->RemoveListener(this);
        removeChildComponent(item.get());
    }
    mSongItems.clear();
    const float scale = GetScale();
    for (const WrapperLib::PlaylistLivePanelModel::SongButton& song : mModel->GetSongButtons()) {
        auto item = std::make_unique<PlaylistLiveItem>(song.mName);
        item->SetTextColour(GetTextColour());
        item->SetFont(GetFont());
        // Sync compares this text with the song's name, so any other text here would make each
        // Sync rebuild the column.
        item->SetText(song.mName);
        ApplyTo(*item, scale);
        item->AddListener(this);
        addAndMakeVisible(*item);
        // The buttons keep the order of the model's songs; clicks and scroll targets use the
        // position as the song index.
        mSongItems.push_back(std::move(item));
    }
}

void PlaylistLivePanel::Sync()
{
    if (!mReady)
        return;
    const auto& songs = mModel->GetSongButtons();
    // Names are compared in order, so a renamed or moved song rebuilds the column, while a change
    // of light alone does not.
    bool same = songs.size() == mSongItems.size();
    for (std::size_t i = 0; same && i < songs.size(); ++i)
        same = mSongItems[i]->GetText() == songs[i].mName;
    if (!same)
        RebuildSongItems();
    if (mLiveComponent != nullptr) {
        const auto& entries = mModel->GetEntryButtons();
        const std::int32_t shown = mModel->GetDisplayedSong();
        // With three songs 0 to 2 are valid; a negative or larger index counts as no displayed
        // song and becomes -1 below.
        const bool valid = shown >= 0 && shown < static_cast<std::int32_t>(songs.size());
        // The song index is compared as well as the names: two songs may hold entries with the
        // same names, and an entry button hands its own song index to the controller when clicked.
        bool sameEntries = mLiveComponent->GetSongIndex() == (valid ? shown : -1)
                           && static_cast<std::size_t>(mLiveComponent->GetEntryButtonCount()) == entries.size();
        for (std::size_t i = 0; sameEntries && i < entries.size(); ++i)
            sameEntries = mLiveComponent->GetEntryButton(static_cast<int>(i))->GetText() == entries[i].mName;
        if (!sameEntries && mPlaylists != nullptr) {
            // Has to come before SetSong, while the old entry buttons can still be reached.
            StopListeningToEntries();
            const auto& playlists = mPlaylists->GetPlaylists();
            // The index was tested against the model's songs, but the entries are read from the
            // controller's list, so it is tested against that length too.
            if (!valid || shown >= static_cast<std::int32_t>(playlists.size()))
                mLiveComponent->SetSong({}, -1, {});
            else
                mLiveComponent->SetSong(playlists[static_cast<std::size_t>(shown)].mName, shown,
                                        playlists[static_cast<std::size_t>(shown)].mEntries);
            for (int i = 0; i < mLiveComponent->GetEntryButtonCount(); ++i)
                mLiveComponent->GetEntryButton(i)->AddListener(this);
        }
    }
    // Comes after the rebuilds, because new buttons have not been lit or marked yet.
    ApplyStates();
    SizeToSongItems();
}

// Refresh calls this before the posted Sync, when the buttons and the model may differ in number,
// so both loops stop at the shorter side: with five buttons and three songs only the first three
// are set.
void PlaylistLivePanel::ApplyStates()
{
    const auto& songs = mModel->GetSongButtons();
    for (std::size_t i = 0; i < mSongItems.size() && i < songs.size(); ++i)
        mSongItems[i]->SetToggleState(songs[i].mLit);
    if (mLiveComponent == nullptr)
        return;
    using Background = WrapperLib::PlaylistLivePanelModel::Background;
    const auto& entries = mModel->GetEntryButtons();
    for (int i = 0; i < mLiveComponent->GetEntryButtonCount() && static_cast<std::size_t>(i) < entries.size(); ++i) {
        PresetLiveComponent& button = *mLiveComponent->GetEntryButton(i);
        const auto& entry = entries[static_cast<std::size_t>(i)];
        button.SetToggleState(entry.mLit);
        // The cued entry is marked: the lit background when lit, the hover colour when not.
        const juce::Colour face = entry.mBackground == Background::Lit || entry.mBackground == Background::CuedLit
                                      ? mBackgroundActive
                                  : entry.mBackground == Background::CuedUnlit ? PlaylistLiveItemAttributes::mHoverColour
                                                                               : mButtonColour;
        // Leaves a button that already has the right colour alone, which saves a repaint on each
        // refresh.
        if (button.GetBackgroundColour() != face) {
            button.SetBackgroundColour(face);
            button.repaint();
        }
    }
}

void PlaylistLivePanel::SizeToSongItems() { LayOutLiveColumn(*this, mSongItems, *this); }

void PlaylistLivePanel::ScrollIntoView(ZoomableComponent* viewport, const juce::Component& button)
{
    if (viewport == nullptr)
        return;
    juce::Viewport& view = viewport->GetViewport();
    const juce::Rectangle<int> area = view.getViewArea();
    // A button that is wholly visible leaves the view where it is; otherwise it is centred. A
    // button at 500 with height 40 in a view 200 high gives 500 + 20 - 100 = 420. The button's
    // position must be relative to the viewed component for the comparison to hold.
    if (button.getY() < area.getY() || button.getBottom() > area.getBottom())
        view.setViewPosition(0, button.getY() + button.getHeight() / 2 - view.getHeight() / 2);
}

void PlaylistLivePanel::ShowItem(std::int32_t)
{
    // Runs after the model's own posted switch of the displayed song.
    std::weak_ptr<bool> alive = mAlive;
    juce::MessageManager::callAsync([this, alive] {
        if (auto held = alive.lock(); !held || !*held)
            return;
        // The targets are positions among the buttons, so the columns must be rebuilt and laid out
        // before anything is scrolled.
        Sync();
        if (PlaylistLiveItem* song = GetSongItem(mModel->GetSongScrollTarget()))
            ScrollIntoView(mSongViewport, *song);
        if (mLiveComponent != nullptr)
            if (PresetLiveComponent* entry = mLiveComponent->GetEntryButton(mModel->GetEntryScrollTarget()))
                ScrollIntoView(mLiveComponent->GetViewport(), *entry);
    });
}

void PlaylistLivePanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == mConcertButton) {
        ShowConcertMenu();
        return;
    }
    // An entry button knows its song and position, so it needs no search like the one for song
    // buttons below.
    if (auto* entry = dynamic_cast<PresetLiveComponent*>(component)) {
        if (mPlaylists != nullptr)
            mPlaylists->SelectItemInSong(entry->GetSong(), entry->GetPosition());
        Refresh();
        return;
    }
    for (std::size_t i = 0; i < mSongItems.size(); ++i)
        if (mSongItems[i].get() == component) {
            mModel->ClickSong(static_cast<std::int32_t>(i));
            Refresh();
            return;
        }
}

void PlaylistLivePanel::onSmartComponentDeleted(SmartComponent* component)
{
    // Only the pointer is dropped, as the component is already going. Without the entry column
    // Sync and ApplyStates handle the songs alone.
    if (component == mLiveComponent)
        mLiveComponent = nullptr;
    else if (component == mConcertButton)
        mConcertButton = nullptr;
}

bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    using Key = PlaylistLivePanelModel::Key;
    const Key k = key.getKeyCode() == juce::KeyPress::upKey     ? Key::Up
                  : key.getKeyCode() == juce::KeyPress::downKey ? Key::Down
                                                                : Key::Other;
    const juce::ModifierKeys m = key.getModifiers();
    // Other keys are passed on too, so the model alone decides what is used. Ctrl and Command
    // count as the same modifier.
    const bool used = mModel->KeyPressed(k, m.isShiftDown(), m.isCtrlDown() || m.isCommandDown(), m.isAltDown());
    if (used)
        Refresh();
    // False lets JUCE offer the key to the parent components.
    return used;
}

} // namespace Kestova::JuceKestovaLib
