// The songs view of the preset browser in the product's editor, on the product controller
// initialised on the built bundle, over a preset root and a playlist folder of the test's own:
// the songs with their numbered entries, a click on an entry loading its preset, the drop rules
// (a song's 128 entries, moves onto themselves, songs before, inside and after others), result
// rows dropped onto a song header becoming copies in order, moves, paste and duplication, the
// rename through the item's editor, the delete question, and the names, sources and presets
// that are refused; the item menu by the selection and its entries, Save As Preset, the import of
// archives and bad files, entries dropped on the result list, the chosen song's notes and the
// headers' hint, the stage view's texts and steps, and an editor whose songs could not be opened.

#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "support/MessageThreadCall.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistLiveItems.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistLivePanel.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "basictools/Exception.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/HostXErrorHandler.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::JuceKestovaLib;
using Kestova::WrapperLib::PlaylistController;
using ZephTest::BundleController;
using ZephTest::EchoingHandler;
namespace fs = std::filesystem;

using ZephTest::OnMessageThread;

// Waits (boundedly) for what the message thread runs later: posted edits, popups.
bool EventuallyIn10s(const std::function<bool()>& holds)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool now = false;
    while (std::chrono::steady_clock::now() < limit) {
        OnMessageThread([&] { now = holds(); });
        if (now)
            return true;
    }
    return false;
}

TEST(PlaylistItems, EntryNumbersArePaddedToFiveCharactersBeforeTheName)
{
    struct Case
    {
        std::int32_t position;
        const char* text;
    };
    for (const Case& c : {Case{0, "1    Bass"}, Case{8, "9    Bass"}, Case{9, "10   Bass"}, Case{98, "99   Bass"},
                          Case{99, "100  Bass"}, Case{127, "128  Bass"}})
        EXPECT_EQ(PresetsDetailComponent::NumberedName(c.position, "Bass"), c.text) << c.position;
}

TEST(PlaylistItems, NamesAreRefusedWhenTooLongEmptyOrWithForbiddenCharacters)
{
    struct Case
    {
        std::string name;
        std::size_t limit;
        bool allowed;
    };
    for (const Case& c : {Case{std::string(30, 'a'), 30, true}, Case{std::string(31, 'a'), 30, false},
                          Case{std::string(32, 'b'), 32, true}, Case{std::string(33, 'b'), 32, false},
                          Case{"", 30, false}, Case{"Verse/2", 30, false}, Case{"Verse:2", 30, false},
                          Case{"Ver\xc3\xa9", 30, false}, Case{"Verse (live) [2] {x} & 'y'", 30, true}})
        EXPECT_EQ(PlaylistComponent::IsAllowedName(c.name, c.limit), c.allowed) << c.name;
}

class PlaylistEditor : public ::testing::Test
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
        fs::copy(bank, root.Path() / "Zeph V", fs::copy_options::recursive);
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->Presets().SetPresetRootFolder(root.Path().string());
            controller->CreateBrowserController((root.Path() / "db.db3").string(), {"Zeph V"}, false);
            browser = controller->Presets().GetBrowserController();
            if (browser != nullptr) {
                browser->CreatePlaylistController(PlaylistFolder().string());
                browser->TakeUpDatabaseChanges();
                // The copy warning is its own test; the others drop without it.
                controller->Presets().SetPreferenceValue(PlaylistComponent::kWarnAboutDuplication, 0.0f, false);
            }
        });
        ASSERT_NE(browser, nullptr);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        OnMessageThread([&] {
            auto* top = controller->GetViewComp();
            ASSERT_NE(top, nullptr);
            content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
            browserView = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
            songs = dynamic_cast<PlaylistComponent*>(Find("Playlists Filter"));
        });
        ASSERT_NE(browserView, nullptr);
        ASSERT_NE(songs, nullptr) << "the browser holds the songs view";
        list = browserView->GetResultList();
        ASSERT_NE(list, nullptr);
        Click(Find("Presets Tab"));
        Click(Find("Playlists Open"));
        OnMessageThread([&] { ASSERT_TRUE(Find("Playlists Panel")->isVisible()); });
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        controller->setActive(false);
        OnMessageThread([&] { controller->setComponentHandler(nullptr); });
        controller->terminate();
        controller->release();
    }

    fs::path PlaylistFolder() const { return root.Path() / "User" / "Playlist"; }
    PlaylistController& P() { return *browser->GetPlaylistController(); }

    DeclarativeUI::SmartComponent* Find(const std::string& name)
    {
        return content != nullptr ? content->GetChild(name, true) : nullptr;
    }

    void Click(DeclarativeUI::SmartComponent* component, juce::ModifierKeys modifiers = {})
    {
        ASSERT_NE(component, nullptr);
        OnMessageThread([&] {
            component->SetForcedHighlight(true);
            ZephGuiTest::MouseEventBuilder(*component).Modifiers(modifiers).Click(6, 6);
            component->SetForcedHighlight(false);
        });
    }

    // Factory presets of the shipped bank, by name.
    std::string Factory(const std::string& name) const
    {
        return (root.Path() / "Zeph V" / "Factory" / "Essentials" / name).string();
    }

    // Song names with their entry names, as the controller lists them.
    std::vector<std::string> Listing()
    {
        std::vector<std::string> lines;
        OnMessageThread([&] {
            for (const auto& song : P().GetPlaylists()) {
                std::string line = song.mName + ":";
                for (const auto& entry : song.mEntries)
                    line += " " + entry.mName;
                lines.push_back(line);
            }
        });
        return lines;
    }

    // The view's item texts, headers marked with "#".
    std::vector<std::string> Shown()
    {
        std::vector<std::string> texts;
        OnMessageThread([&] {
            for (int i = 0; i < songs->GetItemCount(); ++i)
                texts.push_back((songs->IsHeader(i) ? "#" : "") + songs->GetItem(i)->GetText());
        });
        return texts;
    }

    // A: Acid Line, Bell Tone, Glass Air; B: Acid Line, Bell Tone; C: empty.
    void ThreeSongs()
    {
        OnMessageThread([&] {
            ASSERT_TRUE(P().CreatePlaylist("A", -1, false));
            ASSERT_TRUE(P().CreatePlaylist("B", -1, false));
            ASSERT_TRUE(P().CreatePlaylist("C", -1, false));
            P().DropInConcert({Factory("Acid Line"), Factory("Bell Tone"), Factory("Glass Air")}, 0, -1);
            P().DropInConcert({Factory("Acid Line"), Factory("Bell Tone")}, 1, -1);
        });
        ASSERT_EQ(Listing(), (std::vector<std::string>{"A: Acid Line Bell Tone Glass Air", "B: Acid Line Bell Tone", "C:"}));
        OpenSongs();
    }

    // Every song's arrow clicked open (songs start closed, their entries hidden).
    void OpenSongs()
    {
        std::vector<Button*> arrows;
        OnMessageThread([&] {
            for (int i = 0; i < songs->GetItemCount(); ++i)
                if (auto* header = dynamic_cast<EditableButton*>(songs->GetItem(i)); header != nullptr) {
                    Button* arrow = songs->IsHeader(i) ? header->GetExpandControl() : nullptr;
                    if (arrow != nullptr && !arrow->GetToggleState())
                        arrows.push_back(arrow);
                }
        });
        for (Button* arrow : arrows)
            Click(arrow);
        OnMessageThread([&] {
            for (int i = 0; i < songs->GetItemCount(); ++i)
                EXPECT_TRUE(songs->GetItem(i)->isVisible()) << i;
        });
    }

    // A point in the upper (quarter 1) or lower (quarter 3) half of an item.
    juce::Point<int> At(int item, int quarter)
    {
        juce::Point<int> point;
        OnMessageThread([&] {
            const juce::Rectangle<int> b = songs->GetItem(item)->getBounds();
            point = {b.getX() + 10, b.getY() + b.getHeight() * quarter / 4};
        });
        return point;
    }

    int DropIndex(int item, int quarter, const std::set<int>& set, bool copy)
    {
        const juce::Point<int> point = At(item, quarter);
        int index = -3;
        OnMessageThread([&] { index = songs->GetDropIndex(point, set, copy); });
        return index;
    }

    int RowOf(const std::string& name)
    {
        int row = -1;
        OnMessageThread([&] {
            const auto& results = browser->GetModel().mResults;
            for (std::size_t i = 0; i < results.size(); ++i)
                if (results[i].mIdentity.mName == name && row < 0)
                    row = static_cast<int>(i);
        });
        return row;
    }

    MessagePopup* Popup() { return dynamic_cast<MessagePopup*>(Find("MessagePopup")); }

    // A right click on item `item` as its button hands it to the view (the pointer's own right
    // clicks are the screen tests').
    void RightClick(int item, juce::ModifierKeys extra = {})
    {
        OnMessageThread([&] {
            Button* button = songs->GetItem(item);
            ASSERT_NE(button, nullptr);
            songs->onSmartComponentClicked(
                button, ZephGuiTest::MouseEventBuilder(*button)
                            .Modifiers(extra.withFlags(juce::ModifierKeys::rightButtonModifier))
                            .At(6, 6)
                            .Build());
        });
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    BundleController* controller = nullptr;
    IPlugView* view = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    DeclarativeUI::SmartComponent* content = nullptr;
    PresetBrowser* browserView = nullptr;
    PresetBrowserResultList* list = nullptr;
    PlaylistComponent* songs = nullptr;
};

