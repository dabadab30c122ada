// The web page widget with its real page view, on a fixture screen shown on the test display: the
// built zeph-webview program draws a local file:// page inside the widget, its page loads come out
// as "newurl" then "newurlfinished" with the page's address, the screen shows the page's colours,
// hiding the widget ends (and reaps) the program, showing it again starts a fresh one that loads
// the page again. Where the program cannot run (WebKitGTK listed as unavailable, the program
// missing, a program that ends at once) the face keeps "Loading...", one line says why and
// nothing is left running.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/widgets/WebBrowser.h"
#include "jucekestovalib/src/widgets/WebViewProcess.h"
#include "jucekestovalib/src/widgets/webview/WebViewProtocol.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sstream>
#include <utility>
#include <sys/socket.h>
#include <sys/wait.h>

namespace web_page_screen_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

const std::string kPage = std::string("file://") + ZEPH_WEB_TEST_DATA + "/page.html";
// The page's colours (tests/data/web/page.html): a red band over a green ground.
const juce::Colour kGround(0xFF1E9E5Au);
const juce::Colour kBand(0xFFC8281Eu);
constexpr int kWebX = 20, kWebY = 20, kWebW = 320, kWebH = 220;

bool ProcessGone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The processes whose parent is `pid` (from /proc/<pid>/stat: "pid (name) state ppid ...").
std::vector<int> ChildrenOf(int pid)
{
    std::vector<int> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        if (rest >> state >> parent && parent == pid)
            children.push_back(std::stoi(name));
    }
    return children;
}

// Runs the message loop until `done` holds, for at most `limitMs` (a program that starts WebKit on
// a busy machine takes seconds); answers `done`.
bool RunUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    for (int waited = 0;; waited += 20) {
        if (done())
            return true;
        if (waited >= limitMs)
            return false;
        WidgetScreen::RunMessageLoop(20);
    }
}

struct WebScreen
{
    explicit WebScreen(const std::string& url)
    {
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        root.setOpaque(true);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="400" h="300">
  <webbrowser title="Help Page" x=")" + std::to_string(kWebX) + R"(" y=")" + std::to_string(kWebY) + R"(" w=")"
                                + std::to_string(kWebW) + R"(" h=")" + std::to_string(kWebH) + R"(" url=")" + url
                                + R"(" text-color="FF202020"/>
</components></rootnode>)";
        built = builder.BuildUI(files.Write("web.xml", xml), "zeph", false);
        if (!built)
            return;
        web = dynamic_cast<WebBrowser*>(builder.FindComponent("Help Page"));
        if (web == nullptr)
            return;
        SignalSlotEntry entry;
        if (web->GetSignal("newurl", entry))
            boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect(
                [this](const std::string& u) { events.push_back("newurl " + u); });
        if (web->GetSignal("newurlfinished", entry))
            boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect(
                [this](const std::string& u) { events.push_back("newurlfinished " + u); });
    }
    ~WebScreen() { WidgetScreen::Hide(root); }

    bool Finished() const
    {
        for (const std::string& e : events)
            if (e.rfind("newurlfinished ", 0) == 0)
                return true;
        return false;
    }
    // A fresh show of the widget (hidden first: the builder shows it at once).
    void ShowWidget()
    {
        web->setVisible(false);
        events.clear();
        web->setVisible(true);
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    WebBrowser* web = nullptr;
    std::vector<std::string> events;
};

struct ProgramSeam
{
    explicit ProgramSeam(const std::string& path)
    {
        WebBrowser::SetViewFactory(nullptr);
        KestovaWebBrowserComponent::SetProgramPath(path);
    }
    ~ProgramSeam() { KestovaWebBrowserComponent::SetProgramPath({}); }
};

