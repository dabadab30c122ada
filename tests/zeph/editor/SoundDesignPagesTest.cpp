// The sound design manager's "Featured", "Utilities" and "Export" pages as a sound designer meets
// them, in a window over the product's editor (built bundle, a copy of the factory bank plus a
// pack written here), driven with the X server's test pointer and keyboard: presets dragged from
// the selection into "Featured" and reordered there, the list exported as the featured file the
// browser reads; an affix added to the pack's presets by "OK"; the operator box's two modes; the
// export folder chosen and a spreadsheet written into it. The drop rules and the info panel's
// counts are checked on the components themselves.

#include "zeph/editor/SoundDesignWindowFixture.h"

#include "jucekestovalib/src/Preset/PresetTaxonomy.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/SoundDesignManager/ExportTab.h"
#include "jucekestovalib/src/SoundDesignManager/FeaturedFile.h"
#include "jucekestovalib/src/SoundDesignManager/FeaturedTab.h"
#include "jucekestovalib/src/SoundDesignManager/UtilitiesTab.h"

#include <gtest/gtest.h>

#include <iostream>

namespace sound_design_window_test {

class SoundDesignPages : public SoundDesignWindow
{
protected:
    // A window of the test's own over the editor's preset manager; a spell checker that passes all.
    ContentWindow& OpenWindow()
    {
        ContentWindow* content = nullptr;
        OnMessageThread([&] {
            SoundDesignSettings settings;
            settings.mUserFolder = root.Path() / "User";
            settings.mSpellChecker = std::make_unique<GatedChecker>("");
            content = new ContentWindow(controller->Presets(), 1920, 1200, std::move(settings));
            ownWindow = std::make_unique<SoundDesignerWindow>("Sound Design Manager", juce::Colour(0xFFF0F0F0u),
                                                              juce::DocumentWindow::allButtons, content);
            ownWindow->setUsingNativeTitleBar(true);
            ownWindow->setBounds(BrowserToolbarPreset::SoundDesignWindowBounds(1920, 1200));
            ownWindow->setVisible(true);
            window = reinterpret_cast<unsigned long>(ownWindow->getPeer()->getNativeHandle());
        });
        juce::Rectangle<int> button;
        OnMessageThread([&] { button = content->GetToolbar().GetValidateButton().getBounds(); });
        WaitShown(button.getCentreX(), button.getY() + 3);
        return *content;
    }
    // A point of `target` in the window's coordinates.
    juce::Point<int> At(juce::Component& target, int x, int y)
    {
        juce::Point<int> at;
        OnMessageThread([&] { at = target.getTopLevelComponent()->getLocalPoint(&target, juce::Point<int>(x, y)); });
        return at;
    }
    void ShowPage(ContentWindow& content, int index)
    {
        juce::Component* tab = nullptr;
        OnMessageThread([&] { tab = content.GetTabs().getTabbedButtonBar().getTabButton(index); });
        ASSERT_NE(tab, nullptr);
        // On a loaded machine a click that lands while the window is still settling was seen
        // lost once: a second click is allowed, and said in the log.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Click(*tab);
            if (WaitUpTo(200, [&] { return content.GetTabs().getCurrentTabIndex() == index; }))
                return;
            std::cerr << "the click on tab " << index << " was not taken; clicking again\n";
        }
        FAIL() << "tab " << index << " never became current";
    }
    // Clicks `target` until `done` holds: a second click is allowed (said in the log) when the first
    // was not taken, as seen once or twice on a loaded machine.
    void ClickUntil(juce::Component& target, const std::function<bool()>& done)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            Click(target);
            if (WaitUpTo(300, done))
                return;
            std::cerr << "a click was not taken; clicking again\n";
        }
        FAIL() << "the click never took effect";
    }
    // Waits until `done` holds, at most `steps` pauses.
    static bool WaitUpTo(int steps, const std::function<bool()>& done)
    {
        for (int i = 0; i < steps; ++i) {
            bool met = false;
            OnMessageThread([&] { met = done(); });
            if (met)
                return true;
            Pause();
        }
        return false;
    }
    // Presses at `from`, moves to `to` in small steps, runs `held` there with the button down,
    // and lets go.
    void DragTo(juce::Point<int> from, juce::Point<int> to, const std::function<void()>& held = {})
    {
        ASSERT_TRUE(XWindow::Move(window, from.x, from.y, Pause));
        ASSERT_TRUE(XWindow::Button(window, 1, from.x, from.y, true, Pause));
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            const juce::Point<int> p = from + (to - from) * i / kSteps;
            ASSERT_TRUE(XWindow::Move(window, p.x, p.y, Pause));
        }
        ASSERT_TRUE(XWindow::Move(window, to.x, to.y, Pause));
        if (held)
            held();
        ASSERT_TRUE(XWindow::Button(window, 1, to.x, to.y, false, Pause));
    }
    static std::vector<std::string> Names(const std::vector<PresetDataId>& list)
    {
        std::vector<std::string> names;
        for (const PresetDataId& identity : list)
            names.push_back(identity.mName);
        return names;
    }
};

