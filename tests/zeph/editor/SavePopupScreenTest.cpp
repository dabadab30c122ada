// Library test screens over the product controller initialised on the built bundle, with a preset
// root of the test's own (a copy of the factory bank): the save popup with its three characteristic
// lists (tests/data/screens/save_popup_page.xml, built by the product's builder), filled from the
// database and driven with mouse events, saves the values chosen there; a browser screen without
// the concert panel says so in the log; a preset load is framed by the "PresetLoading" log lines;
// a browser screen with the mode and filter buttons is driven through them by the explore tree.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "support/LogCapture.h"
#include "support/MessageThreadCall.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "zeph/editor/FactoryBankRoot.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using ZephTest::BundleController;
using ZephTest::OnMessageThread;
namespace fs = std::filesystem;

fs::path ScreensFolder()
{
    const char* data = std::getenv("ZEPH_TEST_DATA");
    return (data != nullptr ? fs::path(data) : fs::path(__FILE__).parent_path() / ".." / ".." / "data") / "screens";
}

std::vector<std::string> Sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

// Saves what the popup hands back as the toolbar does: the current sound under that identity.
struct SavingListener : SavePopupListener
{
    explicit SavingListener(Kestova::WrapperLib::IPresetManager& manager) : mManager(manager) {}
    void PopupSaveOk(const PresetDataId& identity) override
    {
        answers.push_back("ok");
        handed = identity;
        saved = mManager.SaveCurrentPresetAs(identity, 0, false);
    }
    void PopupSaveCancel() override { answers.push_back("closed"); }
    Kestova::WrapperLib::IPresetManager& mManager;
    std::vector<std::string> answers;
    PresetDataId handed;
    bool saved = false;
};

class LibraryScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZephTest::CopyFactoryBank(root.Path());
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            browser = ZephTest::OpenBrowserOver(*controller, root.Path());
            if (browser != nullptr)
                browser->RefreshResults(true, false);
        });
        ASSERT_NE(browser, nullptr);
    }
    void TearDown() override
    {
        OnMessageThread([&] {
            screen.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }

    // Builds the GUI XML file `page` with the product's builder over the controller.
    bool Build(const fs::path& page)
    {
        bool built = false;
        OnMessageThread([&] {
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), page.string(), 0);
        });
        EXPECT_TRUE(built) << screen->GetError();
        return built;
    }
    DeclarativeUI::SmartComponent* Find(const std::string& name) { return screen->GetChild(name, true); }

    // A click on a component, the pointer over it, as JUCE delivers it.
    static void Click(DeclarativeUI::SmartComponent& component)
    {
        component.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(component).Click(4, 4);
        component.SetForcedHighlight(false);
    }
    // The list's items as "text" (shown) or "(text)" (hidden), for a failure's message.
    static std::string ItemTexts(const SimpleFilledComponent& list)
    {
        std::string texts;
        for (EditableButton* item : list.GetItems())
            texts += item->isVisible() ? " " + item->GetText() : " (" + item->GetText() + ")";
        return texts;
    }
    static EditableButton* Item(const SimpleFilledComponent& list, const std::string& name)
    {
        for (EditableButton* item : list.GetItems())
            if (item->isVisible() && item->GetText() == name)
                return item;
        return nullptr;
    }

    ZephTest::ScratchFolder root;
    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    BundleController* controller = nullptr;
    Kestova::WrapperLib::PluginBrowserController* browser = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
};

const char* const kSets[] = {"Styles", "Genres", "Characteristics"};