TEST(WebPageScreen, ShowingLoadsTheLocalPageHidingEndsTheProgramShowingAgainReloads)
{
    ProgramSeam seam(ZEPH_WEBVIEW_PROGRAM);
    ZephTest::LogCapture log({"gui"});
    WebScreen s(kPage);
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    ASSERT_NE(s.web, nullptr);
    const unsigned long window = WidgetScreen::Show(s.root);
    ASSERT_NE(window, 0u) << "no test display";

    s.ShowWidget();
    ASSERT_NE(s.web->GetView(), nullptr);
    const int pid = s.web->GetView()->GetProgramPid();
    ASSERT_GT(pid, 0) << "the page view program did not start";
    ASSERT_TRUE(RunUntil([&] { return s.Finished(); })) << "no \"newurlfinished\"; log:\n" << log.All();
    EXPECT_EQ(s.events, (std::vector<std::string>{"newurl " + kPage, "newurlfinished " + kPage}));
    EXPECT_TRUE(s.web->GetView()->IsPageEmbedded());

    // The page's own colours on the screen, inside the widget's place (the program paints a
    // moment after the load ends).
    const int bandX = kWebX + kWebW / 2, bandY = kWebY + 20;
    const int groundX = kWebX + kWebW / 2, groundY = kWebY + kWebH - 40;
    auto showsPage = [&](const juce::Image& image) {
        return image.isValid() && image.getWidth() > groundX && image.getHeight() > groundY
               && std::abs(image.getPixelAt(groundX, groundY).getGreen() - kGround.getGreen()) <= 8
               && std::abs(image.getPixelAt(bandX, bandY).getRed() - kBand.getRed()) <= 8;
    };
    juce::Image picture;
    RunUntil([&] {
        picture = WidgetScreen::Picture(window);
        return showsPage(picture);
    }, 15000);
    ZephGuiTest::WritePng(picture, ZephGuiTest::ArtifactFolder() / "WebPageScreen-page.png");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(picture,
                                         {{"the page's band", bandX, bandY, kBand, 8},
                                          {"the page's ground", groundX, groundY, kGround, 8}},
                                         "web-page"));
    // The page stays inside the widget's place.
    EXPECT_NE(picture.getPixelAt(kWebX + kWebW + 10, groundY), picture.getPixelAt(groundX, groundY));
    EXPECT_NE(picture.getPixelAt(groundX, kWebY + kWebH + 10), picture.getPixelAt(groundX, groundY));
    EXPECT_FALSE(ProcessGone(pid));
    const std::vector<int> helpers = ChildrenOf(pid);
    EXPECT_FALSE(helpers.empty()) << "WebKit runs its pages in processes of its own";

    // Hidden: the view and its program are gone (reaped, not left a zombie). The page's
    // embedding outlives the calls queued on the message thread before the view ended (JUCE
    // queues one holding the embedding's address for each resize of the page's window), then goes.
    ASSERT_EQ(s.web->GetView()->getNumChildComponents(), 1);
    const juce::Component::SafePointer<juce::Component> embedding(s.web->GetView()->getChildComponent(0));
    int queuedCallFoundIt = -1;
    juce::MessageManager::callAsync([&] { queuedCallFoundIt = embedding != nullptr ? 1 : 0; });
    s.web->setVisible(false);
    EXPECT_EQ(s.web->GetView(), nullptr);
    EXPECT_TRUE(ProcessGone(pid)) << "the page view program " << pid << " still runs";
    ASSERT_TRUE(RunUntil([&] { return queuedCallFoundIt >= 0; }, 10000));
    EXPECT_EQ(queuedCallFoundIt, 1) << "a call queued before the view ended found its embedding deleted";
    EXPECT_TRUE(RunUntil([&] { return embedding == nullptr; }, 10000)) << "the embedding is never deleted";
    // WebKit's own processes (the web and network processes) follow it.
    EXPECT_TRUE(RunUntil([&] {
        for (const int helper : helpers)
            if (!ProcessGone(helper))
                return false;
        return true;
    }, 10000)) << helpers.size() << " helper processes";

    // Shown again: a fresh program loads the page again.
    s.events.clear();
    s.web->setVisible(true);
    ASSERT_NE(s.web->GetView(), nullptr);
    const int again = s.web->GetView()->GetProgramPid();
    ASSERT_GT(again, 0);
    ASSERT_TRUE(RunUntil([&] { return s.Finished(); })) << "no reload; log:\n" << log.All();
    EXPECT_EQ(s.events, (std::vector<std::string>{"newurl " + kPage, "newurlfinished " + kPage}));

    // A page that fails to load only logs.
    const std::string missing = std::string("file://") + ZEPH_WEB_TEST_DATA + "/no-such-page.html";
    s.web->SetLink(missing);
    EXPECT_TRUE(RunUntil([&] { return log.Count("Failed to load url " + missing) > 0; }, 15000)) << log.All();
    EXPECT_EQ(s.web->GetView()->GetProgramPid(), again) << "the program keeps running";

    s.web->setVisible(false);
    EXPECT_TRUE(ProcessGone(again));

    // A slot that hides the widget from inside the page's callback ends the view there.
    bool hideAtFinish = true;
    SignalSlotEntry entry;
    ASSERT_TRUE(s.web->GetSignal("newurlfinished", entry));
    boost::any_cast<Signal<void(const std::string&)>*>(entry.mHolder)->connect([&](const std::string&) {
        if (std::exchange(hideAtFinish, false))
            s.web->setVisible(false);
    });
    s.web->SetLink(kPage);
    s.web->setVisible(true);
    ASSERT_NE(s.web->GetView(), nullptr);
    const int third = s.web->GetView()->GetProgramPid();
    EXPECT_TRUE(RunUntil([&] { return s.web->GetView() == nullptr; })) << log.All();
    EXPECT_TRUE(ProcessGone(third));
}

