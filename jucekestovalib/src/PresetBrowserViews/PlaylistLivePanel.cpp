// The stage view of the songs: the live panel model drawn as two columns of large buttons.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistLivePanel.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using WrapperLib::PlaylistLivePanelModel;

namespace {

PlaylistLivePanel::MenuRunner& LiveMenuRunnerSlot()
{
    static PlaylistLivePanel::MenuRunner runner;
    return runner;
}

constexpr int kGap = 8;
constexpr int kEntryColumns = 2;

} // namespace

std::unique_ptr<SmartComponent> PlaylistLivePanel::Create(XmlNode* element, const std::string& name,
                                                          BuilderContext& context,
                                                          WrapperLib::IPresetManager* presetManager)
{
    if (presetManager == nullptr || presetManager->GetBrowserController() == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto panel = std::make_unique<PlaylistLivePanel>(name, *presetManager);
    SmartComponent::GetSmartComponentAttribute(element, *panel, context);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style))
            target = KColour::GetColourFromAttribute(a, context);
    };
    // The buttons' own face is the panel's "button-color"; the rest are the items' attributes.
    colour("button-color", panel->mButton);
    colour("item-bg-color-active", panel->mLit);
    colour("item-hover-color", panel->mCued);
    colour("item-text-color-inactive", panel->mText);
    colour("item-text-color-active", panel->mLitText);
    // A number outside its range is held to it; one that is not a number leaves the default.
    auto number = [&](const char* attribute, int& target, long long low, long long high) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style)) {
            const std::string text = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
            try {
                target = static_cast<int>(std::clamp<long long>(std::stoll(text), low, high));
            } catch (const std::exception&) {
                CLog::LogMessage("gui", LOG_WARNING, std::string("liveplaylistpanel: ") + attribute + " is not a number: " + text);
            }
        }
    };
    number("item-height", panel->mItemHeight, 16, 400);
    number("item-text-x-pos", panel->mTextX, 0, 200);
    return panel;
}

