// The stand-in sampling instrument's sample browser page (its GUI XML from the test data) built
// by the real builder over banks written at test time, shown in a window of the test display and
// driven as a user drives it: the X server's test pointer (XTEST) clicks rows, the tab and a
// row's remove glyph, the test keyboard steps with the arrow keys, and the window's pixels are
// read back from the screen: the waveform of the chosen sample, the selected bank's frame and the
// selected sample's separators.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"
#include "SampleTestManager.h"

#include "jucekestovalib/src/SampleBrowser/SampleBrowser.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sample_browser_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;
namespace fs = std::filesystem;

constexpr std::uint32_t kPath = 0x80000002u;
// The page's places: the waveform panel, the bank and sample lists (scrolled to the top), the
// sample rows 28 high, the bank rows 37 high at a pitch of 44.
constexpr int kWaveMid = 44 + 80, kListsY = 260, kBanksX = 30, kSamplesX = 270, kRowH = 28, kBankPitch = 44;
const juce::Colour kWave(0xFF3FD0C8u), kPanel(0xFF1E2026u), kAmber(0xFFFFB02Eu), kEdge(0xFF33363Du);

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }
void PumpShort() { Pump(20); }

class SampleBrowserPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows' glyphs come from the product's icon font.
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        ParameterTable::Parameter path{"SamplePath", {}, 0.0f, 0.0f};
        path.mVariableData = true;
        parameters.Add(kPath, path);
        // Basics: loud (0.8) and quiet (0.2); Drums: mid; User: My Samples, Loops with loop.
        Write("Factory/Basics/loud.wav", 0.8);
        Write("Factory/Basics/quiet.wav", 0.2);
        Write("Factory/Drums/mid.wav", 0.6);
        Write("User/My Samples/mine.wav", 0.5);
        Write("User/Loops/loop.wav", 0.8);
        builder.GetContext().mSamplesManager = &manager;
        const fs::path page = fs::path(ZEPH_SAMPLES_TEST_DATA) / "sample_browser_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        browser = dynamic_cast<SampleBrowser*>(builder.FindComponent("Browser"));
        ASSERT_NE(browser, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
        // On a busy display the window shows some time after it was asked to: the pointer waits
        // until the screen shows the page (the close button's face), or a click would go elsewhere.
        bool shown = false;
        for (int i = 0; i < 100 && !shown; ++i) {
            const juce::Image image = Screen();
            shown = image.isValid() && image.getWidth() > 600 && image.getHeight() > 270 &&
                    image.getPixelAt(596, 264).getARGB() == kEdge.getARGB();
        }
        ASSERT_TRUE(shown) << "the page never showed";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
        root.DeleteAllChildren();
    }
    std::string Root() const { return scratch / "Samples"; }
    void Write(const std::string& file, double amplitude)
    {
        const std::string path = Root() + "/" + file;
        fs::create_directories(fs::path(path).parent_path());
        // One second at 44.1 kHz, 20 samples a period: each pixel column holds whole periods, so
        // the envelope is one solid band of +-0.8 x amplitude x 80 pixels.
        ASSERT_TRUE(SampleTestFiles::Write(path, 1, 44100, 44100, SampleTestFiles::Sine(20.0, amplitude)));
    }
    std::string Path()
    {
        const auto& bytes = parameters.Find(kPath)->mData;
        return std::string(bytes.begin(), bytes.end());
    }
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    void Keep(const juce::Image& image, const std::string& name)
    {
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
    }
    void Click(int x, int y)
    {
        ASSERT_TRUE(XWindow::Move(window, x, y, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, x, y, true, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, x, y, false, PumpShort));
        Pump(100);
    }
    void Tap(const std::string& key)
    {
        std::string error;
        ASSERT_TRUE(XWindow::Key(key, XWindow::KeyAction::kTap, PumpShort, error)) << error;
        Pump(100);
    }
    // Settles the waveform's read and grow-in.
    void Settle() { Pump(700); }
    static int SampleRowY(int row) { return kListsY + kRowH * row + kRowH / 2; }
    static int BankRowY(int row) { return kListsY + kBankPitch * row + 18; }

    ZephTest::ScratchFolder scratch;
    GuiFiles files;
    ParameterTable parameters;
    SampleTestManager::PathManager manager{parameters, Root(), {kPath}};
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    SampleBrowser* browser = nullptr;
    unsigned long window = 0;
};