TEST_F(PlaylistEditor, SongsShowTheirNumberedEntriesAndAClickOnAnEntryLoadsIt)
{
    ThreeSongs();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"#A", "1    Acid Line", "2    Bell Tone", "3    Glass Air", "#B",
                                                 "1    Acid Line", "2    Bell Tone", "#C"}));
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetGroupSizes(), (std::vector<std::int64_t>{3, 2, 0}));
        EXPECT_EQ(songs->GetItem(5)->getName(), "Playlists Filter_Item_5");
        // Rows one under the other, a gap above every header but the first.
        EXPECT_EQ(songs->GetItem(1)->getY(), songs->GetItem(0)->getBottom());
        EXPECT_GT(songs->GetItem(4)->getY(), songs->GetItem(3)->getBottom());
    });
    Click(dynamic_cast<DeclarativeUI::SmartComponent*>([&] {
        Button* item = nullptr;
        OnMessageThread([&] { item = songs->GetItem(6); });
        return item;
    }()));
    OnMessageThread([&] {
        EXPECT_EQ(P().GetCurrentItemIndex(), 6);
        EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Bell Tone");
        EXPECT_EQ(songs->GetSelection(), (std::set<int>{6}));
        // The current entry and its song's header are drawn in the active colour.
        EXPECT_EQ(songs->GetItem(6)->GetTextColour(), songs->GetActiveTextColour());
        EXPECT_EQ(songs->GetItem(4)->GetTextColour(), songs->GetActiveTextColour());
        EXPECT_NE(songs->GetItem(0)->GetTextColour(), songs->GetActiveTextColour());
    });
}

// A song closed by its arrow hides its entries and the next song moves up under its header; an
// entry of it becoming the current one (the keys, the stage view) opens it again.
TEST_F(PlaylistEditor, AClosedSongHidesItsEntriesAndOpensWhenOneOfThemBecomesCurrent)
{
    ThreeSongs();
    Button* arrow = nullptr;
    OnMessageThread([&] { arrow = dynamic_cast<EditableButton&>(*songs->GetItem(4)).GetExpandControl(); });
    ASSERT_NE(arrow, nullptr);
    Click(arrow);
    OnMessageThread([&] {
        EXPECT_FALSE(arrow->GetToggleState());
        EXPECT_FALSE(songs->GetItem(5)->isVisible());
        EXPECT_FALSE(songs->GetItem(6)->isVisible());
        EXPECT_GT(songs->GetItem(7)->getY(), songs->GetItem(4)->getBottom());
        EXPECT_LT(songs->GetItem(7)->getY(), songs->GetItem(4)->getBottom() + songs->GetItem(4)->getHeight())
            << "C's header right under B's, past the gap";
        P().SelectItem(6, true, true);
    });
    OnMessageThread([&] {
        EXPECT_TRUE(arrow->GetToggleState()) << "the current entry's song opens";
        EXPECT_TRUE(songs->GetItem(5)->isVisible());
        EXPECT_TRUE(songs->GetItem(6)->isVisible());
        EXPECT_EQ(songs->GetItem(6)->getY(), songs->GetItem(5)->getBottom());
    });
}

TEST_F(PlaylistEditor, DropTargetsFollowTheSongsAndTheirLimit)
{
    ThreeSongs();
    // Items: 0 #A, 1-3 its entries, 4 #B, 5-6 its entries, 7 #C.
    struct Case
    {
        int item, quarter;
        std::set<int> set;
        bool copy;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {2, 3, {2}, false, -2, "an entry onto its own lower half"},
        {1, 3, {2}, false, -2, "an entry onto the lower half of the item above it"},
        {3, 3, {2}, false, 3, "an entry one item further down"},
        {0, 1, {2}, false, -2, "entries onto the first header's upper half"},
        {0, 1, {2}, true, -2, "copied entries onto the first header's upper half"},
        {0, 1, {4}, false, -1, "a song onto the first header's upper half goes to the top"},
        {5, 3, {4}, false, -2, "a song anywhere in its own block"},
        {1, 3, {7}, false, -1, "a later song above the middle of the first song's block goes first"},
        {3, 3, {7}, false, 3, "a later song below the middle goes second"},
        {5, 3, {1, 2}, false, 5, "two entries into another song"},
        {2, 1, {1, 2}, false, -2, "two consecutive entries onto themselves"},
        {5, 3, {1, 2}, true, 5, "copies into another song"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropIndex(c.item, c.quarter, c.set, c.copy), c.expected) << c.what;

    // Song C filled to 125 entries takes three copies; at 126 it refuses them; at 128 it takes no
    // entry from elsewhere, while its own entries still move inside it.
    OnMessageThread([&] {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(Factory("Glass Air"), preset, false, false));
        P().AddPresetsToPlaylist(std::vector<PresetData>(125, preset), 2, -1);
    });
    ASSERT_EQ(P().GetPlaylist(2).mEntries.size(), 125u);
    EXPECT_EQ(DropIndex(7, 3, {1, 2, 3}, true), 7) << "3 copies into 125";
    OnMessageThread([&] { P().DropInConcert({Factory("Glass Air")}, 2, -1); });
    EXPECT_EQ(DropIndex(7, 3, {1, 2, 3}, true), -2) << "3 copies into 126";
    OnMessageThread([&] { P().DropInConcert({Factory("Glass Air"), Factory("Glass Air")}, 2, -1); });
    ASSERT_EQ(P().GetPlaylist(2).mEntries.size(), 128u);
    EXPECT_EQ(DropIndex(7, 3, {1}, true), -2) << "a copy into 128";
    EXPECT_EQ(DropIndex(7, 3, {1}, false), -2) << "a move into 128";
    EXPECT_EQ(DropIndex(8, 3, {10}, false), 8) << "a move inside the full song";
    int shownIndex = -3;
    OnMessageThread([&] {
        songs->ShowExternalDropTarget(At(7, 3), 1);
        shownIndex = songs->GetDropTargetHeader();
    });
    EXPECT_EQ(shownIndex, -1) << "no drop target in a full song";
}