// The selection's rows dragged into "Featured" land at the boundary they are dropped on; a row
// dragged inside "Featured" shows the insertion bar and moves; "Export" writes the featured file,
// whose order the browser then shows.
TEST_F(SoundDesignPages, PresetsDraggedIntoFeaturedAndReorderedAreTheFeaturedOrderTheBrowserShows)
{
    ContentWindow& content = OpenWindow();
    ShowPage(content, 1);
    ASSERT_FALSE(HasFatalFailure());
    ChoosePack(content, kPack);
    TabOrganize* page = nullptr;
    OnMessageThread([&] { page = dynamic_cast<TabOrganize*>(content.GetTabs().getTabContentComponent(1)); });
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([&] { return page->GetSourcePresets().size() == 3u; })) << "the selection fills the source";
    std::vector<std::string> source;
    OnMessageThread([&] { source = Names(page->GetSourcePresets()); });

    DraggableListBox& featured = page->GetFeatured().GetList();
    DraggableListBox& from = page->GetSourceList();
    const int h = DraggableListBox::kRowHeight;
    int width = 0;
    OnMessageThread([&] { width = featured.getWidth(); });
    auto row = [&](DraggableListBox& list, int index, int dy) { return At(list, 30, index * h + dy); };
    auto featuredNames = [&] {
        std::vector<std::string> names;
        OnMessageThread([&] { names = Names(page->GetFeatured().GetPresets()); });
        return names;
    };
    // Into the empty list; then below its last row; then above its first.
    DragTo(row(from, 0, 17), At(featured, width / 2, 20));
    ASSERT_TRUE(WaitFor([&] { return page->GetFeatured().GetPresets().size() == 1u; })) << "the first drop landed";
    DragTo(row(from, 1, 17), At(featured, width / 2, 2 * h + 20));
    ASSERT_TRUE(WaitFor([&] { return page->GetFeatured().GetPresets().size() == 2u; }));
    DragTo(row(from, 2, 17), At(featured, width / 2, 4));
    ASSERT_TRUE(WaitFor([&] { return page->GetFeatured().GetPresets().size() == 3u; }));
    EXPECT_EQ(featuredNames(), (std::vector<std::string>{source[2], source[0], source[1]}));
    OnMessageThread([&] {
        EXPECT_EQ(page->GetSourcePresets().size(), 3u) << "the source keeps its rows";
        EXPECT_EQ(content.GetManager().GetStatus().mMessage, "Added " + source[2]);
    });
    // The same preset again is refused.
    DragTo(row(from, 0, 17), At(featured, width / 2, 4));
    ASSERT_TRUE(WaitFor([&] { return content.GetManager().GetStatus().mMessage == source[0] + " is already in list"; }));
    EXPECT_EQ(featuredNames().size(), 3u);

    // The last row, taken near its top, dragged up: while it is held a row above where it entered,
    // the white bar marks the boundary under the first row; dropped above the first row it moves
    // to the top.
    juce::Image held;
    const juce::Point<int> bar = At(featured, width / 2, h);
    const std::initializer_list<ZephGuiTest::PixelProbe> barProbes = {
        {"insertion bar", bar.x, bar.y, juce::Colours::white, 10}};
    DragTo(row(featured, 2, 4), At(featured, 30, h + 15), [&] {
        ASSERT_TRUE(WaitFor([&] { return featured.IsShowingDropIndicator(); })) << "the bar shows";
        held = ScreenShowing(barProbes);
    });
    ASSERT_TRUE(held.isValid());
    Keep(held, "sound-design-featured-drag");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(held, barProbes, "sound-design-featured-drag"));
    // (that drop, one boundary above its own row's top, moved it up by one)
    EXPECT_EQ(featuredNames(), (std::vector<std::string>{source[2], source[1], source[0]}));
    // Let go only once the list has seen the pointer over the first row's top (its bar shows):
    // a release the loop meets before the moves would drop where the drag started.
    DragTo(row(featured, 1, 4), At(featured, 30, 4), [&] {
        ASSERT_TRUE(WaitFor([&] { return featured.IsShowingDropIndicator(); })) << "the bar shows above the first row";
    });
    ASSERT_TRUE(WaitFor([&] { return featuredNames() == std::vector<std::string>{source[1], source[2], source[0]}; }))
        << "the row dragged above the first moved to the top";
    // After the drop: no bar (the moved row, now the first, is selected); the rows' outlines on
    // the page colour.
    const juce::Point<int> outline = At(featured, 3, h + 10), below = At(featured, width / 2, 3 * h + 20);
    const std::initializer_list<ZephGuiTest::PixelProbe> rowProbes = {
        {"row outline", outline.x, outline.y, juce::Colour(0xFF555555u), 12},
        {"no bar after the drop", bar.x, bar.y - 2, juce::Colour(0xFF47464Du), 12},
        {"under the rows", below.x, below.y, kPage, 6}};
    juce::Image shot = ScreenShowing(rowProbes);
    Keep(shot, "sound-design-featured");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, rowProbes, "sound-design-featured"));

    // "Infos" opens the list's panel above its bottom row: three pads of one designer, outlined.
    ClickUntil(page->GetFeatured().GetInfosButton(), [&] { return page->GetFeatured().GetInfo().isShowing(); });
    ASSERT_FALSE(HasFatalFailure());
    juce::Rectangle<int> panel;
    OnMessageThread([&] {
        InfoFeatured& info = page->GetFeatured().GetInfo();
        EXPECT_EQ(info.GetDesignerText(), "3 Kestova\n");
        EXPECT_NE(info.GetTypeText().indexOf("3 Pad\n"), -1) << info.GetTypeText();
        panel = content.getLocalArea(&info, info.getLocalBounds());
        EXPECT_GE(info.getHeight(), info.GetWantedHeight());
    });
    const std::initializer_list<ZephGuiTest::PixelProbe> panelProbes = {
        {"panel outline", panel.getX(), panel.getCentreY(), juce::Colours::white, 10}};
    shot = ScreenShowing(panelProbes);
    Keep(shot, "sound-design-featured-infos");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, panelProbes, "sound-design-featured-infos"));

    // Return on a selected row loads its preset and says so once it is loaded.
    ASSERT_TRUE(XWindow::Tap(window, row(featured, 2, 17).x, row(featured, 2, 17).y, Pause));
    ASSERT_TRUE(WaitFor([&] { return featured.getSelectedRow() == 2; }));
    Tap("Return");
    EXPECT_TRUE(WaitFor([&] {
        return content.GetManager().GetStatus().mMessage == "Preset Loaded" &&
               controller->Presets().GetCurrentPresetId().mName == source[0];
    })) << "Return loaded the row's preset";

    // "Export" writes the list as the browser's featured file.
    const fs::path file =
        fs::path(browser->GetPresetRoot()) / GetInstrumentFullName(kInstrumentZeph) / "presets.featured.xml";
    std::error_code ignored;
    fs::remove(file, ignored);
    OnMessageThread([&] { page->GetFeatured().mChooseExportFile = [file] { return juce::File(file.string()); }; });
    ClickUntil(page->GetFeatured().GetExportButton(), [&] { return fs::exists(file); });
    ASSERT_FALSE(HasFatalFailure()) << "the export wrote " << file;
    EXPECT_TRUE(WaitFor([&] { return content.GetManager().GetStatus().mMessage ==
                                     "Exported 3 presets to presets.featured.xml"; }));
    // The browser reads it: its featured rows, in its featured order (the highest position first).
    std::vector<std::string> shown;
    OnMessageThread([&] {
        ASSERT_TRUE(browser->ImportFeaturedPresets());
        browser->OnFeaturedOrderChanged(true, true);
        for (const PresetResultRow& result : browser->GetModel().mResults)
            if (result.mFeatured)
                shown.push_back(result.mIdentity.mName);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{source[0], source[2], source[1]}));
    // And "Import" into "Candidate" gives the list back.
    OnMessageThread([&] { page->GetCandidate().mChooseImportFile = [file] { return juce::File(file.string()); }; });
    ClickUntil(page->GetCandidate().GetImportButton(), [&] { return page->GetCandidate().GetPresets().size() == 3u; });
    ASSERT_FALSE(HasFatalFailure());
    OnMessageThread([&] {
        EXPECT_EQ(Names(page->GetCandidate().GetPresets()), (std::vector<std::string>{source[1], source[2], source[0]}));
        EXPECT_EQ(page->GetCandidate().GetNameEditor().getText(), "presets.featured");
    });
    // "x" on the last row removes it (its own row goes with the click).
    juce::Component* remove = nullptr;
    OnMessageThread([&] {
        auto* last = dynamic_cast<DraggableListBoxItem*>(page->GetCandidate().GetList().getComponentForRowNumber(2));
        ASSERT_NE(last, nullptr);
        remove = &last->GetRemoveButton();
    });
    ASSERT_NE(remove, nullptr);
    Click(*remove);
    ASSERT_TRUE(WaitFor([&] { return page->GetCandidate().GetPresets().size() == 2u; })) << "the row was removed";
    OnMessageThread([&] {
        EXPECT_EQ(Names(page->GetCandidate().GetPresets()), (std::vector<std::string>{source[1], source[2]}));
        EXPECT_EQ(content.GetManager().GetStatus().mMessage, "Removed " + source[0]);
        EXPECT_EQ(page->GetCandidate().GetList().getComponentForRowNumber(2), nullptr);
    });
}