TEST_F(LibraryScreens, TheSavePopupsListsOfferTheDatabasesValuesAndSaveTheValuesClickedThere)
{
    ASSERT_TRUE(Build(ScreensFolder() / "save_popup_page.xml"));
    PresetSavePopup* popup = nullptr;
    PresetDataId identity;
    GroupedTexts offered;
    SavingListener listener(controller->Presets());
    OnMessageThread([&] {
        popup = dynamic_cast<PresetSavePopup*>(Find("PresetSavePopup"));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(browser->LoadResultRow(0));
        identity = controller->Presets().GetCurrentPresetId();
        // "Warm" filed under another set: a value is chosen in whichever list shows it.
        identity.mCharacteristics = {{"Genres", {"House", "Warm"}}};
        offered = browser->GetCharacteristicsByType();
        popup->ShowSaveAs(identity, &listener, 0);
        popup->Show("");
    });
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetCharacteristicsViewers().size(), 3u) << "the three lists are found by their names";
    const std::map<std::string, std::vector<std::string>> selectedAtOpening{
        {"Styles", {"Warm"}}, {"Genres", {"House"}}, {"Characteristics", {}}};
    OnMessageThread([&] {
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& [set, list] = popup->GetCharacteristicsViewers()[i];
            EXPECT_EQ(set, kSets[i]);
            std::vector<std::string> expected = offered[set];
            ASSERT_FALSE(expected.empty()) << set;
            expected.push_back(SimpleFilledComponent::kAddElementText);
            EXPECT_EQ(list->GetNames(), expected) << set << ": the database's values, then the new-value item";
            EXPECT_EQ(Sorted(list->GetSelectedItems()), selectedAtOpening.at(set)) << set << ": the sound's own";
        }
    });

    // A style and a characteristic are added, the genre is taken back, with clicks on their items:
    // the style is the last the list offers (but "Warm"), the characteristic the first.
    const auto list = [&](int i) { return popup->GetCharacteristicsViewers()[static_cast<std::size_t>(i)].second; };
    std::string style, trait;
    EditableButton* styleItem = nullptr;
    EditableButton* warm = nullptr;
    EditableButton* traitItem = nullptr;
    OnMessageThread([&] {
        const std::vector<std::string> styles = offered["Styles"];
        for (const std::string& name : styles)
            if (name != "Warm")
                style = name;
        trait = offered["Characteristics"].front();
        ASSERT_FALSE(style.empty()) << "the database offers a style besides Warm";
        styleItem = Item(*list(0), style);
        warm = Item(*list(0), "Warm");
        traitItem = Item(*list(2), trait);
        ASSERT_NE(styleItem, nullptr) << ItemTexts(*list(0));
        ASSERT_NE(warm, nullptr) << ItemTexts(*list(0));
        ASSERT_NE(Item(*list(1), "House"), nullptr) << ItemTexts(*list(1));
        ASSERT_NE(traitItem, nullptr) << ItemTexts(*list(2));
        Click(*styleItem);
        Click(*Item(*list(1), "House"));
        Click(*traitItem);
        EXPECT_EQ(Sorted(list(0)->GetSelectedItems()), Sorted({style, "Warm"})) << "a click adds to the list's values";
    });
    ASSERT_NE(traitItem, nullptr);

    // What the screen shows: the chosen values' names in the active colour (teal), the others not.
    juce::Image shot;
    std::map<std::string, juce::Rectangle<int>> areas;
    OnMessageThread([&] {
        shot = ZephGuiTest::Snapshot(*screen);
        const auto at = [&](juce::Component* c) { return screen->getLocalArea(c, c->getLocalBounds()); };
        areas = {{style, at(styleItem)}, {"Warm", at(warm)}, {trait, at(traitItem)},
                 {"(not chosen) " + list(0)->GetItems()[0]->GetText(), at(list(0)->GetItems()[0])}};
    });
    const auto png = [&] {
        const fs::path file = ZephGuiTest::ArtifactFolder() / "save-popup-characteristics.png";
        return ZephGuiTest::WritePng(shot, file) ? file.string() : std::string("not written");
    };
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        png();
    const juce::Colour teal(0xFF3FD0C8u);
    for (const auto& [name, area] : areas) {
        int tealPixels = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) {
                const juce::Colour c = shot.getPixelAt(x, y);
                tealPixels += std::abs(c.getRed() - teal.getRed()) + std::abs(c.getGreen() - teal.getGreen()) +
                                          std::abs(c.getBlue() - teal.getBlue()) < 60 ? 1 : 0;
            }
        const bool chosen = name.rfind("(not chosen)", 0) != 0;
        if (chosen)
            EXPECT_GT(tealPixels, 10) << name << " is drawn chosen; " << png();
        else
            EXPECT_EQ(tealPixels, 0) << name << "; " << png();
    }

    OnMessageThread([&] {
        popup->GetNameEditor()->GetEditor().setText("Chosen Traits", false);
        popup->GetAuthorEditor()->GetEditor().setText("Tester", false);
        Click(*popup->GetOkButton());
    });
    ASSERT_FALSE(listener.answers.empty());
    EXPECT_EQ(listener.answers.front(), "ok");
    ASSERT_TRUE(listener.saved);
    const std::map<std::string, std::vector<std::string>> expected{
        {"Styles", Sorted({style, "Warm"})}, {"Genres", {}}, {"Characteristics", {trait}}};
    for (const char* set : kSets)
        EXPECT_EQ(Sorted(listener.handed.mCharacteristics[set]), expected.at(set)) << set << " handed to the listener";

    // The file the save wrote holds them.
    fs::path written;
    for (const auto& entry : fs::recursive_directory_iterator(root.Path() / "Zeph V"))
        if (entry.is_regular_file() && entry.path().filename() == "Chosen Traits")
            written = entry.path();
    ASSERT_FALSE(written.empty()) << "the save wrote the preset";
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(written, read, false, false));
    for (const char* set : kSets)
        EXPECT_EQ(Sorted(read.mId.mCharacteristics[set]), expected.at(set)) << set << " in " << written;
}