TEST_F(PlaylistEditor, ResultRowsDroppedOnASongHeaderBecomeCopiesInOrderAndForeignSourcesAreRefused)
{
    ThreeSongs();
    const int glass = RowOf("Glass Air"), acid = RowOf("Acid Line"), bell = RowOf("Bell Tone");
    ASSERT_GE(glass, 0);
    OnMessageThread([&] {
        list->SetDraggedRows({glass, acid, bell});
        juce::DragAndDropTarget::SourceDetails details(juce::var(IPresetDragSource::kRowDrag), list, At(4, 3));
        EXPECT_TRUE(songs->isInterestedInDragSource(details));
        songs->itemDragMove(details);
        EXPECT_EQ(songs->GetDropTargetHeader(), 4);
        EXPECT_TRUE(songs->GetDraggingLine().isVisible());
        songs->itemDropped(details);
        EXPECT_EQ(songs->GetDropTargetHeader(), -1);
        EXPECT_FALSE(songs->GetDraggingLine().isVisible());
    });
    // The three rows, in the list's order, at the top of song B; the library is untouched.
    const auto& order = [&] {
        std::vector<int> rows{glass, acid, bell};
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> names;
        for (const int row : rows)
            names.push_back(browser->GetModel().mResults[static_cast<std::size_t>(row)].mIdentity.mName);
        return names;
    }();
    EXPECT_EQ(Listing()[1], "B: " + order[0] + " " + order[1] + " " + order[2] + " Acid Line Bell Tone");
    for (const auto& entry : P().GetPlaylist(1).mEntries)
        EXPECT_EQ(fs::path(entry.mFilePath).lexically_relative(PlaylistFolder() / "B").begin()->string().size(), 10u)
            << entry.mFilePath;
    EXPECT_TRUE(fs::exists(Factory("Glass Air")));

    // A drag from another playlist view is not taken; nor are presets of another instrument.
    std::vector<std::string> before = Listing();
    OnMessageThread([&] {
        juce::DragAndDropTarget::SourceDetails other(juce::var(IPresetDragSource::kPlaylistDrag), list, At(4, 3));
        EXPECT_FALSE(songs->isInterestedInDragSource(other));
        struct Foreign : juce::Component, IPresetDragSource
        {
            std::vector<PresetData> GetDraggedPresets() override { return {preset}; }
            int GetDraggedPresetCount() override { return 1; }
            PresetData preset;
        } foreign;
        ASSERT_TRUE(PresetData::ReadPresetFile(Factory("Acid Line"), foreign.preset, false, false));
        foreign.preset.mId.mInstrumentId = 7;
        songs->DropExternalPresets(At(4, 3), foreign);
    });
    EXPECT_EQ(Listing(), before);
}

// Rows dropped into an earlier song, or into the playing entry's own song before it, leave that
// entry the playing one: it stays lit (with its song's header) at its new place, and nothing loads.
TEST_F(PlaylistEditor, RowsDroppedBeforeThePlayingEntryLeaveItPlayingAndLit)
{
    ThreeSongs();
    Button* bell = nullptr;
    OnMessageThread([&] { bell = songs->GetItem(6); });
    Click(bell);
    OnMessageThread([&] { ASSERT_EQ(P().GetCurrentItem().mName, "Bell Tone"); });
    const int glass = RowOf("Glass Air");
    ASSERT_GE(glass, 0);
    struct Drop
    {
        int header;  // the song header dropped on (its lower half: the song's top)
        int playing; // where the playing entry is then
    };
    for (const Drop drop : {Drop{0, 7}, Drop{5, 8}}) {
        OnMessageThread([&] {
            list->SetDraggedRows({glass});
            juce::DragAndDropTarget::SourceDetails details(juce::var(IPresetDragSource::kRowDrag), list,
                                                           At(drop.header, 3));
            songs->itemDragMove(details);
            songs->itemDropped(details);
        });
        OnMessageThread([&] {
            EXPECT_EQ(P().GetCurrentItemIndex(), drop.playing) << "dropped on item " << drop.header;
            EXPECT_EQ(P().GetCurrentItem().mName, "Bell Tone");
            EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Bell Tone") << "nothing else loaded";
            for (int i = 0; i < songs->GetItemCount(); ++i) {
                const bool lit = i == drop.playing || i == 5; // the entry and song B's header
                EXPECT_EQ(songs->GetItem(i)->GetTextColour() == songs->GetActiveTextColour(), lit)
                    << "item " << i << " after the drop on item " << drop.header;
            }
        });
    }
    EXPECT_EQ(Listing()[0], "A: Glass Air Acid Line Bell Tone Glass Air");
    EXPECT_EQ(Listing()[1], "B: Glass Air Acid Line Bell Tone");
}

// The playing entry moved into another song stays the playing one there, lit with its new song's
// header; once the playing entry's song is deleted, nothing is lit (the item that takes its place
// in the list is not playing).
TEST_F(PlaylistEditor, ThePlayingEntryStaysLitWhereItMovesAndNothingIsLitOnceItsSongIsGone)
{
    ThreeSongs();
    const auto lit = [&] {
        std::vector<int> items;
        for (int i = 0; i < songs->GetItemCount(); ++i)
            if (songs->GetItem(i)->GetTextColour() == songs->GetActiveTextColour())
                items.push_back(i);
        return items;
    };
    const auto click = [&](int index) {
        Button* item = nullptr;
        OnMessageThread([&] { item = songs->GetItem(index); });
        Click(item);
    };
    click(2); // A's Bell Tone
    OnMessageThread([&] {
        P().MoveEntry(0, 1, 1, -1);
        EXPECT_EQ(P().GetCurrentItemIndex(), 6);
        EXPECT_EQ(P().GetCurrentItem().mName, "Bell Tone");
        EXPECT_EQ(lit(), (std::vector<int>{3, 6})) << "song B's header and the moved entry";
    });
    EXPECT_EQ(Listing()[1], "B: Acid Line Bell Tone Bell Tone");
    click(1); // A's Acid Line
    OnMessageThread([&] {
        ASSERT_EQ(P().GetCurrentItemIndex(), 1);
        std::vector<std::int32_t> first{0};
        P().DeletePlaylists(first);
        EXPECT_EQ(P().GetCurrentItemIndex(), -1);
        EXPECT_EQ(lit(), std::vector<int>{}) << "B's Acid Line now stands at the old place";
    });
}

