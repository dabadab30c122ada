// The editor root's signals and slots as GUI XML reaches them: a test screen built by the real
// builder into the root, a button per slot clicked with mouse events, and badges that the root's
// "CanOptimizeSize" and "BaseViewLoaded" show. Outside a host view the slots do nothing.

#include "jucekestovalib/src/DeclarativeUI/StandaloneUIBuilder.h"
#include "support/gui/GuiTestSupport.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_SCREENS_TEST_DATA
#error "ZEPH_SCREENS_TEST_DATA must name tests/data/screens"
#endif

namespace {

using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;
using Kestova::JuceKestovaLib::DeclarativeUI::ParameterTable;
using Kestova::JuceKestovaLib::DeclarativeUI::StandaloneUIBuilder;

// On the module's message thread where it runs, else here (the test program's main thread is
// JUCE's message thread then).
void OnMessageThread(const std::function<void()>& call)
{
    if (!JuceMessageThread::CallOnMessageThread(call))
        call();
}

struct RootScreen
{
    RootScreen()
    {
        root = std::make_unique<JucedViewComp>();
        root->setVisible(true);
        builder = std::make_unique<StandaloneUIBuilder>(parameters, root.get());
        built = builder->BuildUI(std::string(ZEPH_SCREENS_TEST_DATA) + "/root_slots_page.xml", "", false);
        if (built)
            builder->SetResolution("100%");
        root->SetUIBuilder(builder.get());
        root->SetOpenAudioSettings([this] { ++audioSettings; });
        root->SetAutomap([this] { ++automaps; });
        root->SetKeyHandler([this](const juce::KeyPress& key) {
            keys.push_back(key);
            return true;
        });
        root->SetScreenFit({[this](int, int space) { fits.push_back(space); }, [this](int, int) { return larger; }});
    }
    ~RootScreen()
    {
        builder.reset();
        root.reset();
    }

    // A click where the screen shows `name`: the component under the pointer gets it.
    void ClickOn(const std::string& name)
    {
        SmartComponent* target = builder->FindComponent(name);
        ASSERT_NE(target, nullptr) << name;
        const juce::Point<int> centre = root->getLocalPoint(target, target->getLocalBounds().getCentre());
        juce::Component* hit = root->getComponentAt(centre);
        ASSERT_EQ(hit, target) << name << " is not what the pointer is over";
        ZephGuiTest::MouseEventBuilder mouse(*hit);
        const juce::Point<float> at = hit->getLocalBounds().getCentre().toFloat();
        mouse.Click(at.x, at.y);
    }
    // A click where `name` lies, on whatever the pointer is over there; answers that one's name.
    std::string ClickWhereShown(const std::string& name)
    {
        SmartComponent* place = builder->FindComponent(name);
        if (place == nullptr)
            return {};
        const juce::Point<int> centre = root->getLocalPoint(place, place->getLocalBounds().getCentre());
        juce::Component* hit = root->getComponentAt(centre);
        if (hit == nullptr)
            return {};
        const std::string hitName = hit->getName().toStdString();
        ZephGuiTest::MouseEventBuilder mouse(*hit);
        const juce::Point<float> at = hit->getLocalPoint(root.get(), centre).toFloat();
        mouse.Click(at.x, at.y);
        return hitName;
    }
    bool Shows(const std::string& name) const
    {
        SmartComponent* component = builder->FindComponent(name);
        return component != nullptr && component->isVisible();
    }