TEST_F(LibraryScreens, WithoutEditableCharacteristicsTheSavePopupsListsOfferNoNewValue)
{
    // The page with its constant EDITABLE_CHARACTERISTICS at 0.
    std::ifstream in(ScreensFolder() / "save_popup_page.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string page = text.str();
    const std::string on = "name=\"EDITABLE_CHARACTERISTICS\" value=\"1\"";
    const std::size_t at = page.find(on);
    ASSERT_NE(at, std::string::npos);
    page.replace(at, on.size(), "name=\"EDITABLE_CHARACTERISTICS\" value=\"0\"");
    ZephTest::ScratchFolder folder;
    const fs::path file = folder.Path() / "save_popup_page.xml";
    std::ofstream(file, std::ios::binary) << page;
    ASSERT_TRUE(Build(file));
    SavingListener listener(controller->Presets());
    OnMessageThread([&] {
        auto* popup = dynamic_cast<PresetSavePopup*>(Find("PresetSavePopup"));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(browser->LoadResultRow(0));
        popup->ShowSaveAs(controller->Presets().GetCurrentPresetId(), &listener, 0);
        const GroupedTexts offered = browser->GetCharacteristicsByType();
        ASSERT_EQ(popup->GetCharacteristicsViewers().size(), 3u);
        for (const auto& [set, list] : popup->GetCharacteristicsViewers())
            EXPECT_EQ(list->GetNames(), offered.at(set)) << set << ": no \" + \" item";
    });
}

TEST_F(LibraryScreens, ABrowserScreenWithoutTheConcertPanelSaysSoInTheLog)
{
    ZephTest::LogCapture log{"gui"};
    ASSERT_TRUE(Build(ScreensFolder() / "browser_without_project_panel.xml"));
    const std::string line = "Mandatory ProjectComponent named Project Main Panel not found.";
    EXPECT_EQ(log.Count(line), 1u) << log.All();
    EXPECT_EQ(log.LevelOf(line), "error");
}

// The keyboard's explore tree drives the browser's mode and filter buttons, found by name on a
// screen that has them: its first turn opens the library's explore page through the browser's
// signals and clicks the types' button, which then shows the encoder's place; entering "Recently
// Played" clicks its button, whose connection chooses the mode. The screen going takes the
// buttons out of the tree.
TEST_F(LibraryScreens, TheExploreTreeDrivesTheBrowsersButtonsByName)
{
    ASSERT_TRUE(Build(ScreensFolder() / "browser_explore_buttons.xml"));
    Button* types = nullptr;
    Button* recent = nullptr;
    juce::Image shot;
    OnMessageThread([&] {
        auto* view = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(browser->GetBrowserComponent(), static_cast<IExploreView*>(view));
        types = dynamic_cast<Button*>(Find("Types Filter Button"));
        recent = dynamic_cast<Button*>(Find("Recently Played Sounds Button"));
        ASSERT_NE(types, nullptr);
        ASSERT_NE(recent, nullptr);
        ASSERT_FALSE(Find("Library Page")->isVisible());
        ASSERT_FALSE(types->GetToggleState());

        browser->StepPreset(1);
        EXPECT_TRUE(Find("Library Page")->isVisible()) << "\"OpenGuiPageLibrary\" reached the page";
        EXPECT_TRUE(Find("Explore Page")->isVisible()) << "\"OpenGuiPageExplore\" reached the page";
        EXPECT_TRUE(types->GetToggleState()) << "the types' button was clicked";
        EXPECT_TRUE(types->IsHighlighted()) << "the encoder stands on a type";
        shot = ZephGuiTest::Snapshot(*screen);
    });
    ASSERT_NE(types, nullptr);
    const auto png = [&] {
        const fs::path file = ZephGuiTest::ArtifactFolder() / "browser-explore-buttons.png";
        return ZephGuiTest::WritePng(shot, file) ? file.string() : std::string("not written");
    };
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        png();
    // The types' button is drawn on (its active background), the banks' one beside it is not.
    juce::Rectangle<int> typesArea, banksArea;
    OnMessageThread([&] {
        const auto at = [&](const char* name) {
            juce::Component* c = Find(name);
            return screen->getLocalArea(c, c->getLocalBounds());
        };
        typesArea = at("Types Filter Button");
        banksArea = at("Packs Filter Button");
    });
    const juce::Colour off(0xFF181B20u);
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) < 24;
    };
    const juce::Colour typesCorner = shot.getPixelAt(typesArea.getX() + 3, typesArea.getY() + 3);
    const juce::Colour banksCorner = shot.getPixelAt(banksArea.getX() + 3, banksArea.getY() + 3);
    EXPECT_FALSE(near(typesCorner, off)) << typesCorner.toDisplayString(false) << "; " << png();
    EXPECT_TRUE(near(banksCorner, off)) << banksCorner.toDisplayString(false) << "; " << png();

    OnMessageThread([&] {
        browser->GoBack();
        for (int step = 0; step < 8 && browser->GetCurrentNode() != nullptr
                           && browser->GetCurrentNode()->mKind != ExploreNode::kLibrary;
             ++step)
            browser->HardwareNext(false);
        ASSERT_NE(browser->GetCurrentNode(), nullptr);
        ASSERT_EQ(browser->GetCurrentNode()->mKind, ExploreNode::kLibrary);
        EXPECT_TRUE(recent->IsHighlighted()) << "the encoder stands on \"Recently Played\"";
        browser->EnterSelectedNode();
        EXPECT_TRUE(recent->GetToggleState());
        EXPECT_TRUE(browser->GetFilterRequest().mRecentsOnly) << "the button's connection chose the mode";
        browser->LeaveHardwareBrowsing();
        screen.reset();
        EXPECT_EQ(browser->GetBrowserComponent(), nullptr);
        EXPECT_EQ(browser->GetRootNode().mChildren.empty() ? nullptr : browser->GetRootNode().mChildren[0]->mViewComponent,
                  nullptr);
    });
}

