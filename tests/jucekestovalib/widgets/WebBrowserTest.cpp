// The web page widget built by the real builder from GUI XML, with a recording page view in place
// of a web engine: a shown widget makes a view and loads its address, a hidden one destroys it,
// an address changed while hidden is loaded at the next show, the view's page callbacks come out
// as "newurl" and "newurlfinished", and with no page-view program where the view looks for it the
// widget logs once and keeps its "Loading..." face (the real program: WebPageScreenTest.cpp).

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/WebBrowser.h"
#include "platform/ModulePath.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace web_browser_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

struct RecordingView : KestovaWebBrowserComponent
{
    RecordingView(WebBrowser& owner, std::vector<std::string>& loads, int& alive)
        : KestovaWebBrowserComponent(owner), mLoads(loads), mAlive(alive)
    {
        ++mAlive;
    }
    ~RecordingView() override { --mAlive; }
    void goToURL(const std::string& url) override { mLoads.push_back(url); }
    std::vector<std::string>& mLoads;
    int& mAlive;
};

struct WebBuild
{
    explicit WebBuild(const std::string& url)
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="400" h="300">
  <webbrowser title="Help Page" x="10" y="10" w="300" h="200" url=")" + url + R"(" text-color="FF202020"/>
</components></rootnode>)";
        built = builder.BuildUI(files.Write("web.xml", xml), "zeph", false);
        if (built)
            web = dynamic_cast<WebBrowser*>(builder.FindComponent("Help Page"));
    }
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    WebBrowser* web = nullptr;
};

TEST(WebBrowser, AShownViewLoadsTheAddressAHiddenOneIsGoneAndCallbacksBecomeSignals)
{
    std::vector<std::string> loads;
    int alive = 0;
    WebBrowser::SetViewFactory([&](WebBrowser& owner) { return std::make_unique<RecordingView>(owner, loads, alive); });
    {
        const std::string page = "file:///tmp/zeph-help/index.html";
        WebBuild b(page);
        ASSERT_TRUE(b.built) << b.builder.GetLastError();
        ASSERT_NE(b.web, nullptr);
        std::vector<std::string> started, finished;
        SignalSlotEntry entry;
        ASSERT_TRUE(b.web->GetSignal("newurl", entry));
        boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect(
            [&](const std::string& url) { started.push_back(url); });
        ASSERT_TRUE(b.web->GetSignal("newurlfinished", entry));
        boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect(
            [&](const std::string& url) { finished.push_back(url); });

        b.web->setVisible(false);
        EXPECT_EQ(alive, 0) << "hidden: no view";
        loads.clear();
        b.web->setVisible(true);
        ASSERT_EQ(alive, 1);
        ASSERT_NE(b.web->GetView(), nullptr);
        EXPECT_EQ(b.web->GetView()->getBounds(), juce::Rectangle<int>(0, 0, 300, 200));
        EXPECT_EQ(loads, std::vector<std::string>{page});
        EXPECT_TRUE(b.web->GetView()->pageAboutToLoad(page));
        b.web->GetView()->pageFinishedLoading(page);
        EXPECT_FALSE(b.web->GetView()->newWindowAttemptingToLoad("https://example.org/popup"));
        EXPECT_EQ(started, std::vector<std::string>{page});
        EXPECT_EQ(finished, std::vector<std::string>{page});

        // An address changed while hidden is only kept; the next show loads it in a fresh view.
        b.web->setVisible(false);
        EXPECT_EQ(alive, 0);
        b.web->SetLink("https://example.org/next");
        EXPECT_EQ(loads.size(), 1u);
        b.web->setVisible(true);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(loads.back(), "https://example.org/next");
        // Shown, a new address goes there at once; a refused one changes nothing.
        b.web->SetLink("https://example.org/third");
        EXPECT_EQ(loads.back(), "https://example.org/third");
        ZephTest::LogCapture log({"gui"});
        b.web->SetLink("javascript:alert(1)");
        EXPECT_EQ(b.web->GetUrl(), "https://example.org/third");
        EXPECT_EQ(log.LevelOf("only http, https and file pages are shown"), "error");
    }
    EXPECT_EQ(alive, 0) << "the widget's end ends its view";
    WebBrowser::SetViewFactory(nullptr);
}

TEST(WebBrowser, WithoutThePageViewProgramTheFaceReadsLoadingAndNothingIsShown)
{
    // Beside this test program there is no zeph-webview.
    KestovaWebBrowserComponent::SetProgramPath({});
    ZephTest::LogCapture log({"gui"});
    WebBuild b("file:///tmp/zeph-help/index.html");
    ASSERT_TRUE(b.built) << b.builder.GetLastError();
    b.web->setVisible(false);
    b.web->setVisible(true);
    ASSERT_NE(b.web->GetView(), nullptr);
    EXPECT_EQ(b.web->GetText(), "Loading...");
    EXPECT_EQ(b.web->GetBackgroundColour().getARGB(), 0xFFFFFFFFu);
    const juce::Image image = ZephGuiTest::Snapshot(b.root);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the white face", 20, 20, juce::Colour(0xFFFFFFFFu), 2}},
                                         "web-browser-stand-in"));
    EXPECT_EQ(b.web->GetView()->GetProgramPid(), -1);
    // Looked for beside the module the widget is linked into: here, this test program.
    EXPECT_EQ(KestovaWebBrowserComponent::ProgramPath(),
              (std::filesystem::path(Kestova::Platform::ExecutablePath()).parent_path() / "zeph-webview").string());
    // The notice is logged once, however often the view is shown.
    b.web->setVisible(false);
    b.web->setVisible(true);
    EXPECT_EQ(log.Count("Pages are not shown: the page view program"), 1u);
    EXPECT_EQ(log.Count("is missing"), 1u);
}

} // namespace web_browser_test