TEST_F(PlaylistEditor, EntriesAndSongsMoveAndPastesAndDuplicatesCopyTheirSources)
{
    ThreeSongs();
    // "Acid Line" of A dragged one item down: after "Bell Tone".
    OnMessageThread([&] { songs->PasteItems(DropIndex(2, 3, {1}, false), {1}, false, false); });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(0).mEntries.front().mName == "Bell Tone"; }));
    EXPECT_EQ(Listing()[0], "A: Bell Tone Acid Line Glass Air");
    // Song C to the top.
    OnMessageThread([&] { songs->PasteItems(-1, {7}, false, false); });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(0).mName == "C"; }));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"C:", "A: Bell Tone Acid Line Glass Air", "B: Acid Line Bell Tone"}));

    // Items: 0 #C, 1 #A, 2-4 its entries, 5 #B, 6-7. Copy "Glass Air" of A, paste it twice after
    // B's first entry: two copies of the same source.
    OnMessageThread([&] {
        songs->OnItemCued(4);
        songs->CopySelection();
        songs->PasteItems(6, songs->GetClipboard(), true, true);
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(2).mEntries.size() == 3; }));
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetClipboard(), (std::set<int>{4})) << "the clipboard holds the source again";
        songs->PasteItems(6, songs->GetClipboard(), true, true);
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(2).mEntries.size() == 4; }));
    EXPECT_EQ(Listing()[2], "B: Acid Line Glass Air Glass Air Bell Tone");

    // Duplicating an entry puts the copy before it; duplicating a song appends it, renamed.
    OnMessageThread([&] {
        songs->OnItemCued(3);
        songs->DuplicateSelection();
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(1).mEntries.size() == 4; }));
    EXPECT_EQ(Listing()[1], "A: Bell Tone Acid Line Acid Line Glass Air");
    OnMessageThread([&] {
        songs->OnItemCued(1);
        songs->DuplicateSelection();
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylists().size() == 4; }));
    EXPECT_EQ(P().GetPlaylist(3).mEntries.size(), 4u);
    EXPECT_NE(P().GetPlaylist(3).mName, "A");
}

TEST_F(PlaylistEditor, RenamesGoThroughTheItemsEditorAndDeletionAsksFirst)
{
    ThreeSongs();
    // A double click opens the header's editor on the song's name; Return renames the song and
    // its folder.
    Button* header = nullptr;
    OnMessageThread([&] { header = songs->GetItem(4); });
    OnMessageThread([&] { songs->StartRenaming(header); });
    auto* item = dynamic_cast<PlaylistDetailComponent*>(header);
    ASSERT_NE(item, nullptr);
    OnMessageThread([&] {
        ASSERT_NE(item->GetEditor(), nullptr);
        juce::TextEditor& editor = item->GetEditor()->GetEditor();
        EXPECT_EQ(editor.getText(), "B");
        editor.keyPressed(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 'a'));
        for (const char c : std::string("Chorus/:2"))
            editor.keyPressed(juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
        EXPECT_EQ(editor.getText(), "Chorus2") << "'/' and ':' cannot be typed";
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(1).mName == "Chorus2"; }));
    OnMessageThread([&] {
        auto* renamed = dynamic_cast<EditableButton*>(songs->GetItem(4));
        ASSERT_NE(renamed, nullptr);
        ASSERT_NE(renamed->GetExpandControl(), nullptr);
        EXPECT_TRUE(renamed->GetExpandControl()->GetToggleState()) << "the open song stays open under its new name";
        EXPECT_TRUE(songs->GetItem(5)->isVisible());
    });
    EXPECT_TRUE(fs::is_directory(PlaylistFolder() / "Chorus2"));
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "B"));
    EXPECT_NE(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("name=\"Chorus2\""), std::string::npos);

    // Refused names: the song keeps its name and the popup says why.
    const std::vector<std::string> before = Listing();
    for (const std::string& name : {std::string(31, 'x'), std::string("A"), std::string("Bad/Name")}) {
        OnMessageThread([&] {
            Popup()->setVisible(false);
            songs->PlaylistButtonTextValidated(1, name);
        });
        ASSERT_TRUE(EventuallyIn10s([&] { return Popup()->isVisible(); })) << name;
        EXPECT_EQ(Listing(), before) << name;
    }
    OnMessageThread([&] {
        Popup()->setVisible(false);
        songs->PresetButtonTextValidated(0, 0, std::string(33, 'y'));
        EXPECT_TRUE(Popup()->isVisible());
    });
    EXPECT_EQ(Listing(), before);

    // Song A with one of its own entries and one entry of Chorus2: one song and one preset.
    Button* entryOfA = nullptr;
    Button* entryOfChorus = nullptr;
    OnMessageThread([&] {
        Popup()->setVisible(false);
        songs->OnItemCued(0);
        entryOfA = songs->GetItem(2);
        entryOfChorus = songs->GetItem(5);
    });
    Click(entryOfA, juce::ModifierKeys::ctrlModifier);
    Click(entryOfChorus, juce::ModifierKeys::ctrlModifier);
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetSelection(), (std::set<int>{0, 2, 5}));
        songs->DeleteCurrentSelection();
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Find("MessagePopup Message")->GetText(), "Are you sure you want to delete 1 Song and 1 Preset ?");
    });
    EXPECT_EQ(Listing(), before) << "nothing goes before the answer";
    Click(Find("MessagePopup Buttons 1"));
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylists().size() == 2; }));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Chorus2: Bell Tone", "C:"}));
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "A"));
    EXPECT_TRUE(fs::is_directory(PlaylistFolder() / "Chorus2"));
    EXPECT_TRUE(fs::exists(Factory("Acid Line"))) << "the library keeps its presets";
}

TEST_F(PlaylistEditor, DroppingOnAnEmptyViewMakesAnUntitledSongAndTheCopyWarningCanBeSwitchedOff)
{
    OnMessageThread([&] { controller->Presets().SetPreferenceValue(PlaylistComponent::kWarnAboutDuplication, 1.0f, false); });
    const int acid = RowOf("Acid Line");
    ASSERT_GE(acid, 0);
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetItemCount(), 0);
        list->SetDraggedRows({acid});
        songs->DropExternalPresets({20, 5}, *list);
        EXPECT_TRUE(Popup()->isVisible());
        // In the words of the browser's projects.
        EXPECT_EQ(Find("MessagePopup Title")->GetText(), "Add to Playlist");
        EXPECT_EQ(Find("MessagePopup Message")->GetText(),
                  "Adding a preset to a Playlist will make a copy.\nAny change you make in the Playlist won't affect "
                  "the original preset.");
    });
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Untitled Song: Acid Line"}));
    // Ticking "Do not warn me again" and closing with Ok stores 0; the next drop shows nothing.
    Click(Find("MessagePopup Checkbox"));
    Click(Find("MessagePopup Buttons 1"));
    float value = -1.0f;
    OnMessageThread([&] {
        EXPECT_TRUE(controller->Presets().GetPreferenceValue(PlaylistComponent::kWarnAboutDuplication, value));
        EXPECT_FALSE(Popup()->isVisible());
        songs->DropExternalPresets(At(0, 3), *list);
        EXPECT_FALSE(Popup()->isVisible());
    });
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Untitled Song: Acid Line Acid Line"}));
}

} // namespace