TEST_F(SampleBrowserPage, AClickedRowShowsItsWaveformAndTheArrowKeysStepAcrossBanks)
{
    // The default bank, its no-sample row first: row 1 is loud.
    Click(kSamplesX + 100, SampleRowY(1));
    Settle();
    EXPECT_EQ(Path(), Root() + "/Factory/Basics/loud.wav");
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    // loud spans +-51 pixels around the panel's middle, mid +-38, quiet +-13.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"loud waveform above the middle", 300, kWaveMid - 30, kWave, 48},
                                          {"selected bank's frame", kBanksX + 100, kListsY + 1, kAmber, 40},
                                          {"line above the chosen row", kSamplesX + 150, kListsY + kRowH, kAmber, 40},
                                          {"line below the chosen row", kSamplesX + 150, kListsY + 2 * kRowH, kAmber, 40}},
                                         "sample-browser-clicked"));
    Keep(image, "sample-browser-clicked");

    struct Step
    {
        const char* name;
        const char* key;
        const char* path;
        int bankRow;    // the framed bank
        bool loud;      // the waveform reaches 30 pixels from the middle
    };
    const Step steps[] = {
        {"down: the next sample", "Down", "Factory/Basics/quiet.wav", 0, false},
        {"down after the bank's last: the next bank's first", "Down", "Factory/Drums/mid.wav", 1, true},
        {"down after the last bank: wraps to the first bank's first row", "Down", "", 0, false},
        {"up before the first bank: the last bank's last sample", "Up", "Factory/Drums/mid.wav", 1, true},
        {"up before the bank's first: the previous bank's last", "Up", "Factory/Basics/quiet.wav", 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Tap(s.key);
        Settle();
        EXPECT_EQ(Path(), *s.path != 0 ? Root() + "/" + s.path : std::string());
        image = Screen();
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                             {{"waveform 30 above the middle", 300, kWaveMid - 30, s.loud ? kWave : kPanel, 48},
                                              {"framed bank", kBanksX + 100, kListsY + kBankPitch * s.bankRow + 1, kAmber, 40},
                                              {"other bank unframed", kBanksX + 100,
                                               kListsY + kBankPitch * (1 - s.bankRow) + 1, kEdge, 40}},
                                             std::string("sample-browser-step-") + s.key));
    }
    Keep(image, "sample-browser-stepped");
}

TEST_F(SampleBrowserPage, TheUserTabAndARemovedSampleEmptyTheLoadedWaveform)
{
    // The tab shows the user banks, the default one first; Loops is the second row.
    Click(kBanksX + 110, 220 + 20);
    EXPECT_EQ(browser->GetCurrentBankList(), browser->GetUserBankList());
    EXPECT_TRUE(browser->GetUserBankList()->isShowing());
    EXPECT_FALSE(browser->GetFactoryBankList()->isShowing());
    Click(kBanksX + 100, BankRowY(1));
    EXPECT_EQ(browser->GetViewedBank(), "Loops");
    Click(kSamplesX + 100, SampleRowY(0));
    Settle();
    const std::string loop = Root() + "/User/Loops/loop.wav";
    EXPECT_EQ(Path(), loop);
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"loop's waveform", 300, kWaveMid - 30, kWave, 48},
                                                 {"Loops framed", kBanksX + 100, kListsY + kBankPitch + 1, kAmber, 40}},
                                         "sample-browser-user"));
    Keep(image, "sample-browser-user");

    // The pointer on the row shows its remove glyph at its right end; a click asks first.
    const int glyphX = kSamplesX + static_cast<int>(300 * 0.969) - kRowH / 2;
    ASSERT_TRUE(XWindow::Move(window, kSamplesX + 100, SampleRowY(0), PumpShort));
    Pump(100);
    Click(glyphX, SampleRowY(0));
    auto* popup = builder.FindComponent("MessagePopup");
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(fs::exists(loop)) << "nothing deleted before the confirmation";
    image = Screen();
    Keep(image, "sample-browser-confirm");
    // "Ok" is the popup's first button, where the popup's fit to its message put it.
    auto* ok = dynamic_cast<MessagePopup*>(popup)->GetButton(0);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetText(), "Ok");
    const juce::Point<int> okCentre = root.getLocalArea(ok, ok->getLocalBounds()).getCentre();
    Click(okCentre.x, okCentre.y);
    Settle();
    EXPECT_FALSE(fs::exists(loop));
    EXPECT_EQ(Path(), "") << "the loader heard of the deleted file and emptied its sample";
    // An empty sample is the default bank's no-sample row: the factory banks are shown again.
    EXPECT_EQ(browser->GetViewedBankRoot() + "/" + browser->GetViewedBank(), "Factory/Basics");
    EXPECT_TRUE(browser->GetFactoryBankList()->isShowing());
    EXPECT_FALSE(browser->GetUserBankList()->isShowing());
    EXPECT_EQ(browser->GetSampleList()->GetSelectedIndex(), 0);
    image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"no waveform", 300, kWaveMid - 30, kPanel, 24}}, "sample-browser-removed"));
    Keep(image, "sample-browser-removed");
}

} // namespace sample_browser_screen_test