// The drop rules on the lists themselves (drops given as the drag would give them): the
// boundaries of a copy and of a move, the info panel's lines, a removal, a repeated import item,
// an empty export and an unreadable file.
TEST_F(SoundDesignPages, DropsLandOnTheirBoundariesAndTheInfoPanelCountsTypesAndDesigners)
{
    std::unique_ptr<ControllerSoundDesigner> manager;
    std::unique_ptr<TabOrganize> page;
    const int h = DraggableListBox::kRowHeight;
    auto identity = [](const std::string& name, const std::string& designer, const std::string& type) {
        PresetDataId id = MakePreset(name, "").mId;
        id.mSoundDesigner = designer;
        id.mType = type;
        return id;
    };
    GatedChecker* gate = nullptr;
    OnMessageThread([&] {
        SoundDesignSettings settings;
        settings.mUserFolder = root.Path() / "User";
        auto checker = std::make_unique<GatedChecker>("quiet");
        gate = checker.get();
        settings.mSpellChecker = std::move(checker);
        manager = std::make_unique<ControllerSoundDesigner>(&controller->Presets(), kInstrumentZeph, std::move(settings));
        page = std::make_unique<TabOrganize>(*manager);
        page->setBounds(0, 0, 900, 700);
        FeaturedPresetList& featured = page->GetFeatured();
        std::vector<PresetDataId>& list = featured.GetPresets();
        list = {identity("A", "Ann", "Pad"), identity("B", "Bob", "Bass"), identity("C", "Ann", "Pad"),
                identity("D", "Cid", "Keys")};
        featured.GetList().updateContent();
        DraggableListBox& box = featured.GetList();
        // Moves inside the list: row, drop y, order after.
        struct Move
        {
            int row, y;
            const char* order;
        };
        for (const Move& m : {Move{0, h + 10, "ABCD"}, Move{0, 2 * h + 10, "BACD"}, Move{3, 4, "DABC"},
                              Move{1, 4 * h + 30, "ACDB"}, Move{2, h - 10, "ACBD"}}) {
            list = {identity("A", "Ann", "Pad"), identity("B", "Bob", "Bass"), identity("C", "Ann", "Pad"),
                    identity("D", "Cid", "Keys")};
            box.updateContent();
            auto* item = dynamic_cast<DraggableListBoxItem*>(box.getComponentForRowNumber(m.row));
            ASSERT_NE(item, nullptr) << m.row;
            box.itemDropped({"DraggableListBoxItem", item, {50, m.y}});
            std::string order;
            for (const PresetDataId& id : list)
                order += id.mName;
            EXPECT_EQ(order, m.order) << "row " << m.row << " dropped at " << m.y;
            EXPECT_FALSE(box.IsShowingDropIndicator());
        }
        // The bar: hidden within half a row of where the drag entered, shown beyond, gone on exit.
        auto* item = dynamic_cast<DraggableListBoxItem*>(box.getComponentForRowNumber(0));
        ASSERT_NE(item, nullptr);
        const juce::DragAndDropTarget::SourceDetails at50("DraggableListBoxItem", item, {50, 50});
        box.itemDragEnter(at50);
        box.itemDragMove({"DraggableListBoxItem", item, {50, 50 + h / 2}});
        EXPECT_FALSE(box.IsShowingDropIndicator());
        box.itemDragMove({"DraggableListBoxItem", item, {50, 50 + h / 2 + 1}});
        EXPECT_TRUE(box.IsShowingDropIndicator());
        box.itemDragExit(at50);
        EXPECT_FALSE(box.IsShowingDropIndicator());
        // A drop from a component that is not a row changes nothing.
        juce::Component stranger;
        box.itemDropped({"DraggableListBoxItem", &stranger, {50, 4}});
        EXPECT_EQ(list.size(), 4u);

        // Copies into "Candidate", counted in its info panel; the same preset twice is refused.
        FeaturedPresetList& candidate = page->GetCandidate();
        InfoFeatured& info = candidate.GetInfo();
        list = {identity("A", "Ann", "Pad"), identity("B", "Bob", "Bass"), identity("C", "Ann", "Pad")};
        box.updateContent();
        for (const auto& [row, y] : std::vector<std::pair<int, int>>{{0, 20}, {1, 4}, {2, 2 * h + 20}, {0, 4}}) {
            auto* dragged = dynamic_cast<DraggableListBoxItem*>(box.getComponentForRowNumber(row));
            ASSERT_NE(dragged, nullptr);
            candidate.GetList().itemDropped({"DraggableListBoxItem", dragged, {50, y}});
        }
        EXPECT_EQ(Names(candidate.GetPresets()), (std::vector<std::string>{"B", "A", "C"}));
        EXPECT_EQ(manager->GetStatus().mMessage, "A is already in list");
        EXPECT_EQ(manager->GetStatus().mLevel, kStatusError);
        EXPECT_EQ(info.GetDesignerText(), "1 Bob\n2 Ann\n") << "designers in descending order";
        std::string types;
        for (const auto& [type, subtypes] : TypesToSubtypes())
            types += std::to_string(type == "Pad" ? 2 : type == "Bass" ? 1 : 0) + " " + type + "\n";
        EXPECT_EQ(info.GetTypeText().toStdString(), types) << "every type in ascending order";
        // "x" on Bob's only preset: his line goes, the type stays at 0.
        candidate.GetList().updateContent();
        auto* bob = dynamic_cast<DraggableListBoxItem*>(candidate.GetList().getComponentForRowNumber(0));
        ASSERT_NE(bob, nullptr);
        bob->buttonClicked(&bob->GetRemoveButton());
        EXPECT_EQ(Names(candidate.GetPresets()), (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(info.GetDesignerText(), "2 Ann\n");
        EXPECT_EQ(info.GetTypeCounts().at("Bass"), 0);
        EXPECT_EQ(manager->GetStatus().mMessage, "Removed B");
    });

    // Files: an item named twice is listed once and counted twice; an item outside the preset
    // folder is left out; an empty list exports a bare "rootnode"; an unreadable file keeps the list.
    const fs::path twice = root.Path() / "twice.xml";
    const std::string item = FeaturedFile::ItemPath(MakePreset("Clean Pad", "").mId);
    ZephTest::WriteFile(twice, "<rootnode><item path=\"" + item + "\"/><item path=\"" + item +
                                   "\"/><item path=\"/../../etc/passwd\"/></rootnode>");
    const fs::path empty = root.Path() / "empty.xml", broken = root.Path() / "broken.xml";
    ZephTest::WriteFile(broken, "<rootnode><item path=");
    OnMessageThread([&] {
        FeaturedPresetList& featured = page->GetFeatured();
        ASSERT_TRUE(featured.ImportFromFile(twice.string()));
        ASSERT_EQ(Names(featured.GetPresets()), std::vector<std::string>{"Clean Pad"});
        EXPECT_EQ(featured.GetInfo().GetTypeCounts().at("Pad"), 2);
        EXPECT_EQ(featured.GetInfo().GetDesignerText(), "2 Kestova\n");
        EXPECT_FALSE(featured.ImportFromFile(broken.string()));
        EXPECT_EQ(Names(featured.GetPresets()), std::vector<std::string>{"Clean Pad"}) << "kept";
        EXPECT_EQ(manager->GetStatus().mMessage, "Cannot read broken.xml");
        page->GetCandidate().GetPresets().clear();
        ASSERT_TRUE(page->GetCandidate().ExportToFile(empty.string()));
    });
    const std::string written = ZephTest::ReadFile(empty);
    EXPECT_NE(written.find("<rootnode"), std::string::npos) << written;
    EXPECT_EQ(written.find("<item"), std::string::npos) << written;

    // While a task runs (a validation held at a word) the selection is the worker's: a drop on
    // the source list and a removal from it are refused, and the list stays as it was.
    OnMessageThread([&] {
        ASSERT_TRUE(manager->LoadPack(kPack));
        manager->RunTask([m = manager.get()] { m->SelectPresetsOfPack(); }, false);
        page->RefreshSource();
        ASSERT_EQ(page->GetSourcePresets().size(), 3u);
        manager->RunTask([m = manager.get()] { m->ValidatePack(); }, true);
    });
    ASSERT_TRUE(WaitFor([&] { return gate->Reached(); }));
    OnMessageThread([&] {
        DraggableListBox& source = page->GetSourceList();
        source.updateContent();
        page->GetFeatured().GetPresets() = {identity("Z", "Zed", "Pad")};
        page->GetFeatured().GetList().updateContent();
        auto* dragged = dynamic_cast<DraggableListBoxItem*>(page->GetFeatured().GetList().getComponentForRowNumber(0));
        ASSERT_NE(dragged, nullptr);
        source.itemDropped({"DraggableListBoxItem", dragged, {50, 4}});
        EXPECT_EQ(manager->GetStatus().mMessage, "A task is running. Wait or cancel it");
        source.RemoveRow(0);
        EXPECT_EQ(page->GetSourcePresets().size(), 3u);
        EXPECT_EQ(manager->GetSelectedPresets().size(), 3u);
    });
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return manager->GetTaskState() == TaskFinished; }));
    // Once it ended, a drop is taken and written back to the manager's selection, also with the
    // page current (its observer then re-reads the selection) — and so is a removal.
    OnMessageThread([&] {
        manager->SetMode(1);
        DraggableListBox& source = page->GetSourceList();
        auto* dragged = dynamic_cast<DraggableListBoxItem*>(page->GetFeatured().GetList().getComponentForRowNumber(0));
        ASSERT_NE(dragged, nullptr);
        source.itemDropped({"DraggableListBoxItem", dragged, {50, 4}});
        ASSERT_EQ(page->GetSourcePresets().size(), 4u);
        EXPECT_EQ(manager->GetSelectedPresets().size(), 4u);
        EXPECT_EQ(manager->GetSelectedPresets().front().mName, "Z");
        source.RemoveRow(1);
        EXPECT_EQ(page->GetSourcePresets().size(), 3u);
        EXPECT_EQ(manager->GetSelectedPresets().size(), 3u);
        EXPECT_EQ(Names(manager->GetSelectedPresets()), Names(page->GetSourcePresets()));
    });
    OnMessageThread([&] {
        page.reset();
        manager.reset();
    });
}