namespace {

TEST_F(PlaylistEditor, TheStageViewShowsTheSongsAndAPresetButtonLoadsItsPreset)
{
    ThreeSongs();
    PlaylistLivePanel* live = nullptr;
    PlaylistLiveComponent* entries = nullptr;
    OnMessageThread([&] {
        live = dynamic_cast<PlaylistLivePanel*>(Find("Playlist Live Panel"));
        entries = dynamic_cast<PlaylistLiveComponent*>(Find("Live Playlist Component"));
    });
    ASSERT_NE(live, nullptr);
    ASSERT_NE(entries, nullptr);
    ASSERT_TRUE(EventuallyIn10s([&] { return live->GetSongItemCount() == 3; }));
    PlaylistLiveItem* songB = nullptr;
    OnMessageThread([&] {
        EXPECT_EQ(live->GetLiveComponent(), entries) << "the panel fills the entry column it found";
        songB = live->GetSongItem(1);
        EXPECT_EQ(songB->GetText(), "B");
    });
    // A click on song B's button shows its two presets.
    Click(songB);
    ASSERT_TRUE(EventuallyIn10s([&] { return entries->GetSongIndex() == 1 && entries->GetEntryButtonCount() == 2; }));
    PresetLiveComponent* bell = nullptr;
    OnMessageThread([&] {
        EXPECT_TRUE(live->GetSongItem(1)->GetToggleState());
        EXPECT_FALSE(live->GetSongItem(0)->GetToggleState());
        EXPECT_EQ(entries->GetSongName(), "B");
        // Stacked from the top, one item height each, as wide as the column.
        const PresetLiveComponent* second = entries->GetEntryButton(1);
        EXPECT_EQ(second->getY(), second->getHeight());
        EXPECT_EQ(second->getWidth(), entries->getWidth());
        EXPECT_EQ(entries->getHeight(), 2 * second->getHeight());
        EXPECT_EQ(second->GetSong(), 1);
        EXPECT_EQ(second->GetPosition(), 1);
        bell = entries->GetEntryButton(1);
    });
    Click(bell);
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetCurrentItemIndex() == 6; }));
    ASSERT_TRUE(EventuallyIn10s([&] { return entries->GetEntryButton(1)->GetToggleState(); }));
    OnMessageThread([&] {
        EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Bell Tone");
        EXPECT_FALSE(entries->GetEntryButton(0)->GetToggleState());
        EXPECT_EQ(entries->GetEntryButton(2), nullptr);
    });
}

} // namespace

namespace {

// The item menu as text: its entries in order, "(off)" after a disabled one, "---" for a
// separator.
std::string MenuText(juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (!text.empty())
            text += ", ";
        text += item.isSeparator ? std::string("---") : item.text.toStdString() + (item.isEnabled ? "" : "(off)");
    }
    return text;
}

// Puts a menu runner and a file chooser of the test's own in place while it lives.
struct MenuAndChooser
{
    MenuAndChooser()
    {
        PlaylistComponent::SetMenuRunner([this](juce::PopupMenu& menu) {
            shown = MenuText(menu);
            return answer;
        });
        PlaylistComponent::SetFileChooser([this](const std::string& title, const std::string& filter) {
            asked = title + " " + filter;
            return file;
        });
    }
    ~MenuAndChooser()
    {
        PlaylistComponent::SetMenuRunner({});
        PlaylistComponent::SetFileChooser({});
    }
    std::string shown, asked, file;
    int answer = 0;
};

TEST_F(PlaylistEditor, TheItemMenuFollowsTheSelectionAndItsEntriesRunTheirEdits)
{
    ThreeSongs();
    MenuAndChooser seams;
    // Items: 0 #A, 1-3 its entries, 4 #B, 5-6 its entries, 7 #C. A right click on an item that
    // is not selected selects it alone first; on a selected one it keeps the selection.
    auto rightClick = [&](int item, juce::ModifierKeys extra = {}) { RightClick(item, extra); };
    struct Case
    {
        std::vector<int> clicks; // left clicks with Ctrl before the right click
        int item;
        const char* menu;
    };
    const Case cases[] = {
        {{}, 2, "Copy, Paste, Delete, Duplicate, ---, Save As Preset"},
        {{}, 0, "Copy, Paste, Delete, Duplicate"},
        {{1}, 2, "Copy, Paste, Delete, Duplicate"},
        {{5}, 5, "Copy, Paste, Delete, Duplicate, ---, Save As Preset"},
    };
    for (const Case& c : cases) {
        OnMessageThread([&] { songs->OnItemCued(-1); });
        for (const int item : c.clicks) {
            Button* button = nullptr;
            OnMessageThread([&] { button = songs->GetItem(item); });
            Click(button, juce::ModifierKeys::ctrlModifier);
        }
        rightClick(c.item, c.clicks.empty() ? juce::ModifierKeys() : juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
        // With an empty clipboard there is nothing to paste.
        std::string expected = c.menu;
        expected.replace(expected.find("Paste"), 5, "Paste(off)");
        EXPECT_EQ(seams.shown, expected) << c.item;
    }

    // Copy on "Bell Tone" of A, then Paste from the menu of B's first entry: a copy after it.
    seams.answer = PlaylistComponent::kMenuCopy;
    rightClick(2);
    OnMessageThread([&] { EXPECT_EQ(songs->GetClipboard(), (std::set<int>{2})); });
    seams.answer = PlaylistComponent::kMenuPaste;
    rightClick(5);
    EXPECT_EQ(seams.shown, "Copy, Paste, Delete, Duplicate, ---, Save As Preset");
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(1).mEntries.size() == 3; }));
    EXPECT_EQ(Listing()[1], "B: Acid Line Bell Tone Bell Tone");
    // A full song takes no paste: its header's Paste is disabled.
    OnMessageThread([&] {
        PresetData preset;
        ASSERT_TRUE(PresetData::ReadPresetFile(Factory("Glass Air"), preset, false, false));
        P().AddPresetsToPlaylist(std::vector<PresetData>(128, preset), 2, -1);
        songs->OnItemCued(2);
        songs->CopySelection();
    });
    seams.answer = 0;
    rightClick(8);
    EXPECT_EQ(seams.shown, "Copy, Paste(off), Delete, Duplicate") << "C's header, its song full";
    OnMessageThread([&] {
        std::vector<std::int32_t> full{2};
        P().DeletePlaylists(full);
    });
    ASSERT_EQ(P().GetPlaylists().size(), 2u);

    // Duplicate on "Acid Line" of A: its copy goes before it.
    seams.answer = PlaylistComponent::kMenuDuplicate;
    rightClick(1);
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(0).mEntries.size() == 4; }));
    EXPECT_EQ(Listing()[0], "A: Acid Line Acid Line Bell Tone Glass Air");

    // Delete asks first; Ok removes the entry.
    seams.answer = PlaylistComponent::kMenuDelete;
    rightClick(1);
    OnMessageThread([&] {
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Find("MessagePopup Message")->GetText(), "Are you sure you want to delete 1 Preset ?");
    });
    Click(Find("MessagePopup Buttons 1"));
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(0).mEntries.size() == 3; }));
    EXPECT_EQ(Listing()[0], "A: Acid Line Bell Tone Glass Air");
}