// At 200 % the embedded window covers the widget's place in screen pixels and the page is zoomed
// with it: the page's 40-pixel band is 80 screen pixels tall, drawn at the screen's resolution.
TEST(WebPageScreen, AtTwiceTheScaleThePageIsZoomedWithTheEditor)
{
    ProgramSeam seam(ZEPH_WEBVIEW_PROGRAM);
    struct ScaleTwice
    {
        ScaleTwice() { juce::Desktop::getInstance().setGlobalScaleFactor(2.0f); }
        ~ScaleTwice() { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
    } scale;
    ZephTest::LogCapture log({"gui"});
    WebScreen s(kPage);
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    const unsigned long window = WidgetScreen::Show(s.root);
    ASSERT_NE(window, 0u);
    s.ShowWidget();
    ASSERT_TRUE(RunUntil([&] { return s.Finished() && s.web->GetView()->IsPageEmbedded(); })) << log.All();
    const int x = 2 * (kWebX + kWebW / 2);
    auto matches = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 8 && std::abs(a.getGreen() - b.getGreen()) <= 8
               && std::abs(a.getBlue() - b.getBlue()) <= 8;
    };
    juce::Image picture;
    RunUntil([&] {
        picture = WidgetScreen::Picture(window);
        return picture.isValid() && picture.getHeight() > 2 * (kWebY + kWebH)
               && matches(picture.getPixelAt(x, 2 * kWebY + 70), kBand)
               && matches(picture.getPixelAt(x, 2 * kWebY + 100), kGround);
    }, 15000);
    ZephGuiTest::WritePng(picture, ZephGuiTest::ArtifactFolder() / "WebPageScreen-200.png");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(picture,
                                         {{"the band's top", x, 2 * kWebY + 2, kBand, 8},
                                          {"the band, 70 screen pixels down", x, 2 * kWebY + 70, kBand, 8},
                                          {"the ground under the band", x, 2 * kWebY + 100, kGround, 8},
                                          {"the ground's bottom right", 2 * (kWebX + kWebW) - 3, 2 * (kWebY + kWebH) - 3, kGround, 8}},
                                         "web-page-200"));
    EXPECT_NE(picture.getPixelAt(2 * (kWebX + kWebW) + 4, 2 * kWebY + 100), picture.getPixelAt(x, 2 * kWebY + 100));
    s.web->setVisible(false);
}

