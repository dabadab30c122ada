// The sound design manager's window as a sound designer meets it: opened from the preset toolbar's
// main menu of the product's editor (controller initialised on the built bundle, over a copy of
// the factory bank plus a pack written here with known faults), driven with the X server's test
// pointer and keyboard (XTEST) and read back from the screen: the pack is chosen in the toolbar's
// chooser, "Validate / Refresh" fills the validation page with one group per finding's code, a
// double click opens a line's preset, "Fix" corrects it; a validation held at a chosen word shows
// its progress and "CANCEL" in the bottom bar and stops on a click of it. The page's layout rules
// and its CSV export are checked on the components themselves.

#include "zeph/editor/SoundDesignWindowFixture.h"
#include "jucekestovalib/src/SoundDesignManager/SpellChecker.h"
#include "jucekestovalib/src/SoundDesignManager/TypeaheadEditor.h"
#include "jucekestovalib/src/SoundDesignManager/ValidatorTab.h"

#include <gtest/gtest.h>

namespace sound_design_window_test {

TEST_F(SoundDesignWindow, OpenedFromTheEditorItValidatesAChosenPackListsItsFindingsOpensAndFixesThem)
{
    ContentWindow* content = nullptr;
    OnMessageThread([&] {
        toolbar->RunMainMenuItem(BrowserToolbarPreset::kOpenSoundDesignWindow, toolbar->GatherMainMenuInputs());
        ASSERT_NE(toolbar->GetSoundDesignWindow(), nullptr);
        content = &Content();
        window = reinterpret_cast<unsigned long>(toolbar->GetSoundDesignWindow()->getPeer()->getNativeHandle());
        // It opens on the validation page, in mode 0, with the bottom bar's invitation.
        EXPECT_EQ(content->GetTabs().getCurrentTabName(), "Validation");
        EXPECT_EQ(content->GetManager().GetMode(), 0);
        EXPECT_EQ(content->GetBottomBar().GetLabel().getText(), "Please select a Pack and press Validate");
        EXPECT_EQ(content->GetToolbar().GetPackChooser().getText(), "");
        EXPECT_EQ(content->GetToolbar().GetPackChooser().getTextWhenNothingSelected(), "Select Bank");
    });
    ASSERT_NE(content, nullptr);
    juce::Rectangle<int> button;
    OnMessageThread([&] { button = content->GetToolbar().GetValidateButton().getBounds(); });
    WaitShown(button.getCentreX(), button.getY() + 3);

    ChoosePack(*content, kPack);
    OnMessageThread([&] { EXPECT_EQ(content->GetManager().GetSelectedPresets().size(), 3u); });

    Click(content->GetToolbar().GetValidateButton());
    TabPresetValidator* page = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        page = dynamic_cast<TabPresetValidator*>(content->GetTabs().getTabContentComponent(0));
        return content->GetManager().GetTaskState() == TaskIdle && page != nullptr &&
               page->GetErrorGroups().size() + page->GetWarningGroups().size() > 0;
    })) << "the validation ended and filled the page";

    // One group per code, titled with the code's text and its count; the underscore's group holds
    // the one preset with "Fix" and no "Fix All".
    GroupPresetToValidate* underscore = nullptr;
    OnMessageThread([&] {
        for (const auto* groups : {&page->GetErrorGroups(), &page->GetWarningGroups()})
            for (const auto& group : *groups) {
                const std::int32_t code = group->GetIssues().front().mCode;
                EXPECT_EQ(group->GetTitle().getText().toStdString(),
                          GetValidationMessage(code) + " (" + std::to_string(group->GetIssues().size()) + ") ");
                if (code == kCodeNameUnderscore)
                    underscore = group.get();
            }
        ASSERT_NE(underscore, nullptr);
        EXPECT_EQ(underscore->GetIssues().size(), 1u);
        EXPECT_EQ(underscore->GetFixAllButton(), nullptr);
        EXPECT_EQ(underscore->GetIssues().front().mPreset.mId.mName, "Calm_Pad");
    });
    ASSERT_NE(underscore, nullptr);

    // The screen: the page colour behind the groups, the window's dark frame, the green button.
    juce::Rectangle<int> pageArea, exportArea;
    OnMessageThread([&] {
        auto* top = content->getTopLevelComponent();
        pageArea = top->getLocalArea(page, page->getLocalBounds());
        exportArea = top->getLocalArea(&page->GetExportButton(), page->GetExportButton().getLocalBounds());
    });
    const std::initializer_list<ZephGuiTest::PixelProbe> pageProbes = {
        {"page behind the frames", pageArea.getX() + 5, pageArea.getY() + 5, kPage, 6},
        {"validate button", button.getCentreX(), button.getY() + 3, kGreenButton, 40}};
    juce::Image shot = ScreenShowing(pageProbes);
    ASSERT_TRUE(shot.isValid());
    Keep(shot, "sound-design-validation");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, pageProbes, "sound-design-validation"));

    // "Export" writes the findings: the title, an empty line, the header, the errors, an empty
    // line, the warnings, an empty line; a row's texts without their commas, the styles after.
    const fs::path csv = root.Path() / "findings.csv";
    std::string underscoreMessage;
    OnMessageThread([&] {
        page->mChooseExportFile = [csv] { return juce::File(csv.string()); };
        underscoreMessage = underscore->GetIssues().front().mMessage;
    });
    Click(page->GetExportButton());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(csv); })) << "the export wrote its file";
    {
        std::istringstream text(ZephTest::ReadFile(csv));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ(lines[0].rfind(std::string("Validation of bank ") + kPack + " on ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2], "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles");
        std::string message = underscoreMessage;
        message.erase(std::remove(message.begin(), message.end(), ','), message.end());
        const std::string row = std::string("Calm_Pad,Kestova,") + kPack + ",51,Pad,A calm pad for slow chords.," +
                                GetValidationMessage(kCodeNameUnderscore) + "," + message + ", Dark";
        EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << "no row " << row;
        std::size_t errors = 0, warnings = 0;
        OnMessageThread([&] {
            for (const auto& group : page->GetErrorGroups())
                errors += group->GetIssues().size();
            for (const auto& group : page->GetWarningGroups())
                warnings += group->GetIssues().size();
        });
        ASSERT_EQ(lines.size(), 3 + errors + 1 + warnings + 1);
        EXPECT_EQ(lines[3 + errors], "");
        EXPECT_EQ(lines.back(), "");
    }

    // A double click on the underscore's line opens that preset in the plug-in.
    juce::Component* line = nullptr;
    OnMessageThread([&] { line = underscore->GetList().getComponentForRowNumber(0); });
    ASSERT_NE(line, nullptr);
    juce::Component* label = nullptr;
    juce::Component* fix = nullptr;
    OnMessageThread([&] {
        auto* row = dynamic_cast<LinePresetToValidate*>(line);
        ASSERT_NE(row, nullptr);
        label = &row->GetLabel();
        fix = row->GetFixButton();
    });
    ASSERT_NE(fix, nullptr);
    juce::Point<int> at;
    OnMessageThread([&] { at = label->getTopLevelComponent()->getLocalPoint(label, juce::Point<int>(20, 10)); });
    ASSERT_TRUE(XWindow::Move(window, at.x, at.y, Pause));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, [] {}));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, [] {}));
    }
    EXPECT_TRUE(WaitFor([&] { return controller->Presets().GetCurrentPresetId().mName == "Calm_Pad"; }))
        << "the double click loaded the preset";
    // Its row is selected: white, its text black.
    OnMessageThread([&] { EXPECT_TRUE(underscore->GetList().isRowSelected(0)); });

    // "Fix" renames the preset without its underscore; the rebuilt page no longer lists it.
    Click(*fix);
    EXPECT_TRUE(WaitFor([&] {
        for (const auto* groups : {&page->GetErrorGroups(), &page->GetWarningGroups()})
            for (const auto& group : *groups)
                if (group->GetIssues().front().mCode == kCodeNameUnderscore)
                    return false;
        return true;
    })) << "the fixed finding left the page";
    PresetDataId fixed = MakePreset("Calm Pad", "").mId;
    EXPECT_TRUE(fs::exists(PathOf(fixed))) << PathOf(fixed);
    EXPECT_FALSE(fs::exists(PathOf(MakePreset("Calm_Pad", "").mId)));
    EXPECT_TRUE(WaitFor([&] { return content->GetBottomBar().GetLabel().getText() == "Fixed Calm Pad"; }))
        << "the bottom bar tells of the fix";
    shot = Screen();
    Keep(shot, "sound-design-fixed");
}