TEST_F(PlaylistEditor, SaveAsPresetOpensTheSaveFormOnTheEntryAndSavesANewUserPreset)
{
    ThreeSongs();
    MenuAndChooser seams;
    seams.answer = PlaylistComponent::kMenuSaveAsPreset;
    RightClick(2);
    auto* form = dynamic_cast<DeclarativeUI::SmartComponent*>(Find("PresetSavePopup"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(EventuallyIn10s([&] { return form->isVisible(); }));
    OnMessageThread([&] {
        EXPECT_EQ(Find("Save Preset Name Editor")->GetText(), "Bell Tone") << "the form starts from the entry";
        EXPECT_EQ(songs->GetPresetBeingSaved().mId.mName, "Bell Tone");
        form->setVisible(false);
    });
    const std::string copy = P().GetPlaylist(0).mEntries[1].mFilePath;
    const std::string before = ZephTest::ReadFile(copy);

    // The chosen identity becomes a user preset of its own; the song's copy stays as it was.
    PresetDataId identity;
    OnMessageThread([&] {
        identity = songs->GetPresetBeingSaved().mId;
        identity.mName = "Stage Bell";
        identity.mPackName = "Live Set";
        songs->PopupSaveOk(identity);
    });
    std::vector<fs::path> saved;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path() / "Zeph V"))
        if (entry.path().stem() == "Stage Bell")
            saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    PresetData stored;
    ASSERT_TRUE(PresetData::ReadPresetFile(saved[0], stored, false, false));
    EXPECT_FALSE(stored.mId.mIsFactory);
    EXPECT_EQ(stored.mId.mPlaylistPreset, 0);
    EXPECT_EQ(saved[0].string().find(PlaylistFolder().string()), std::string::npos) << saved[0];
    EXPECT_EQ(ZephTest::ReadFile(copy), before);
    EXPECT_EQ(Listing()[0], "A: Acid Line Bell Tone Glass Air");

    // The entry playing now is saved as it is edited, not as its file holds it.
    Button* acid = nullptr;
    OnMessageThread([&] { acid = songs->GetItem(1); });
    Click(acid);
    float edited = 0.0f, inFile = 0.0f;
    OnMessageThread([&] {
        ASSERT_EQ(P().GetCurrentItemIndex(), 1);
        const std::uint32_t id = controller->ResolveParamName("Filter_Freq");
        edited = controller->GetParamFloat(id) > 0.5f ? 0.2f : 0.8f;
        controller->SetParamValue(10, id, Kestova::WrapperLib::ParamValue(edited));
        PresetData file;
        ASSERT_TRUE(PresetData::ReadPresetFile(P().GetPlaylist(0).mEntries[0].mFilePath, file, false, false));
        inFile = file.mValues["Filter_Freq"];
    });
    ASSERT_NE(edited, inFile);
    RightClick(1);
    ASSERT_TRUE(EventuallyIn10s([&] { return form->isVisible(); }));
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetPresetBeingSaved().mId.mName, "Acid Line");
        const auto& values = songs->GetPresetBeingSaved().mValues;
        ASSERT_EQ(values.count("Filter_Freq"), 1u);
        EXPECT_NEAR(values.at("Filter_Freq"), edited, 1e-4);
        form->setVisible(false);
    });

    // An entry whose copy cannot be read opens no form and says so.
    fs::remove(P().GetPlaylist(0).mEntries[2].mFilePath);
    RightClick(3);
    ASSERT_TRUE(EventuallyIn10s([&] { return Popup()->isVisible(); }));
    OnMessageThread([&] {
        EXPECT_EQ(Find("MessagePopup Message")->GetText(), "An error occured while reading preset file.");
        EXPECT_FALSE(form->isVisible());
    });
}

TEST_F(PlaylistEditor, ImportBringsAPresetArchiveIntoTheLastSongAndRefusesBadFiles)
{
    MenuAndChooser seams;
    const fs::path archive = root.Path() / "glass.zephpreset";
    OnMessageThread([&] {
        std::vector<PresetData> presets(1);
        ASSERT_TRUE(PresetData::ReadPresetFile(Factory("Glass Air"), presets[0], false, false));
        ASSERT_TRUE(controller->Presets().ExportPresets(archive.string(), presets));
    });
    // Into an empty view: the song "Untitled Song" is made for it; a second import joins it.
    seams.file = archive.string();
    OnMessageThread([&] { songs->ImportInPlaylists(); });
    EXPECT_EQ(seams.asked.substr(0, 7), "Import ");
    ASSERT_EQ(Listing().size(), 1u);
    EXPECT_EQ(Listing()[0].substr(0, 14), "Untitled Song:");
    OnMessageThread([&] { songs->ImportInPlaylists(); });
    ASSERT_EQ(P().GetPlaylist(0).mEntries.size(), 2u);
    for (const auto& entry : P().GetPlaylist(0).mEntries)
        EXPECT_EQ(entry.mFilePath.find(PlaylistFolder().string()), 0u) << "a copy in the song's folder";

    // Bad files: each is refused with its message and changes nothing; a cancelled dialog
    // changes nothing either.
    const std::vector<std::string> before = Listing();
    const fs::path garbage = root.Path() / "broken.zephpreset", songsFile = root.Path() / "broken.ovplaylist";
    ZephTest::WriteFile(garbage, "not an archive at all");
    ZephTest::WriteFile(songsFile, "PK\x03\x04 truncated");
    for (const fs::path& bad : {garbage, songsFile, root.Path() / "missing.zephpreset", root.Path()}) {
        seams.file = bad.string();
        OnMessageThread([&] {
            Popup()->setVisible(false);
            songs->ImportInPlaylists();
            EXPECT_TRUE(Popup()->isVisible()) << bad;
            EXPECT_EQ(Find("MessagePopup Message")->GetText(), "An error occured while importing " + bad.string());
        });
        EXPECT_EQ(Listing(), before) << bad;
    }
    seams.file.clear();
    OnMessageThread([&] {
        songs->ImportInPlaylists();
        EXPECT_FALSE(Popup()->isVisible());
    });
    EXPECT_EQ(Listing(), before);
}