// A preset or a bank chosen through the browser's slots ends the keyboard's browsing of the
// tree: the hardware display is back on the preset and the encoder steps presets again.
TEST_F(LibraryScreens, APresetOrABankChosenOnTheScreenEndsTheKeyboardsBrowsing)
{
    ASSERT_TRUE(Build(ScreensFolder() / "browser_explore_buttons.xml"));
    OnMessageThread([&] {
        auto* view = dynamic_cast<PresetBrowser*>(Find("Preset Browser"));
        ASSERT_NE(view, nullptr);
        DeclarativeUI::SignalSlotEntry select, pack;
        ASSERT_TRUE(view->GetSlot("SetSelectedPreset", select));
        ASSERT_TRUE(view->GetSlot("SelectPackInBrowser", pack));
        const auto selectRow = boost::any_cast<std::function<void(const std::string&, int)>>(select.mHolder);
        const auto choosePack = boost::any_cast<std::function<void(const std::string&)>>(pack.mHolder);

        browser->GoBack();
        ASSERT_TRUE(browser->IsHardwareBrowsing());
        selectRow("", 1);
        EXPECT_FALSE(browser->IsHardwareBrowsing()) << "a result row chosen";
        EXPECT_EQ(browser->GetCurrentNode(), nullptr);

        browser->GoBack();
        ASSERT_TRUE(browser->IsHardwareBrowsing());
        choosePack("");
        EXPECT_FALSE(browser->IsHardwareBrowsing()) << "a bank chosen";
        screen.reset();
    });
}

TEST_F(LibraryScreens, APresetLoadIsFramedByThePresetLoadingLines)
{
    ZephTest::LogCapture log{"audio_engine"};
    bool loaded = false;
    OnMessageThread([&] { loaded = browser->LoadResultRow(1); });
    ASSERT_TRUE(loaded);
    std::vector<std::string> lines;
    for (const std::string& message : log.Messages("audio_engine", "notice"))
        if (message.find("set param PresetLoading") != std::string::npos)
            lines.push_back(message);
    ASSERT_EQ(lines.size(), 2u) << log.All();
    EXPECT_EQ(lines[0].rfind("[Controller] set param PresetLoading to 1", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("[Controller] set param PresetLoading to 0", 0), 0u) << lines[1];

    // A state the host restores is no load the engine is told of.
    Steinberg::MemoryStream saved;
    ASSERT_EQ(controller->getState(&saved), Steinberg::kResultOk);
    saved.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
    log.Clear();
    ASSERT_EQ(controller->setState(&saved), Steinberg::kResultOk);
    Steinberg::MemoryStream after;
    controller->getState(&after); // served once the state has been applied
    EXPECT_EQ(log.Count("set param PresetLoading"), 0u) << log.All();
}

} // namespace