TEST_F(SoundDesignWindow, AHeldValidationShowsItsProgressAndCancelStopsIt)
{
    // A window of the test's own, with a spell checker that holds the second preset's comment.
    ContentWindow* content = nullptr;
    GatedChecker* gate = nullptr;
    OnMessageThread([&] {
        SoundDesignSettings settings;
        settings.mUserFolder = root.Path() / "User";
        auto checker = std::make_unique<GatedChecker>("quiet");
        gate = checker.get();
        settings.mSpellChecker = std::move(checker);
        content = new ContentWindow(controller->Presets(), 1920, 1200, std::move(settings));
        ownWindow = std::make_unique<SoundDesignerWindow>("Sound Design Manager", juce::Colour(0xFFF0F0F0u),
                                                          juce::DocumentWindow::allButtons, content);
        ownWindow->setUsingNativeTitleBar(true);
        ownWindow->setBounds(BrowserToolbarPreset::SoundDesignWindowBounds(1920, 1200));
        ownWindow->setVisible(true);
        window = reinterpret_cast<unsigned long>(ownWindow->getPeer()->getNativeHandle());
        ASSERT_TRUE(content->GetManager().LoadPack(kPack));
    });
    ASSERT_NE(content, nullptr);
    juce::Rectangle<int> button;
    OnMessageThread([&] { button = content->GetToolbar().GetValidateButton().getBounds(); });
    WaitShown(button.getCentreX(), button.getY() + 3);
    ASSERT_TRUE(WaitFor([&] { return content->GetManager().GetTaskState() == TaskIdle; }));

    Click(content->GetToolbar().GetValidateButton());
    ASSERT_TRUE(WaitFor([&] { return gate->Reached(); })) << "the validation reached the held word";
    // The bar: progress from the left in the progress colour, black beyond, "CANCEL" on the right.
    juce::Rectangle<int> bar;
    double progress = 0.0;
    OnMessageThread([&] {
        bar = content->GetBottomBar().getBoundsInParent();
        progress = content->GetManager().GetProgress();
        EXPECT_TRUE(content->GetBottomBar().GetCancelButton().isVisible());
        EXPECT_EQ(content->GetBottomBar().GetLabel().getWidth(), static_cast<int>(0.75 * bar.getWidth()));
    });
    ASSERT_GT(progress, 0.0);
    ASSERT_LT(progress, 0.9);
    const int filled = static_cast<int>(std::round(progress * 0.75 * bar.getWidth()));
    const std::initializer_list<ZephGuiTest::PixelProbe> barProbes = {
        {"progress", 2, bar.getY() + 2, kProgress, 8},
        {"beyond the progress", filled + 20, bar.getY() + 2, juce::Colours::black, 8}};
    juce::Image shot = ScreenShowing(barProbes);
    ASSERT_TRUE(shot.isValid());
    Keep(shot, "sound-design-running");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, barProbes, "sound-design-running"));

    juce::Component* cancel = nullptr;
    OnMessageThread([&] { cancel = &content->GetBottomBar().GetCancelButton(); });
    Click(*cancel, 10, 10);
    ASSERT_TRUE(WaitFor([&] { return content->GetManager().GetTaskState() == TaskCancelRequested; }))
        << "the click asked for the cancel";
    gate->Open();
    ASSERT_TRUE(WaitFor([&] {
        return content->GetManager().GetTaskState() == TaskIdle &&
               !content->GetBottomBar().GetCancelButton().isVisible();
    })) << "the task stopped and the bar took its whole width";
    OnMessageThread([&] {
        EXPECT_EQ(content->GetManager().GetStatus().mMessage, "Validation cancelled");
        EXPECT_EQ(content->GetBottomBar().GetLabel().getText(), "Validation cancelled");
        EXPECT_EQ(content->GetBottomBar().GetLabel().getWidth(), bar.getWidth());
    });
}