PlaylistLivePanel::PlaylistLivePanel(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SmartComponent(name), mPresetManager(presetManager)
{
    mModel = std::make_unique<PlaylistLivePanelModel>(presetManager);
    mPlaylists = presetManager.GetBrowserController()->GetPlaylistController();
    // Told after the model (which registered first), and again once its posted song switch ran.
    if (mPlaylists != nullptr)
        mPlaylists->AddView(this);
    setWantsKeyboardFocus(true);
    // The model's texts and steps are the panel's own signals and slots, for the GUI XML to join
    // to labels and buttons.
    RegisterSignal("song-name-changed", &mModel->mSongNameChanged);
    RegisterSignal("song-notes-changed", &mModel->mSongNotesChanged);
    RegisterSignal("preset-name-changed", &mModel->mPresetNameChanged);
    RegisterSignal("preset-comments-changed", &mModel->mPresetCommentsChanged);
    RegisterSignal("song-preset-name-changed", &mModel->mSongPresetNameChanged);
    RegisterSlot<void()>("previous-preset", [this] { Step(true, false); });
    RegisterSlot<void()>("next-preset", [this] { Step(false, false); });
    RegisterSlot<void()>("previous-song", [this] { Step(true, true); });
    RegisterSlot<void()>("next-song", [this] { Step(false, true); });
    RegisterSlot<void()>("ChooseConcert", [this] { ShowConcertMenu(); });
    mModel->OnPlaylistsChanged();
}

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

void PlaylistLivePanel::SetMenuRunner(MenuRunner runner) { LiveMenuRunnerSlot() = std::move(runner); }

juce::PopupMenu PlaylistLivePanel::BuildConcertMenu(std::vector<std::string>& names)
{
    juce::PopupMenu menu;
    names.clear();
    WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController();
    if (browser == nullptr || browser->GetPlaylistController() == nullptr)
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
    auto choose = [this, names](int chosen) {
        if (chosen >= 1 && static_cast<std::size_t>(chosen) <= names.size())
            ChooseConcert(names[static_cast<std::size_t>(chosen) - 1]);
    };
    if (LiveMenuRunnerSlot()) {
        choose(LiveMenuRunnerSlot()(menu));
        return;
    }
    juce::PopupMenu::Options options;
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    if (SmartComponent* button = root != nullptr ? root->GetChild(kConcertButton, true) : nullptr)
        options = options.withTargetComponent(button);
    else
        options = options.withTargetScreenArea(
            PointArea(juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
    std::weak_ptr<bool> alive = mAlive;
    menu.showMenuAsync(options, [alive, choose](int chosen) {
        if (auto held = alive.lock(); held && *held)
            choose(chosen);
    });
}

void PlaylistLivePanel::ChooseConcert(const std::string& name)
{
    WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController();
    if (browser == nullptr || browser->GetPlaylistController() == nullptr)
        return;
    JuceKestovaLib::ProjectManager& projects = browser->GetProjectManager();
    if (name == projects.GetCurrentProjectName())
        return;
    projects.LoadProject(name, false, false, true);
}

void PlaylistLivePanel::ShowingChanged(bool showing)
{
    SmartComponent::ShowingChanged(showing);
    // The labels joined to the texts hear them again each time the stage view comes up.
    if (showing)
        mModel->OnPlaylistsChanged();
}

PlaylistLivePanel::~PlaylistLivePanel()
{
    ExpireSlotConnections();
    *mAlive = false;
    if (mPlaylists != nullptr)
        mPlaylists->RemoveView(this);
}

void PlaylistLivePanel::SetColours(juce::Colour button, juce::Colour lit, juce::Colour cued, juce::Colour text,
                                   juce::Colour litText)
{
    mButton = button;
    mLit = lit;
    mCued = cued;
    mText = text;
    mLitText = litText;
    repaint();
}

void PlaylistLivePanel::Refresh()
{
    repaint();
    std::weak_ptr<bool> alive = mAlive;
    juce::MessageManager::callAsync([this, alive] {
        if (auto held = alive.lock(); held && *held)
            repaint();
    });
}

juce::Rectangle<int> PlaylistLivePanel::SongButtonBounds(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mModel->GetSongButtons().size())
        return {};
    const int width = getWidth() / 3 - kGap;
    const int height = SongHeight();
    return {kGap, kGap + index * (height + kGap), width, height};
}

juce::Rectangle<int> PlaylistLivePanel::EntryButtonBounds(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= mModel->GetEntryButtons().size())
        return {};
    const int left = getWidth() / 3 + kGap;
    const int width = (getWidth() - left - kGap * kEntryColumns) / kEntryColumns;
    const int column = index % kEntryColumns, row = index / kEntryColumns;
    return {left + column * (width + kGap), kGap + row * (mItemHeight + kGap), width, mItemHeight};
}

void PlaylistLivePanel::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const auto& songs = mModel->GetSongButtons();
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const juce::Rectangle<int> r = SongButtonBounds(static_cast<int>(i));
        g.setColour(songs[i].mLit ? mLit : mButton);
        g.fillRoundedRectangle(r.toFloat(), 4.0f);
        g.setColour(songs[i].mLit ? mLitText : mText);
        g.setFont(juce::Font(18.0f));
        g.drawFittedText(juce::String::fromUTF8(songs[i].mName.c_str()), r.withTrimmedLeft(mTextX).reduced(4, 0), juce::Justification::centredLeft,
                         1);
    }
    const auto& entries = mModel->GetEntryButtons();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const juce::Rectangle<int> r = EntryButtonBounds(static_cast<int>(i));
        using Background = PlaylistLivePanelModel::Background;
        const Background b = entries[i].mBackground;
        g.setColour(b == Background::Lit || b == Background::CuedLit ? mLit
                    : b == Background::CuedUnlit                     ? mCued
                                                                     : mButton);
        g.fillRoundedRectangle(r.toFloat(), 6.0f);
        g.setColour(entries[i].mLit ? mLitText : mText);
        g.setFont(juce::Font(22.0f));
        g.drawFittedText(juce::String::fromUTF8(entries[i].mName.c_str()), r.reduced(12, 0),
                         juce::Justification::centred, 2);
    }
}

void PlaylistLivePanel::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const juce::Point<int> p = e.getPosition();
    for (int i = 0; i < static_cast<int>(mModel->GetSongButtons().size()); ++i)
        if (SongButtonBounds(i).contains(p)) {
            mModel->ClickSong(i);
            Refresh();
            return;
        }
    for (int i = 0; i < static_cast<int>(mModel->GetEntryButtons().size()); ++i)
        if (EntryButtonBounds(i).contains(p)) {
            mModel->ClickEntry(i);
            Refresh();
            return;
        }
}

bool PlaylistLivePanel::keyPressed(const juce::KeyPress& key)
{
    using Key = PlaylistLivePanelModel::Key;
    const Key k = key.getKeyCode() == juce::KeyPress::upKey     ? Key::Up
                  : key.getKeyCode() == juce::KeyPress::downKey ? Key::Down
                                                                : Key::Other;
    const juce::ModifierKeys m = key.getModifiers();
    const bool used = mModel->KeyPressed(k, m.isShiftDown(), m.isCtrlDown() || m.isCommandDown(), m.isAltDown());
    if (used)
        Refresh();
    return used;
}

} // namespace Kestova::JuceKestovaLib
