// The segment-shape preset strip (its window of buttons over the slots, the scroll steps, a load
// as one undo step that "PresetLoaded" reports again on undo, the refusals) and the controlled
// preset menu's target.

#include "jucekestovalib/src/actions/layout/LocalPresetComboboxBrowser.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "basictools/resources/Resources.h"
#include "support/ExceptionText.h"
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"
#include "jucekestovalib/src/actions/layout/MsegPresetBrowser.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/RecordingModel.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::MessagePopup;
using Kestova::JuceKestovaLib::Actions::LocalPresetComboboxBrowser;
using Kestova::JuceKestovaLib::Actions::LocalPresetComboboxBrowserControlled;
using Kestova::JuceKestovaLib::Actions::LocalPresetManager;
using Kestova::JuceKestovaLib::Actions::MsegPresetBrowser;
namespace fs = std::filesystem;

using ZephTest::MessageOf;

// Twelve factory shapes of one level parameter per function (targets 0..2: ids 11..13), a
// selector of four items (none, function 1..3: id 1), a strip of five slots.
struct Strip
{
    // Members are destroyed in reverse order, so the manager goes first, before the tree holding
    // the strip it was given as a handler. The model and the undo system outlive both, and the
    // folder goes last. Keep that order when adding members.
    ZephTest::ScratchFolder folder;
    RecordingModel model;
    BuilderContext context;
    // The clock the undo system reads through the lambda below. It moves when a test adds to it,
    // so timing never depends on how fast the test runs.
    std::int64_t now = 0;
    // The second argument runs a handed-over call at once instead of queueing it, so its effects
    // can be checked on the very next line without a message loop.
    Kestova::WrapperLib::UndoSystem undo{[this] { return now; }, [](std::function<void()> call) { call(); }};
    SmartComponent root{"root"};
    // Not an owner: the root takes the strip over in the constructor, and this pointer stays good
    // because moving a unique_ptr does not move the object.
    MsegPresetBrowser* browser = nullptr;
    std::unique_ptr<LocalPresetManager> manager;
    int loaded = 0;