TEST_F(PlaylistEditor, EntriesDroppedOnTheResultListGoAfterTheQuestion)
{
    ThreeSongs();
    OnMessageThread([&] {
        songs->OnItemCued(2);
        const juce::DragAndDropTarget::SourceDetails fromSongs(juce::var(IPresetDragSource::kPlaylistDrag), songs,
                                                              {40, 40});
        const juce::DragAndDropTarget::SourceDetails fromList(juce::var(IPresetDragSource::kRowDrag), list, {40, 40});
        EXPECT_FALSE(list->isInterestedInDragSource(fromList));
        ASSERT_TRUE(list->isInterestedInDragSource(fromSongs));
        // A drop that never entered does nothing.
        list->itemDropped(fromSongs);
        EXPECT_FALSE(Popup()->isVisible());
        list->itemDragEnter(fromSongs);
        list->itemDropped(fromSongs);
        EXPECT_TRUE(Popup()->isVisible());
        EXPECT_EQ(Find("MessagePopup Message")->GetText(), "Are you sure you want to delete 1 Preset ?");
    });
    EXPECT_EQ(Listing()[0], "A: Acid Line Bell Tone Glass Air") << "nothing goes before the answer";
    Click(Find("MessagePopup Buttons 1"));
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(0).mEntries.size() == 2; }));
    EXPECT_EQ(Listing()[0], "A: Acid Line Glass Air");
    EXPECT_TRUE(fs::exists(Factory("Bell Tone"))) << "the library keeps its preset";
}

// The browser controller can ask whether the toolbar's browser (with its songs panel) is on screen:
// only while the editor is on the desktop with the browser open.
TEST_F(PlaylistEditor, TheBrowserControllerKnowsWhileTheToolbarsBrowserIsOnScreen)
{
    const ZephTest::HostXErrorHandler hostHandler;
    const auto showing = [&] {
        bool answer = false;
        OnMessageThread([&] { answer = browser->IsBrowserShowing(); });
        return answer;
    };
    EXPECT_FALSE(showing()) << "the editor is on no screen yet";
    juce::Component* top = nullptr;
    OnMessageThread([&] {
        top = controller->GetViewComp();
        top->addToDesktop(0);
        top->setVisible(true);
    });
    EXPECT_TRUE(showing()) << "the browser with its songs panel";
    Click(Find("Preset Browser Close"));
    EXPECT_FALSE(showing()) << "the browser closed";
    Click(Find("Presets Tab"));
    EXPECT_TRUE(showing()) << "PRESETS again";
    OnMessageThread([&] { top->removeFromDesktop(); });
    EXPECT_FALSE(showing()) << "the editor taken off the screen";
}