// "OK" with an affix typed in the field renames every preset of the pack; the operator box's
// set mode relabels "GET" and lets the value take letters; a comparison without a value is refused.
TEST_F(SoundDesignPages, AnAffixAddedByOkRenamesThePacksPresetsAndTheOperatorBoxSwitchesGetAndSet)
{
    ContentWindow& content = OpenWindow();
    ShowPage(content, 2);
    ASSERT_FALSE(HasFatalFailure());
    TabUtils* page = nullptr;
    OnMessageThread([&] { page = dynamic_cast<TabUtils*>(content.GetTabs().getTabContentComponent(2)); });
    ASSERT_NE(page, nullptr);
    ChoosePack(content, kPack);
    OnMessageThread([&] {
        EXPECT_EQ(page->GetAffixPlace().getText(), "Prefix");
        EXPECT_EQ(page->GetAffixAction().getText(), "Add");
        EXPECT_EQ(page->GetOperator().getText(), "==");
        EXPECT_EQ(page->GetInstrumentBox().getText(), "");
        EXPECT_EQ(page->GetInstrumentBox().getTextWhenNothingSelected(), "Instrument");
        EXPECT_GT(page->GetInstrumentBox().getNumItems(), 0);
        for (int i = 0; i < page->GetInstrumentBox().getNumItems(); ++i)
            EXPECT_FALSE(page->GetInstrumentBox().getItemText(i).isEmpty());
    });
    // The page: its white frame, the green "OK", the orange "Reset RL".
    juce::Rectangle<int> area;
    OnMessageThread([&] { area = content.getLocalArea(page, page->getLocalBounds()); });
    const juce::Point<int> ok = At(page->GetAffixButton(), 4, 4), reload = At(page->GetReloadButton(), 4, 4);
    const std::initializer_list<ZephGuiTest::PixelProbe> pageProbes = {
        {"frame", area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 8, juce::Colours::white, 10},
        {"OK", ok.x, ok.y, kGreenButton, 40},
        {"Reset RL", reload.x, reload.y, juce::Colour(0xFFFFA500u), 40}};
    juce::Image shot = ScreenShowing(pageProbes);
    Keep(shot, "sound-design-utilities");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, pageProbes, "sound-design-utilities"));

    Click(page->GetAffixField());
    std::string error;
    ASSERT_TRUE(XWindow::Type("Soft ", Pause, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return page->GetAffixField().getText() == "Soft "; }));
    Click(page->GetAffixButton());
    ASSERT_TRUE(WaitFor([&] {
        return content.GetManager().GetTaskState() == TaskIdle &&
               content.GetManager().GetStatus().mMessage == "Affix Changed";
    })) << "the affix task ended";
    for (const char* name : {"Calm_Pad", "Quiet Pad", "Clean Pad"}) {
        EXPECT_TRUE(fs::exists(PathOf(MakePreset(std::string("Soft ") + name, "").mId))) << name;
        EXPECT_FALSE(fs::exists(PathOf(MakePreset(name, "").mId))) << name;
    }

    // "=" (the set section): "SET", letters taken; "<": "GET" again, the text kept.
    Click(page->GetOperator());
    ASSERT_TRUE(WaitFor([&] { return page->GetOperator().isPopupActive(); }));
    for (int i = 0; i < 6; ++i)
        Tap("Down");
    Tap("Return");
    ASSERT_TRUE(WaitFor([&] { return page->GetOperator().getText() == "="; }));
    ASSERT_TRUE(WaitFor([&] { return page->GetParameterButton().getButtonText() == "SET"; }));
    Click(page->GetValueField());
    ASSERT_TRUE(XWindow::Type("abc", Pause, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return page->GetValueField().getText() == "abc"; })) << "letters are taken";
    OnMessageThread([&] { page->GetOperator().setSelectedId(5, juce::sendNotificationSync); });
    OnMessageThread([&] {
        EXPECT_EQ(page->GetParameterButton().getButtonText(), "GET");
        EXPECT_EQ(page->GetValueField().getText(), "abc");
    });
    Click(page->GetValueField());
    ASSERT_TRUE(XWindow::Type("x", Pause, error)) << error;
    Pause();
    OnMessageThread([&] { EXPECT_EQ(page->GetValueField().getText(), "abc") << "no letter in a comparison"; });

    // "==" with no value: the pack is reloaded, then "Wrong value".
    OnMessageThread([&] {
        page->GetOperator().setSelectedId(1, juce::sendNotificationSync);
        page->GetValueField().setText("", false);
    });
    ClickUntil(page->GetParameterButton(), [&] { return content.GetManager().GetStatus().mMessage == "Wrong value"; });
    ASSERT_FALSE(HasFatalFailure());
    OnMessageThread([&] { EXPECT_EQ(content.GetManager().GetStatus().mLevel, kStatusError); });
    // "SET" with no instrument chosen is refused: the presets keep theirs.
    ClickUntil(page->GetInstrumentButton(),
               [&] { return content.GetManager().GetStatus().mMessage == "Choose an instrument first"; });
    ASSERT_FALSE(HasFatalFailure());
    OnMessageThread([&] { EXPECT_EQ(content.GetManager().GetTaskState(), TaskIdle); });
    {
        PresetDataId stored;
        ASSERT_TRUE(PresetData::ReadPresetId(PathOf(MakePreset("Soft Clean Pad", "").mId), stored));
        EXPECT_EQ(stored.mInstrumentId, kInstrumentZeph);
    }
    // "Check" on one instrument's pack says so.
    ClickUntil(page->GetCheckButton(), [&] {
        return content.GetManager().GetStatus().mMessage == "All presets shared the same instrument";
    });
}