    // The number of buttons is separate from the number of presets so that a test can make them
    // disagree. The step arrives as text and is converted with atoi.
    explicit Strip(int presets = 12, int buttons = 12, const char* step = "5")
    {
        // Four items are spread over 0..1 in thirds, so 2/3 is index 2. Item 0 means no function,
        // which makes index 2 the second function and therefore target 1.
        model.Add(1, {"Selector", 4, 2.0f / 3.0f});
        for (std::uint32_t id = 11; id <= 13; ++id)
            model.Add(id, {"Level" + std::to_string(id), 0, 0.5f, 0.5f});
        model.Bind(context);
        // The controllers record a write only while the model has an undo system. The manager is
        // given the same one further down, so parameter changes and preset loads meet in one
        // history.
        model.undo = &undo;
        // This setting is static and shared by every test in the process, so the destructor
        // replaces it once the scratch folder is on its way out.
        LocalPresetManager::SetDefaultPresetRoot(folder.Path().string());
        // The zero padding makes text order equal number order: without it Shape10 would sort
        // before Shape2. Shape k stores 0.05 * k, so Shape03 holds 0.15 and can be told from the
        // starting level of 0.5.
        for (int k = 0; k < presets; ++k) {
            const fs::path file = folder.Path() / "Shapes" / "Factory" / ("Shape" + std::string(k < 10 ? "0" : "") +
                                                                          std::to_string(k) + ".xml");
            // An ofstream does not create directories, so the folder has to exist first; repeating
            // the call for an existing folder is harmless. The temporary stream closes at the end
            // of its statement, which leaves the file complete for the manager.
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "<rootnode><protection flag=\"Factory\"/><size nb-params=\"1\"/><param id=\"0\" value=\""
                                << (0.05 * k) << "\"/></rootnode>";
        }
        // The position of a block is its target id: block 0 drives Level11, block 1 Level12 and
        // block 2 Level13. The shapes name their value as param 0 and not by a model id, so one
        // file fits any of the three blocks.
        Xml doc(R"(<localpresetmanager extension="xml" path="Shapes"><controlled-block><controlled param="Level11"/>
            </controlled-block><controlled-block><controlled param="Level12"/></controlled-block>
            <controlled-block><controlled param="Level13"/></controlled-block></localpresetmanager>)");
        manager = LocalPresetManager::Create(doc.Root(), "Shapes", context, nullptr);
        manager->SetUndoSystem(&undo);

        auto strip = std::make_unique<MsegPresetBrowser>("Strip", &model, 1, static_cast<unsigned>(std::atoi(step)));
        browser = strip.get();
        browser->UpdateViewFromModel(1); // as the factory does once it is made
        strip->setBounds(0, 0, 400, 40);
        // A child is registered twice: AddSmartChild takes ownership, and addAndMakeVisible puts
        // it into JUCE's own hierarchy. The raw pointer is taken before the move, because the
        // unique_ptr is null afterwards.
        const auto add = [&](SmartComponent& parent, const std::string& name, int x) {
            auto child = std::make_unique<SmartComponent>(name);
            child->setBounds(x, 0, 40, 40);
            SmartComponent* made = child.get();
            parent.AddSmartChild(std::move(child));
            parent.addAndMakeVisible(*made);
        };
        add(*strip, "Strip_ScrollLeft", 0);
        add(*strip, "Strip_ScrollRight", 360);
        // The slots sit at x = 40, 100, 160, 220 and 280, between the two arrows.
        for (int k = 1; k <= 5; ++k)
            add(*strip, "Strip_Slot" + std::to_string(k), 40 + 60 * (k - 1));
        // All buttons start at x = 0, so one later found on a slot must have been put there by the
        // browser.
        for (int k = 1; k <= buttons; ++k)
            add(*strip, "Strip_Preset" + std::to_string(k), 0);
        root.AddSmartChild(std::move(strip));
        root.addAndMakeVisible(*browser);
        // The popup joins the tree hidden: addChildComponent, unlike addAndMakeVisible, leaves the
        // visibility alone.
        auto popup = std::make_unique<MessagePopup>("MessagePopup");
        MessagePopup* shown = popup.get();
        root.AddSmartChild(std::move(popup));
        root.addChildComponent(*shown);
        // This runs once the arrows, slots, buttons and popup are all in the tree.
        // InitAfterAllGUILoaded is left to the tests, because one of them expects it to throw.
        browser->UpdateAfterChildrenLoading();
        manager->AddHandler(browser);
        SignalSlotEntry entry;
        EXPECT_TRUE(browser->GetSignal("PresetLoaded", entry));
        // The holder is a boost::any, so the cast must name the exact signal type; a different
        // signature would throw bad_any_cast. Counting starts here, after the set-up.
        boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this] { ++loaded; });
    }
    ~Strip() { LocalPresetManager::SetDefaultPresetRoot({}); }
    // The name must exist, since the result is dereferenced without a check.
    SmartComponent& Child(const std::string& name) { return *browser->GetChild(name, false); }
    // Calls the browser's click callback directly with a made-up single click. No hit test takes
    // place, so even a disabled arrow can be pressed, which the scroll test relies on at the right
    // end.
    void Press(SmartComponent& c) { browser->onSmartComponentClicked(&c, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false)); }
    // Returns preset indices counted from 0, while the button names count from 1: a visible
    // Strip_Preset8 gives 7.
    std::vector<int> Visible()
    {
        std::vector<int> shown;
        for (int k = 1; k <= static_cast<int>(browser->GetButtonCount()); ++k)
            if (Child("Strip_Preset" + std::to_string(k)).isVisible())
                shown.push_back(k - 1);
        return shown;
    }
};