// The parameter field's matching: a case-insensitive substring, candidates' order and spelling.
TEST(SoundDesignTypeahead, MatchesAreCaseInsensitiveSubstringsInTheCandidatesOrder)
{
    const std::vector<std::string> candidates = {"Filter_Cutoff", "CUTOFF 2", "Osc Level", "cUt", "Filter_Reso"};
    struct Case
    {
        const char* text;
        std::vector<std::string> matches;
    };
    const Case cases[] = {
        {"cut", {"Filter_Cutoff", "CUTOFF 2", "cUt"}},
        {"CuT", {"Filter_Cutoff", "CUTOFF 2", "cUt"}},
        {"", candidates},
        {"filter_", {"Filter_Cutoff", "Filter_Reso"}},
        {"off 2", {"CUTOFF 2"}},
        {"xyz", {}},
        {"Osc Level and more", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchCandidates(c.text, candidates), c.matches) << "'" << c.text << "'";
}

// Before the instrument check the field offers only the hint; after it the plug-in's parameter
// names, narrowed as the user types; the down arrow enters the popup and return takes its row.
TEST_F(SoundDesignWindow, TheParameterFieldOffersNamesAfterTheCheckAndTakesAKeyboardChoice)
{
    juce::Component* holder = nullptr;
    TypeaheadEditor* editor = nullptr;
    std::unique_ptr<ControllerSoundDesigner> manager;
    std::unique_ptr<juce::Component> top;
    // A component does not own its children: the field is the test's own, deleted before its parent.
    std::unique_ptr<TypeaheadEditor> field;
    OnMessageThread([&] {
        SoundDesignSettings settings;
        settings.mSpellChecker = std::make_unique<GatedChecker>("");
        manager = std::make_unique<ControllerSoundDesigner>(&controller->Presets(), kInstrumentZeph,
                                                            std::move(settings));
        top = std::make_unique<juce::Component>();
        holder = top.get();
        field = std::make_unique<TypeaheadEditor>(*manager);
        editor = field.get();
        // Every slot in use, as the Utilities page asks.
        field->SetParameterSlot(0);
        top->addAndMakeVisible(*field);
        field->setBounds(10, 10, 200, 24);
        top->setBounds(100, 100, 600, 200);
        top->setOpaque(true);
        top->addToDesktop(0);
        top->setVisible(true);
        window = reinterpret_cast<unsigned long>(top->getPeer()->getNativeHandle());
        // No check yet: each click offers the hint, which is also the status.
        editor->RefreshCandidates();
        EXPECT_EQ(editor->GetCandidates(), std::vector<std::string>{TypeaheadEditor::kHint});
        EXPECT_EQ(manager->GetStatus().mMessage, TypeaheadEditor::kHint);
        EXPECT_EQ(manager->GetStatus().mLevel, kStatusError);
        ASSERT_TRUE(manager->LoadPack(kPack));
        manager->CheckInstruments();
        EXPECT_TRUE(manager->AllSameInstrument());
    });
    ASSERT_NE(editor, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Click(editor->GetField());
    const bool offered =
        WaitFor([&] { return editor->GetField().hasKeyboardFocus(false) && editor->GetPopup() != nullptr; });
    OnMessageThread([&] {
        ASSERT_TRUE(offered) << "the click focused the field and offered every name: focus "
                             << editor->GetField().hasKeyboardFocus(false) << ", " << editor->GetCandidates().size()
                             << " candidates, status " << manager->GetStatus().mMessage;
    });
    std::vector<std::string> candidates;
    OnMessageThread([&] { candidates = editor->GetCandidates(); });
    ASSERT_GT(candidates.size(), 15u);
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), TypeaheadEditor::kHint), 0);
    const std::vector<std::string> expected = MatchCandidates("filter", candidates);
    ASSERT_FALSE(expected.empty());
    std::string error;
    ASSERT_TRUE(XWindow::Type("filter", Pause, error)) << error;
    ASSERT_TRUE(WaitFor([&] { return editor->GetField().getText() == "filter"; }));
    OnMessageThread([&] {
        ASSERT_NE(editor->GetPopup(), nullptr);
        EXPECT_EQ(editor->GetPopup()->GetMatches(), expected);
        EXPECT_EQ(editor->GetPopup()->getHeight(),
                  std::min<int>(15, static_cast<int>(expected.size())) * editor->GetPopup()->GetList().getRowHeight());
    });
    Tap("Down");
    ASSERT_TRUE(WaitFor([&] {
        return editor->GetPopup() != nullptr && editor->GetPopup()->GetList().getSelectedRow() == 0;
    })) << "the down arrow selected the popup's first row";
    Tap("Return");
    ASSERT_TRUE(WaitFor([&] { return editor->GetPopup() == nullptr; })) << "the choice closed the popup";
    OnMessageThread([&] {
        EXPECT_EQ(editor->GetField().getText().toStdString(), expected.front());
        field.reset();
        top.reset();
        manager.reset();
    });
    (void)holder;
}

} // namespace sound_design_window_test