// The parameter filter's GET on the pack (one preset's cutoff stored lower than the others'):
// "2 presets match. See the result list", and the editor's result list, which showed the pack's
// three rows, shows those two, in the pack's order, none of them selected.
TEST_F(SoundDesignPages, TheParameterFiltersMatchesAreTheRowsOfTheResultList)
{
    PresetData lower = MakePreset("Quiet Pad", "a quiet pad for slow chords.");
    lower.mValues["Filter_Freq"] = 0.2f;
    ASSERT_TRUE(PresetData::WritePresetFile(PathOf(lower.mId), lower));
    ContentWindow& content = OpenWindow();
    ShowPage(content, 2);
    ASSERT_FALSE(HasFatalFailure());
    TabUtils* page = nullptr;
    OnMessageThread([&] { page = dynamic_cast<TabUtils*>(content.GetTabs().getTabContentComponent(2)); });
    ASSERT_NE(page, nullptr);
    ChoosePack(content, kPack);
    ASSERT_FALSE(HasFatalFailure());
    PresetBrowser* view = nullptr;
    OnMessageThread([&] {
        auto* editor = dynamic_cast<DeclarativeUI::SmartComponent*>(controller->GetViewComp()->GetContent());
        ASSERT_NE(editor, nullptr);
        view = dynamic_cast<PresetBrowser*>(editor->GetChild("Preset Browser", true));
    });
    ASSERT_TRUE(view != nullptr && view->GetResultList() != nullptr);
    const auto rows = [&] {
        std::vector<std::string> names;
        OnMessageThread([&] {
            for (const auto& row : view->GetResultList()->GetRowsVector())
                names.push_back(row.mName);
        });
        return names;
    };
    ASSERT_EQ(rows(), (std::vector<std::string>{"Calm_Pad", "Clean Pad", "Quiet Pad"})) << "the pack's rows first";
    std::string error;
    Click(page->GetParameterField().GetField());
    ASSERT_TRUE(XWindow::Type("Filter_Freq", Pause, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return page->GetParameterField().GetField().getText() == "Filter_Freq"; }));
    Click(page->GetValueField());
    ASSERT_TRUE(XWindow::Type("0.5", Pause, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return page->GetValueField().getText() == "0.5"; }));
    ClickUntil(page->GetParameterButton(), [&] {
        return content.GetManager().GetTaskState() == TaskIdle &&
               content.GetManager().GetStatus().mMessage == "2 presets match. See the result list";
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Calm_Pad", "Clean Pad"})) << "the matches are the list's rows";
    OnMessageThread([&] { EXPECT_TRUE(view->GetResultList()->GetSelection().empty()) << "no row stays selected"; });
}

// "Select Folder" keeps the chosen folder; "Export to .CSV" writes the pack's spreadsheet there.
TEST_F(SoundDesignPages, TheChosenExportFolderReceivesThePacksSpreadsheet)
{
    ContentWindow& content = OpenWindow();
    ShowPage(content, 4);
    ASSERT_FALSE(HasFatalFailure());
    // "Leveling" (empty here) keeps the mode and the hidden toolbar button of the page before.
    ShowPage(content, 3);
    ASSERT_FALSE(HasFatalFailure());
    OnMessageThread([&] {
        EXPECT_EQ(content.GetManager().GetMode(), 3);
        EXPECT_FALSE(content.GetToolbar().GetValidateButton().isVisible());
    });
    ShowPage(content, 4);
    ASSERT_FALSE(HasFatalFailure());
    TabExport* page = nullptr;
    OnMessageThread([&] { page = dynamic_cast<TabExport*>(content.GetTabs().getTabContentComponent(4)); });
    ASSERT_NE(page, nullptr);
    ChoosePack(content, kPack);
    const fs::path folder = root.Path() / "Exports";
    fs::create_directories(folder);
    OnMessageThread([&] { page->mChooseFolder = [folder] { return juce::File(folder.string()); }; });
    ClickUntil(page->GetSelectFolderButton(),
               [&] { return page->GetFolderLabel().getText().toStdString() == "Export path: " + folder.string(); });
    ASSERT_FALSE(HasFatalFailure());
    OnMessageThread([&] {
        EXPECT_EQ(content.GetManager().GetStatus().mMessage, "New path : " + folder.string());
        EXPECT_EQ(content.GetManager().GetExportFolder(), folder.string());
    });
    const juce::Point<int> csv = At(page->GetCsvButton(), 4, 4);
    const std::initializer_list<ZephGuiTest::PixelProbe> csvProbes = {
        {"CSV button", csv.x, csv.y, juce::Colour(0xFF47464Du), 20}};
    juce::Image shot = ScreenShowing(csvProbes);
    Keep(shot, "sound-design-export");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, csvProbes, "sound-design-export"));
    const fs::path sheet = folder / (std::string(kPack) + ".csv");
    ClickUntil(page->GetCsvButton(),
               [&] { return fs::exists(sheet) && content.GetManager().GetTaskState() == TaskIdle; });
    ASSERT_FALSE(HasFatalFailure()) << "the spreadsheet was written";
    const std::string text = ZephTest::ReadFile(sheet);
    for (const char* name : {"Calm_Pad", "Quiet Pad", "Clean Pad"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".csv") << "no temporary file left: " << entry.path();
}

} // namespace sound_design_window_test