TEST(MsegPresetBrowser, TheWindowScrollsByTheStepAndStopsAtBothEnds)
{
    // Twelve presets over five slots with a step of five: the window can start anywhere from 0 to
    // 12 - 5 = 7.
    Strip s;
    s.browser->InitAfterAllGUILoaded();
    EXPECT_EQ(s.Visible(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The second button has left x = 0 and taken over the whole rectangle of the second slot.
    EXPECT_EQ(s.Child("Strip_Preset2").getBounds(), s.Child("Strip_Slot2").getBounds());
    EXPECT_FALSE(s.Child("Strip_ScrollLeft").isEnabled());
    s.Press(s.Child("Strip_ScrollRight"));
    EXPECT_EQ(s.browser->GetFirstVisible(), 5u);
    // A full step would lead to 10, but the last window starts at 7, so this press moves by two
    // and keeps all five slots filled.
    s.Press(s.Child("Strip_ScrollRight"));
    EXPECT_EQ(s.browser->GetFirstVisible(), 7u);
    EXPECT_EQ(s.Visible(), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_FALSE(s.Child("Strip_ScrollRight").isEnabled());
    // The arrow is already disabled; a press that still arrives must leave the window where it is.
    s.Press(s.Child("Strip_ScrollRight"));
    EXPECT_EQ(s.browser->GetFirstVisible(), 7u);
    s.Press(s.Child("Strip_ScrollLeft"));
    EXPECT_EQ(s.browser->GetFirstVisible(), 2u);
    // From 2 a full step would go below zero. The position is unsigned, so it has to stop at 0 and
    // not wrap round to a huge index.
    s.Press(s.Child("Strip_ScrollLeft"));
    EXPECT_EQ(s.browser->GetFirstVisible(), 0u);
    EXPECT_TRUE(s.Child("Strip_ScrollRight").isEnabled());
}

TEST(MsegPresetBrowser, AShapeLoadIsOneUndoStepThatReportsItselfAgainOnUndo)
{
    Strip s;
    s.browser->InitAfterAllGUILoaded();
    EXPECT_EQ(s.browser->GetTargetId(), 1) << "selector item 2 is function 2: target 1";
    // The fourth button stands for Shape03, whose single value is 0.05 * 3 = 0.15. With target 1
    // selected it lands in parameter 12.
    s.Press(s.Child("Strip_Preset4"));
    EXPECT_NEAR(s.model[12].value, 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(s.model[11].value, 0.5f) << "only the selected function's shape";
    EXPECT_EQ(s.loaded, 1);
    // The load wrote a parameter and yet left one entry. Entries are numbered from 1, so the text
    // of entry 1 is read only after the size is known.
    ASSERT_EQ(s.undo.GetSize(), 1);
    EXPECT_EQ(s.undo.GetTransactionText(1), "MSEG Envelope : Preset Load");
    s.undo.Undo();
    EXPECT_FLOAT_EQ(s.model[12].value, 0.5f);
    EXPECT_EQ(s.loaded, 2) << "the undo reports the change of shape too";
    s.undo.Redo();
    EXPECT_NEAR(s.model[12].value, 0.15f, 1e-6f);
    EXPECT_EQ(s.loaded, 3);

    // Moves the clock far ahead, so the next edit is clearly apart in time from the load and its
    // undo and redo.
    s.now += 1'000'000'000;
    // With a group already open, the load must add its changes to that group, so the newest entry
    // carries the outer name and not the preset load's.
    s.undo.BeginTransaction("Outer edit", true);
    s.Press(s.Child("Strip_Preset5"));
    s.undo.EndTransaction(false);
    EXPECT_EQ(s.undo.GetTransactionText(s.undo.GetSize()), "Outer edit") << "inside another group: no group of its own";
}

TEST(MsegPresetBrowser, AButtonCountThatDiffersFromThePresetsRefusesToBuild)
{
    // Twelve presets with eleven buttons. The constructor still succeeds, as the counts are
    // compared in InitAfterAllGUILoaded.
    Strip s(12, 11);
    try {
        // The exception is caught by hand because its text is checked as well. Reaching the next
        // line means nothing was thrown, and ADD_FAILURE records that.
        s.browser->InitAfterAllGUILoaded();
        ADD_FAILURE() << "built";
    } catch (const std::exception& error) {
        EXPECT_EQ(MessageOf(error), "Mseg Preset Browser : Number of buttons and presets don't match.");
    }
}

TEST(LocalPresetComboboxBrowser, TheControlledMenuTargetsTheIndexLessTheOffset)
{
    Model model;
    BuilderContext context;
    // Six items put index i at i / 5, so index 3 is 0.6. The second parameter has an item count of
    // 0, which makes it continuous.
    model.Add(1, {"Section", 6});
    model.Add(2, {"Free", 0});
    model.Bind(context);
    Xml doc(R"(<localpresetcombobrowser_controlled param="Section" target-id-offset="2"/>)");
    auto menu = LocalPresetComboboxBrowserControlled::Create(doc.Root(), "Menu", context);
    // Indices 0 and 1 lie below the offset of 2 and stay at target 0 instead of turning into a
    // huge unsigned number. From there on the offset is subtracted: 3 gives 1 and 5 gives 3.
    for (const auto& [index, target] : std::vector<std::pair<int, std::size_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 3}}) {
        model[1].value = static_cast<float>(index) / 5.0f;
        // The value was written straight into the model, past any controller, so the menu has to
        // be told of the change.
        model.Notify(1);
        EXPECT_EQ(menu->GetTargetId(), target) << "index " << index;
    }
    Xml free(R"(<localpresetcombobrowser_controlled param="Free"/>)");
    try {
        LocalPresetComboboxBrowserControlled::Create(free.Root(), "Menu2", context);
        ADD_FAILURE() << "built on a continuous parameter";
    } catch (const std::exception& error) {
        EXPECT_EQ(MessageOf(error), "Local Preset Combo Browser Controlled: parameter must be discrete.");
    }
    menu->setSize(100, 20);
    try {
        // This menu was never added to a manager as a handler, and finishing its set-up must
        // report that.
        menu->InitAfterAllGUILoaded();
        ADD_FAILURE() << "no manager: built";
    } catch (const std::exception& error) {
        EXPECT_EQ(MessageOf(error), "Local Preset Combo Browser : no manager linked.");
    }
}

// The menu of a manager with factory presets A and B and a user preset Mine: the factory list, a
// separator, the user list, Save (greyed: no user preset is current) and Save As; each preset
// entry draws its name, and only the user's has the delete mark in its right part.
TEST(LocalPresetComboboxBrowser, TheMenuListsFactoryThenUserPresetsAndMarksOnlyUserOnesForDelete)
{
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
    ZephTest::ScratchFolder folder;
    Model model;
    BuilderContext context;
    model.Add(11, {"Level", 0, 0.5f, 0.5f});
    model.Bind(context);
    LocalPresetManager::SetDefaultPresetRoot(folder.Path().string());
    // B is written before A on purpose: the expected list has A first, so the order cannot come
    // from the order of creation.
    for (const char* name : {"B", "A"}) {
        fs::create_directories(folder.Path() / "S" / "Factory");
        std::ofstream(folder.Path() / "S" / "Factory" / (std::string(name) + ".xml"))
            << R"(<rootnode><protection flag="Factory"/><size nb-params="0"/></rootnode>)";
    }
    Xml doc(R"(<localpresetmanager extension="xml" path="S"><controlled-block><controlled param="Level"/>
        </controlled-block></localpresetmanager>)");
    auto manager = LocalPresetManager::Create(doc.Root(), "S", context, nullptr);
    // Must succeed before going on, because the user part of the list, the third drawn entry and
    // the positions checked below all depend on Mine.
    ASSERT_TRUE(manager->SavePreset("Mine", 0, true));
    Xml menuNode(R"(<localpresetcombobrowser show-save="1" browser-header="SHAPES"/>)");
    auto menu = LocalPresetComboboxBrowser::Create(menuNode.Root(), "Menu", context);
    manager->AddHandler(menu.get());
    menu->setSize(160, 22);

    std::vector<std::string> entries;
    std::vector<bool> enabled;
    std::vector<juce::Image> looks;
    std::vector<int> widths;
    // The runner gets the finished popup in place of a menu on screen, so the test needs no user.
    // It writes to local variables by reference and must be removed before they go out of scope.
    LocalPresetComboboxBrowser::SetMenuRunner([&](juce::PopupMenu& popup, LocalPresetComboboxBrowser&) {
        for (juce::PopupMenu::MenuItemIterator it(popup); it.next();) {
            const auto& item = it.getItem();
            // Separators become "--" and headers get brackets, so the structure of the menu can be
            // compared as one list of strings.
            entries.push_back(item.isSeparator ? "--" : item.isSectionHeader ? "[" + item.text.toStdString() + "]"
                                                                             : item.text.toStdString());
            enabled.push_back(item.isEnabled);
            // Here the preset entries are the ones with a component of their own: A, B and Mine,
            // in that order. Each is drawn at no less than 120 x 18 pixels, inside the runner
            // while the popup exists.
            if (auto* entry = item.customComponent.get()) {
                int w = 0;
                int h = 0;
                entry->getIdealSize(w, h);
                widths.push_back(w);
                entry->setSize(std::max(w, 120), std::max(h, 18));
                looks.push_back(ZephGuiTest::Snapshot(*entry));
            }
        }
        return LocalPresetComboboxBrowser::MenuChoice{};
    });
    menu->OpenMenu();
    LocalPresetComboboxBrowser::SetMenuRunner({});
    EXPECT_EQ(entries, (std::vector<std::string>{"[SHAPES]", "A", "B", "--", "Mine", "--", "Save", "Save As"}));
    // The flags were collected in step with the texts, so position 6 is Save and position 7 Save
    // As.
    EXPECT_FALSE(enabled[6]) << "Save needs a current user preset";
    EXPECT_TRUE(enabled[7]);
    ASSERT_EQ(looks.size(), 3u);
    // The delete mark's centre: the middle of the right zone (12 % of the width and 3 pixels).
    const auto markAt = [](const juce::Image& image) {
        // For an image of 120 x 18: n = 118 and d = 14 + 3 = 17, so the centre is at x = 118 - 17
        // + 1 + 8 = 110 and y = 1 + 8 = 9.
        const int n = image.getWidth() - 2;
        const int d = static_cast<int>(image.getWidth() * 0.12) + 3;
        return juce::Point<int>(n - d + 1 + d / 2, 1 + (image.getHeight() - 2) / 2);
    };
    const juce::Colour text = juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::PopupMenu::textColourId);
    const juce::Point<int> user = markAt(looks[2]);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(looks[2], {{"delete mark", user.x, user.y, text, 60}}, "user-entry"));
    // The mark is the icon font's cross at three quarters of the entry's height: its ink spans far
    // more of the height than a cross of thin lines at 0.3 of it would.
    int top = looks[2].getHeight(), bottom = -1;
    // Scans 17 columns around the centre for the highest and lowest solid pixel. With no ink at
    // all, top and bottom keep their start values and the height comes out negative, so the check
    // fails as it should.
    for (int y = 0; y < looks[2].getHeight(); ++y)
        for (int x = user.x - 8; x <= user.x + 8; ++x)
            if (looks[2].getPixelAt(x, y).getAlpha() > 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GE(bottom - top + 1, 7) << "the glyph's height at 0.75 x 18 pixels";
    const juce::Point<int> factory = markAt(looks[0]);
    EXPECT_LT(looks[0].getPixelAt(factory.x, factory.y).getAlpha(), 30) << "no delete mark on a factory entry";
    // Counts solid pixels in the left third. It shows that the factory entry was really drawn, so
    // the missing mark is not just the result of an empty image.
    int inked = 0;
    for (int x = 2; x < looks[0].getWidth() / 3; ++x)
        for (int y = 0; y < looks[0].getHeight(); ++y)
            inked += looks[0].getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT(inked, 5) << "the name is drawn";
    // At a UI scale of 1.5 every entry's right margin grows from 50 to 75 pixels.
    RootViewState state;
    state.mScale = 1.5f;
    menu->SetRootViewState(&state);
    // The widths at scale 1 are copied first, because the second run fills the same vector again.
    const std::vector<int> atOne = widths;
    widths.clear();
    LocalPresetComboboxBrowser::SetMenuRunner([&](juce::PopupMenu& popup, LocalPresetComboboxBrowser&) {
        for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
            if (auto* entry = it.getItem().customComponent.get()) {
                int w = 0;
                int h = 0;
                entry->getIdealSize(w, h);
                widths.push_back(w);
            }
        return LocalPresetComboboxBrowser::MenuChoice{};
    });
    menu->OpenMenu();
    LocalPresetComboboxBrowser::SetMenuRunner({});
    // The state is a local declared after the menu and so dies before it; the menu must let go of
    // the pointer first.
    menu->SetRootViewState(nullptr);
    ASSERT_EQ(widths.size(), atOne.size());
    // The margin grows by 50 * 0.5 = 25 pixels while the text part of the width stays the same, so
    // the difference is equal for short and long names.
    for (std::size_t i = 0; i < widths.size(); ++i)
        EXPECT_EQ(widths[i] - atOne[i], 25) << "entry " << i;
    LocalPresetManager::SetDefaultPresetRoot({});
}

} // namespace