TEST_F(PlaylistEditor, OneChosenSongShowsItsNotesReturnKeepsThemAndAHeaderGivesItsHint)
{
    ThreeSongs();
    const ZephTest::HostXErrorHandler hostHandler;
    // The notes show only while the songs view is on screen.
    OnMessageThread([&] {
        juce::Component* top = controller->GetViewComp();
        top->addToDesktop(0);
        top->setVisible(true);
    });
    auto* frame = Find("Playlists Notes Frame");
    auto* notes = dynamic_cast<TextBox*>(Find("Playlists Notes"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(notes, nullptr);
    Button* header = nullptr;
    Button* entry = nullptr;
    OnMessageThread([&] {
        header = songs->GetItem(4);
        entry = songs->GetItem(5);
    });
    Click(header);
    OnMessageThread([&] {
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(Find("Playlists Notes Label")->GetText(), "B");
        EXPECT_EQ(notes->GetText(), "");
        juce::TextEditor& editor = notes->GetEditor();
        editor.grabKeyboardFocus();
        for (const char c : std::string("Slow intro"))
            editor.keyPressed(juce::KeyPress(c, juce::ModifierKeys(), static_cast<juce::juce_wchar>(c)));
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    });
    ASSERT_TRUE(EventuallyIn10s([&] { return P().GetPlaylist(1).mNotes == "Slow intro"; }));
    EXPECT_NE(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("Slow intro"), std::string::npos);
    OnMessageThread([&] {
        EXPECT_EQ(songs->GetSelection(), (std::set<int>{4})) << "the song stays chosen";
        EXPECT_TRUE(frame->isVisible());
        // The change rebuilt the items.
        header = songs->GetItem(4);
        entry = songs->GetItem(5);
    });
    // An entry, or two items, hide the notes; the song chosen again shows them.
    Click(entry);
    OnMessageThread([&] { EXPECT_FALSE(frame->isVisible()); });
    Click(header, juce::ModifierKeys::ctrlModifier);
    OnMessageThread([&] { EXPECT_FALSE(frame->isVisible()); });
    Click(header);
    OnMessageThread([&] {
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(notes->GetText(), "Slow intro");
    });

    // The pointer over a song header gives the hint; leaving it clears it; entries give none.
    auto* hint = Find("Playlists Hint");
    ASSERT_NE(hint, nullptr);
    OnMessageThread([&] {
        songs->onSmartComponentMouseEnter(entry, ZephGuiTest::MouseEventBuilder(*entry).At(5, 5).Build());
        EXPECT_EQ(hint->GetText(), "");
        songs->onSmartComponentMouseEnter(header, ZephGuiTest::MouseEventBuilder(*header).At(5, 5).Build());
        EXPECT_EQ(hint->GetText(), "Drag & Drop presets from the presets list");
        songs->onSmartComponentMouseExit(header, ZephGuiTest::MouseEventBuilder(*header).At(5, 5).Build());
        EXPECT_EQ(hint->GetText(), "");
        controller->GetViewComp()->removeFromDesktop();
    });
}

// The stage panel and its entry column look up their neighbours once the editor is built; each
// one missing fails the build with its own text, naming where it was looked for.
TEST_F(PlaylistEditor, TheStageViewNamesEachComponentItCannotFind)
{
    struct Case
    {
        bool viewport, column, concert;
        const char* text;
    };
    const Case cases[] = {
        {false, true, true, "Cannot find zoomable parent of PlaylistLivePanel."},
        {true, false, true, "Cannot find \"Live Playlist Component\" for PlaylistLivePanel."},
        {true, true, false, "Cannot find \"Stage Choose Concert Menu Button\" button for PlaylistLivePanel."},
        {true, true, true, ""},
    };
    OnMessageThread([&] {
        for (const Case& c : cases) {
            DeclarativeUI::SmartComponent root("Root");
            auto add = [&root](std::unique_ptr<DeclarativeUI::SmartComponent> child) {
                DeclarativeUI::SmartComponent* raw = child.get();
                root.addAndMakeVisible(*raw);
                root.AddSmartChild(std::move(child));
                return raw;
            };
            if (c.viewport)
                add(std::make_unique<ZoomableComponent>(PlaylistLivePanel::kSongViewport));
            if (c.column)
                add(std::make_unique<PlaylistLiveComponent>(PlaylistLivePanel::kLiveComponent));
            if (c.concert)
                add(std::make_unique<Button>(PlaylistLivePanel::kConcertButton, false));
            auto* panel = static_cast<PlaylistLivePanel*>(
                add(std::make_unique<PlaylistLivePanel>("Stage", controller->Presets())));
            std::string error;
            try {
                panel->InitAfterAllGUILoaded();
            } catch (const Kestova::CException& e) {
                error = e.what();
            }
            if (*c.text == '\0') {
                EXPECT_EQ(error, "");
                continue;
            }
            EXPECT_EQ(error.rfind(c.text, 0), 0u) << error;
            EXPECT_NE(error.find("(Kestova::JuceKestovaLib::PlaylistLivePanel::InitAfterAllGUILoaded:"), std::string::npos)
                << error;
        }
        // The entry column without its scrolling view.
        DeclarativeUI::SmartComponent root("Root");
        auto column = std::make_unique<PlaylistLiveComponent>("Entries");
        PlaylistLiveComponent* raw = column.get();
        root.addAndMakeVisible(*raw);
        root.AddSmartChild(std::move(column));
        std::string error;
        try {
            raw->InitAfterAllGUILoaded();
        } catch (const Kestova::CException& e) {
            error = e.what();
        }
        EXPECT_EQ(error.rfind("Cannot find zoomable parent of PlaylistLiveComponent(Entries) named Playlist Content "
                              "Viewport(Kestova::JuceKestovaLib::PlaylistLiveComponent::InitAfterAllGUILoaded:",
                              0),
                  0u)
            << error;
    });
}

TEST_F(PlaylistEditor, TheStageViewsTextsAndStepButtonsFollowTheSongs)
{
    ThreeSongs();
    OnMessageThread([&] { P().SetPlaylistNotes(1, "Twice through the chorus"); });
    Button* bell = nullptr;
    OnMessageThread([&] { bell = songs->GetItem(6); });
    Click(bell);
    Click(Find("Playlists Live"));
    auto text = [&](const char* name) {
        std::string value;
        OnMessageThread([&] { value = Find(name)->GetText(); });
        return value;
    };
    ASSERT_TRUE(EventuallyIn10s([&] { return Find("Playlist Live Title")->GetText() == "B : Bell Tone"; }))
        << text("Playlist Live Title");
    EXPECT_EQ(text("Playlist Live Notes"), "Twice through the chorus");
    // The previous song loads its first preset; the next preset steps within it.
    Click(Find("Playlist Live Previous Song"));
    ASSERT_TRUE(EventuallyIn10s([&] { return Find("Playlist Live Title")->GetText() == "A : Acid Line"; }))
        << text("Playlist Live Title");
    EXPECT_EQ(text("Playlist Live Notes"), "");
    OnMessageThread([&] { EXPECT_EQ(controller->Presets().GetCurrentPresetId().mName, "Acid Line"); });
    Click(Find("Playlist Live Next Preset"));
    ASSERT_TRUE(EventuallyIn10s([&] { return Find("Playlist Live Title")->GetText() == "A : Bell Tone"; }))
        << text("Playlist Live Title");
    // At the first song "< SONG" does nothing.
    Click(Find("Playlist Live Previous Song"));
    OnMessageThread([&] { EXPECT_EQ(P().GetCurrentItemIndex(), 2); });
    EXPECT_EQ(text("Playlist Live Title"), "A : Bell Tone");
}

TEST_F(PlaylistEditor, TheStageViewsConcertMenuTicksTheCurrentConcertAndSwitchesToAnother)
{
    auto& projects = browser->GetProjectManager();
    OnMessageThread([&] {
        ASSERT_TRUE(projects.NewProject("Alpha"));
        ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
        ASSERT_TRUE(projects.SaveProject());
        ASSERT_TRUE(projects.NewProject("Beta"));
        ASSERT_TRUE(projects.SaveProject());
    });
    std::string shown;
    int answer = 0;
    PlaylistLivePanel::SetMenuRunner([&](juce::PopupMenu& menu) {
        shown.clear();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            shown += it.getItem().text.toStdString() + (it.getItem().isTicked ? "*" : "") + " ";
        return answer;
    });
    // Dismissed, then the current concert chosen: nothing changes; then Alpha: its songs come back.
    for (const int choice : {0, 2, 1}) {
        answer = choice;
        Click(Find(PlaylistLivePanel::kConcertButton));
        EXPECT_EQ(shown, "Alpha Beta* ") << choice;
        OnMessageThread([] {});
        if (choice != 1)
            OnMessageThread([&] { EXPECT_EQ(projects.GetCurrentProjectName(), "Beta") << choice; });
    }
    PlaylistLivePanel::SetMenuRunner({});
    ASSERT_TRUE(EventuallyIn10s([&] { return projects.GetCurrentProjectName() == "Alpha"; }));
    // Alpha's songs (the empty one every new concert starts with, and Verse) are back.
    ASSERT_TRUE(EventuallyIn10s([&] { return !P().GetPlaylists().empty() && P().GetPlaylists().back().mName == "Verse"; }))
        << (Listing().empty() ? std::string("no song") : Listing().back());
}

// The browser's songs could not be opened (their database was unavailable, so the browser has no
// playlist controller): the editor still opens, its songs view and stage view are empty frames
// that take the screen's connections, and nothing is written where the songs would live.
TEST(PlaylistEditorWithoutSongs, TheEditorOpensAndTheSongsViewsShowAndWriteNothing)
{
    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    EchoingHandler handler;
    const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V";
    fs::copy(bank, root.Path() / "Zeph V", fs::copy_options::recursive);
    auto* controller = new BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    OnMessageThread([&] {
        controller->setComponentHandler(&handler);
        controller->Presets().SetPresetRootFolder(root.Path().string());
        controller->Presets().SetBrowserController(std::make_unique<Kestova::WrapperLib::PluginBrowserController>(
            (root.Path() / "db.db3").string(), controller->Presets(), std::vector<std::string>{"Zeph V"}));
        ASSERT_NE(controller->Presets().GetBrowserController(), nullptr);
        EXPECT_EQ(controller->Presets().GetBrowserController()->FindPlaylistController(), nullptr);
    });
    ZephGuiTest::LogCapture log("LogInRelease 1\ngui debug\npreset debug\ninternal debug\n");
    IPlugView* view = controller->createView("editor");
    EXPECT_NE(view, nullptr) << "the editor opens without its songs";
    for (const std::string& line : log.Messages())
        if (line.find("rror") != std::string::npos || line.find("xception") != std::string::npos)
            std::printf("%s\n", line.c_str());
    OnMessageThread([&] {
        auto* top = controller->GetViewComp();
        ASSERT_NE(top, nullptr);
        auto* content = dynamic_cast<DeclarativeUI::SmartComponent*>(top->GetContent());
        ASSERT_NE(content, nullptr);
        DeclarativeUI::SmartComponent* songs = content->GetChild("Playlists Filter", true);
        ASSERT_NE(songs, nullptr);
        EXPECT_EQ(dynamic_cast<PlaylistComponent*>(songs), nullptr);
        EXPECT_EQ(songs->getNumChildComponents(), 0);
        DeclarativeUI::SmartComponent* live = content->GetChild("Playlist Live Panel", true);
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(dynamic_cast<PlaylistLivePanel*>(live), nullptr);
        // The NEW button and the stage view's steps reach the frames and do nothing.
        for (const char* name : {"Playlists New", "Playlist Live Next Song", "Playlist Live Next Preset"})
            ZephGuiTest::MouseEventBuilder(*content->GetChild(name, true)).Click(4, 4);
    });
    OnMessageThread([] {});
    EXPECT_FALSE(fs::exists(root.Path() / "User" / "Playlist" / "plugin.concert.xml"));
    if (view != nullptr)
        view->release();
    OnMessageThread([&] { controller->setComponentHandler(nullptr); });
    controller->terminate();
    controller->release();
}

} // namespace