// Each way the page view cannot run: the face keeps "Loading..." on the screen, one line says why
// however often the widget is shown, and no program is left running.
TEST(WebPageScreen, WithoutAPageViewTheFaceReadsLoadingAndOneLineSaysWhy)
{
    struct Case
    {
        const char* name;
        const char* unavailable; // ZEPH_UNAVAILABLE_LIBRARIES, or null
        std::string program;
        const char* logged;
    };
    const Case cases[] = {
        {"WebKitGTK listed as unavailable", "libzeph-other.so.1 libwebkit2gtk-4.0.so.37", ZEPH_WEBVIEW_PROGRAM,
         "libwebkit2gtk-4.0.so.37 is listed in ZEPH_UNAVAILABLE_LIBRARIES"},
        {"GTK listed as unavailable", "libgtk-3.so.0", ZEPH_WEBVIEW_PROGRAM,
         "libgtk-3.so.0 is listed in ZEPH_UNAVAILABLE_LIBRARIES"},
        {"the program missing", nullptr, std::string(ZEPH_WEB_TEST_DATA) + "/zeph-webview-missing", "is missing"},
        {"the program not a program", nullptr, std::string(ZEPH_WEB_TEST_DATA) + "/page.html", "is missing"},
        {"a program that ends at once", nullptr, "/bin/false", "ended before showing a page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZephTest::ScopedEnv unavailable("ZEPH_UNAVAILABLE_LIBRARIES", c.unavailable);
        ProgramSeam seam(c.program);
        ZephTest::LogCapture log({"gui"});
        WebScreen s(kPage);
        ASSERT_TRUE(s.built) << s.builder.GetLastError();
        const unsigned long window = WidgetScreen::Show(s.root);
        ASSERT_NE(window, 0u);
        for (int show = 0; show < 3; ++show) {
            s.ShowWidget();
            ASSERT_NE(s.web->GetView(), nullptr);
            const int pid = s.web->GetView()->GetProgramPid();
            RunUntil([&] { return s.web->GetView()->GetProgramPid() < 0; }, 10000);
            EXPECT_EQ(s.web->GetView()->GetProgramPid(), -1);
            if (pid > 0) {
                EXPECT_TRUE(ProcessGone(pid)) << "reaped";
            }
        }
        EXPECT_EQ(s.web->GetText(), "Loading...");
        EXPECT_TRUE(s.events.empty());
        EXPECT_EQ(log.Count("Pages are not shown"), 1u) << log.All();
        EXPECT_EQ(log.Count(c.logged), 1u) << log.All();
        const juce::Image picture = WidgetScreen::Capture(window);
        if (&c == &cases[0])
            ZephGuiTest::WritePng(picture, ZephGuiTest::ArtifactFolder() / "WebPageScreen-unavailable.png");
        EXPECT_TRUE(ZephGuiTest::ProbePixels(picture, {{"the white face", kWebX + 4, kWebY + 4, juce::Colour(0xFFFFFFFFu), 2}},
                                             "web-page-unavailable"));
    }
}

// The program outlives neither side: killed from outside, the view logs once, lets go of its
// window and reaps it (the face shows again); the editor's end of the socket closed without a
// "quit" (a host that died), the program ends by itself.
TEST(WebPageScreen, AProgramKilledIsLetGoAndAProgramWhoseEditorIsGoneEnds)
{
    ProgramSeam seam(ZEPH_WEBVIEW_PROGRAM);
    ZephTest::LogCapture log({"gui"});
    WebScreen s(kPage);
    ASSERT_TRUE(s.built) << s.builder.GetLastError();
    const unsigned long window = WidgetScreen::Show(s.root);
    ASSERT_NE(window, 0u);
    s.ShowWidget();
    ASSERT_TRUE(RunUntil([&] { return s.Finished() && s.web->GetView()->IsPageEmbedded(); })) << log.All();
    const int pid = s.web->GetView()->GetProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    EXPECT_TRUE(RunUntil([&] { return s.web->GetView()->GetProgramPid() < 0; }, 10000));
    EXPECT_TRUE(ProcessGone(pid)) << "reaped";
    EXPECT_FALSE(s.web->GetView()->IsPageEmbedded());
    EXPECT_EQ(log.Count("The page view program ended; the page is gone"), 1u) << log.All();
    const juce::Image picture = WidgetScreen::Capture(window, 200);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(picture, {{"the white face", kWebX + 4, kWebY + 4, juce::Colour(0xFFFFFFFFu), 2}},
                                         "web-page-killed"));
    s.web->setVisible(false);

    WebViewProcess process;
    std::string error;
    ASSERT_TRUE(process.Start(ZEPH_WEBVIEW_PROGRAM, error)) << error;
    bool plugged = false;
    RunUntil([&] {
        process.Read([&](std::string_view line) { plugged = plugged || WebView::Split(line).word == "plug"; });
        return plugged;
    });
    ASSERT_TRUE(plugged);
    const pid_t alone = process.Pid();
    shutdown(process.Socket(), SHUT_RDWR);
    int status = -1;
    EXPECT_TRUE(RunUntil([&] { return waitpid(alone, &status, WNOHANG) == alone; }, 10000)) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The line protocol: whole lines only, an over-long line dropped whole, what may travel on a line.
TEST(WebPageScreen, TheProgramsLinesAreSplitWholeAndOverLongOnesDropped)
{
    WebView::LineReader reader;
    std::vector<std::string> lines;
    auto collect = [&](std::string_view line) { lines.emplace_back(line); };
    reader.Feed("plug 12", collect);
    EXPECT_TRUE(lines.empty()) << "half a line waits";
    reader.Feed("34\nnewurl file:///a b\n\n", collect);
    EXPECT_EQ(lines, (std::vector<std::string>{"plug 1234", "newurl file:///a b", ""}));
    lines.clear();
    reader.Feed(std::string(WebView::kMaxLine + 10, 'x') + "\nquit\n", collect);
    EXPECT_EQ(lines, std::vector<std::string>{"quit"});
    EXPECT_EQ(reader.Dropped(), 1u);

    EXPECT_EQ(WebView::Split("newurl file:///a b").word, "newurl");
    EXPECT_EQ(WebView::Split("newurl file:///a b").argument, "file:///a b");
    EXPECT_EQ(WebView::Split("quit").argument, "");

    const struct
    {
        const char* name;
        std::string text;
        bool fits;
    } rows[] = {
        {"an address", "https://example.org/a?b=c#d", true},
        {"a line break", "file:///a\nquit", false},
        {"a carriage return", "file:///a\r", false},
        {"a tab", "file:///a\tb", false},
        {"DEL", "file:///a\x7F", false},
        {"UTF-8", "file:///caf\xC3\xA9.html", true},
        {"at the limit", std::string(WebView::kMaxLine - 1, 'a'), true},
        {"over the limit", std::string(WebView::kMaxLine, 'a'), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WebView::FitsOnALine(row.text), row.fits) << row.name;
}

} // namespace web_page_screen_test