    ParameterTable parameters;
    std::unique_ptr<JucedViewComp> root;
    std::unique_ptr<StandaloneUIBuilder> builder;
    bool built = false;
    int audioSettings = 0;
    int automaps = 0;
    std::vector<juce::KeyPress> keys;
    std::vector<int> fits;
    bool larger = false;
};

TEST(EditorRoot, EverySlotOfTheRootAnswersItsButtonInAHostViewAndTheSignalsShowTheirBadges)
{
    OnMessageThread([] {
        RootScreen screen;
        ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
        ASSERT_EQ(screen.root->getWidth(), 640);

        // No host view: only the stand-alone host's audio settings answer.
        for (const char* button : {"Audio Settings Button", "About Button", "Optimize Button", "Automap Button",
                                   "Search Button", "Zoom Out Button"})
            screen.ClickOn(button);
        EXPECT_EQ(screen.audioSettings, 1);
        EXPECT_FALSE(screen.Shows("AboutPanel"));
        EXPECT_EQ(screen.automaps, 0);
        EXPECT_TRUE(screen.keys.empty());
        EXPECT_TRUE(screen.fits.empty());
        EXPECT_EQ(screen.root->getWidth(), 640);
        EXPECT_FALSE(screen.Shows("Loaded Badge"));
        EXPECT_FALSE(screen.root->HasSizeTimer());

        const Steinberg::ViewRect rect(0, 0, 640, 240);
        auto* view = new JucedBaseView(nullptr, &rect, screen.root.get(), true, {});
        EXPECT_TRUE(screen.Shows("Loaded Badge")) << "\"BaseViewLoaded\"";
        EXPECT_TRUE(screen.root->HasSizeTimer());

        screen.ClickOn("About Button");
        EXPECT_TRUE(screen.Shows("AboutPanel")) << "\"OpenAbout\"";
        // Shown, the panel covers the page: a click beside it lands on its cover and closes it.
        EXPECT_EQ(screen.ClickWhereShown("Automap Button"), "AboutPanel_TransparentPanel");
        EXPECT_FALSE(screen.Shows("AboutPanel")) << "a click beside the about panel closes it";
        EXPECT_EQ(screen.automaps, 0);
        screen.ClickOn("Automap Button");
        EXPECT_EQ(screen.automaps, 1) << "\"Automap\"";
        screen.ClickOn("Search Button");
        ASSERT_EQ(screen.keys.size(), 1u) << "\"FocusSearchBar\"";
        EXPECT_EQ(screen.keys[0], juce::KeyPress('f', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 'f'));
        screen.ClickOn("Zoom Out Button");
        EXPECT_EQ(screen.root->getWidth(), 320) << "\"ZoomOut\"";
        screen.ClickOn("Zoom In Button");
        EXPECT_EQ(screen.root->getWidth(), 640) << "\"ZoomIn\"";

        // "OptimizeSize" fits the screen at once; "CanOptimizeSize" tells whether a larger size fits.
        screen.larger = true;
        screen.ClickOn("Optimize Button");
        EXPECT_EQ(screen.fits.size(), 1u) << "\"OptimizeSize\"";
        EXPECT_GT(screen.fits.empty() ? 0 : screen.fits[0], 0);
        EXPECT_TRUE(screen.Shows("Can Optimize Badge")) << "\"CanOptimizeSize\" (1)";
        ZephGuiTest::WritePng(ZephGuiTest::Snapshot(*screen.root), ZephGuiTest::ArtifactFolder() / "root-slots-page.png");
        screen.larger = false;
        screen.ClickOn("Optimize Button");
        EXPECT_EQ(screen.fits.size(), 2u);
        EXPECT_FALSE(screen.Shows("Can Optimize Badge")) << "\"CanOptimizeSize\" (0)";

        view->release();
        EXPECT_FALSE(screen.root->HasSizeTimer()) << "the size timer goes with the host view";
        screen.ClickOn("Automap Button");
        EXPECT_EQ(screen.automaps, 1) << "out of the host view again";
    });
}

// In a host that takes vendor-specific callbacks the room below the editor on its display leaves
// out the host's own bar of 68 pixels (and never goes below 0).
TEST(EditorRoot, AVendorHostsBarIsLeftOutOfTheSpaceBelowTheEditor)
{
    OnMessageThread([] {
        RootScreen screen;
        ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
        const Steinberg::ViewRect rect(0, 0, 640, 240);
        auto* view = new JucedBaseView(nullptr, &rect, screen.root.get(), true, {});
        juce::Component* base = view->GetBaseComponent();
        ASSERT_NE(base, nullptr);
        base->setTopLeftPosition(0, 100);
        base->addToDesktop(0);
        base->setVisible(true);
        ASSERT_TRUE(base->isShowing());
        const int plain = screen.root->GetSpaceBelowOnDisplay();
        const juce::Displays::Display* display =
            juce::Desktop::getInstance().getDisplays().getDisplayForPoint(base->getScreenPosition());
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(plain, display->userArea.getBottom() - base->getScreenY());
        screen.builder->GetContext().mVendorHost = true;
        EXPECT_EQ(screen.root->GetSpaceBelowOnDisplay(), std::max(plain - 68, 0));
        screen.builder->GetContext().mVendorHost = false;
        base->removeFromDesktop();
        view->release();
    });
}

// In a host that takes vendor-specific callbacks the editor is held to the space below it on its
// display (that host's bar left out), and never below 500; elsewhere it keeps its own height.
TEST(EditorRoot, InAVendorHostTheEditorKeepsToTheSpaceBelowItAndAtLeast500)
{
    OnMessageThread([] {
        RootScreen screen;
        ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
        const Steinberg::ViewRect rect(0, 0, 640, 240);
        auto* view = new JucedBaseView(nullptr, &rect, screen.root.get(), true, {});
        juce::Component* base = view->GetBaseComponent();
        ASSERT_NE(base, nullptr);
        base->addToDesktop(0);
        base->setVisible(true);
        const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE(display, nullptr);
        const juce::Rectangle<int> area = display->userArea;
        ASSERT_GT(area.getHeight(), 900) << "the test screen is too short";
        constexpr int kNatural = 2000;
        auto content = std::make_unique<juce::Component>();
        content->setSize(640, kNatural);
        screen.root->SetContent(std::move(content));
        ASSERT_EQ(screen.root->getHeight(), kNatural);

        struct Case
        {
            bool vendor;
            int spaceBelow; // from the view's top to the display's bottom
            int height;
        };
        const Case cases[] = {
            {false, 800, kNatural},
            {true, 800, 800 - 68},
            {true, 400, 500},
            {true, 568, 500},
            {true, 700, 700 - 68},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.vendor ? "vendor host" : "other host") << ", space " << c.spaceBelow);
            screen.builder->GetContext().mVendorHost = c.vendor;
            base->setTopLeftPosition(area.getX(), area.getBottom() - c.spaceBelow);
            ASSERT_TRUE(base->isShowing());
            screen.root->UpdateSize();
            EXPECT_EQ(screen.root->getHeight(), c.height);
        }
        screen.builder->GetContext().mVendorHost = false;
        base->removeFromDesktop();
        view->release();
    });
}

} // namespace
