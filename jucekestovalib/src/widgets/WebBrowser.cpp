// The web page widget and its page view.

#include "jucekestovalib/src/widgets/WebBrowser.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/widgets/WebViewProcess.h"
#include "platform/UnavailableLibraries.h"
#include "platform/ModulePath.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace {

// Shows a web page by running a separate program, embedding its window in a child view and
// exchanging text lines with it over a socket. The widget creates the view when it becomes visible
// and destroys it when hidden, and keeps the address so that the page can be loaded again. SetLink
// checks an address, Navigate hands it to the view, and the view starts the program on the first
// one. Lines coming back embed the window or turn into the widget's signals. A view whose program
// fails gives up for good.
WebBrowser::ViewFactory& ViewFactorySeam()
{
    static WebBrowser::ViewFactory factory;
    return factory;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// One path for all views, built on first use; while it is empty, ProgramPath looks beside the
// module.
std::string& ProgramPathSeam()
{
    static std::string path;
    return path;
}

// The libraries the page-view program is linked against, as ZEPH_UNAVAILABLE_LIBRARIES names them.
constexpr const char* kPageViewLibraries[] = {"libwebkit2gtk-4.0.so.37", "libgtk-3.so.0"};
constexpr char kProgramName[] = "zeph-webview";

// JUCE's embedding answers each resize of its embedded window with a call it queues on the
// message thread, holding its own address. An embedding deleted while such a call waits would
// be used after it is gone, so a view that ends hands its embedding here: it lets go of the
// program's window at once and is deleted two turns of the message queue later, after every
// call queued before it. The first turn lets go once more of a window an X event already on
// its way may have handed back to it. What is still waiting when JUCE shuts down goes with
// JUCE's other singletons, before the message queue and the X connection.
class RetiredEmbeddings : public juce::DeletedAtShutdown
{
public:
    RetiredEmbeddings() = default;
    // Clears the instance pointer, so a turn that still runs later finds none and returns.
    ~RetiredEmbeddings() override { clearSingletonInstance(); }

    static void Retire(std::unique_ptr<juce::XEmbedComponent> embedding)
    {
        embedding->removeClient();
        // Serves as a key only: Turn compares it with the waiting entries and never follows it, so
        // it may outlast the object.
        juce::XEmbedComponent* const which = embedding.get();
        getInstance()->mWaiting.push_back(std::move(embedding));
        Queue(which, 2);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(RetiredEmbeddings)

private:
    static void Queue(juce::XEmbedComponent* which, int turnsLeft)
    {
        if (!juce::MessageManager::callAsync([which, turnsLeft] { Turn(which, turnsLeft); }))
            Turn(which, 0); // no message queue any more: nothing is queued either
    }

    static void Turn(juce::XEmbedComponent* which, int turnsLeft)
    {
        // Must not create the instance, or a late turn would bring it back during shutdown.
        RetiredEmbeddings* const self = getInstanceWithoutCreating();
        if (self == nullptr)
            return;
        auto& waiting = self->mWaiting;
        const auto entry = std::find_if(waiting.begin(), waiting.end(), [which](const auto& e) { return e.get() == which; });
        if (entry == waiting.end())
            return;
        // Started with 2, the first turn queues another with 1, and that one deletes. The 0 passed
        // when nothing can be queued deletes at once.
        if (turnsLeft > 1) {
            (*entry)->removeClient();
            Queue(which, turnsLeft - 1);
            return;
        }
        // Moved out before the erase, so the embedding is destroyed at the end of the scope, when
        // the list is already consistent again.
        const std::unique_ptr<juce::XEmbedComponent> deleted = std::move(*entry);
        waiting.erase(entry);
    }

    std::vector<std::unique_ptr<juce::XEmbedComponent>> mWaiting;
};

JUCE_IMPLEMENT_SINGLETON(RetiredEmbeddings)

} // namespace

// ---- The page view ---------------------------------------------------------------------------

KestovaWebBrowserComponent::KestovaWebBrowserComponent(WebBrowser& owner) : mOwner(owner) {}

// An empty reason ends the program quietly, without a notice to the owner.
KestovaWebBrowserComponent::~KestovaWebBrowserComponent() { EndProgram({}); }

void KestovaWebBrowserComponent::SetProgramPath(std::string path) { ProgramPathSeam() = std::move(path); }

std::string KestovaWebBrowserComponent::ProgramPath()
{
    if (!ProgramPathSeam().empty())
        return ProgramPathSeam();
    // The address of a function compiled in here leads to the binary holding this code, which in a
    // plug-in is not the host's executable. A module "/a/b/c.so" gives "/a/b/zeph-webview".
    const std::string module =
        Platform::ModulePathOf(reinterpret_cast<const void*>(&KestovaWebBrowserComponent::SetProgramPath));
    if (module.empty())
        return {};
    return (std::filesystem::path(module).parent_path() / kProgramName).string();
}

int KestovaWebBrowserComponent::GetProgramPid() const
{
    return mProcess != nullptr && mProcess->IsRunning() ? static_cast<int>(mProcess->Pid()) : -1;
}

void KestovaWebBrowserComponent::goToURL(const std::string& url)
{
    // The program starts with the first address and later ones go to the same process.
    if (mProcess == nullptr && !StartProgram())
        return;
    if (!mProcess->Send("load", url))
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] The page view did not take the address ", url);
}

bool KestovaWebBrowserComponent::StartProgram()
{
    // Holds for the life of this view; showing the widget again makes a new view, which tries once
    // more.
    if (mGaveUp)
        return false;
    for (const char* library : kPageViewLibraries) {
        if (Platform::IsListedAsUnavailable(library)) {
            mGaveUp = true;
            mOwner.ReportNoPages(std::string("Pages are not shown: ") + library
                                 + " is listed in ZEPH_UNAVAILABLE_LIBRARIES (the face stays on \"Loading...\")");
            return false;
        }
    }
    const std::string program = ProgramPath();
    std::error_code ignored;
    // The error code overload keeps a bad path from throwing, and the access test also refuses a
    // file that may not be executed.
    if (program.empty() || !std::filesystem::is_regular_file(program, ignored) || access(program.c_str(), X_OK) != 0) {
        mGaveUp = true;
        mOwner.ReportNoPages("Pages are not shown: the page view program " + (program.empty() ? std::string(kProgramName) : program)
                             + " is missing (the face stays on \"Loading...\")");
        return false;
    }
    // Held locally until Start succeeds, so a process in mProcess has been started.
    auto process = std::make_unique<WebViewProcess>();
    std::string error;
    if (!process->Start(program, error)) {
        mGaveUp = true;
        mOwner.ReportNoPages("Pages are not shown: the page view program did not start (" + error + ")");
        return false;
    }
    mProcess = std::move(process);
    mWatchedFd = mProcess->Socket();
    // The event loop may call back after the view is gone; the safe pointer is null by then and
    // the call does nothing.
    juce::Component::SafePointer<KestovaWebBrowserComponent> self(this);
    juce::LinuxEventLoop::registerFdCallback(mWatchedFd, [self](int) {
        if (self != nullptr)
            self->OnProgramReadable();
    });
    // Goes out before the address that goToURL sends next, so the page loads at its proper size.
    SendSize();
    return true;
}

void KestovaWebBrowserComponent::OnProgramReadable()
{
    if (mProcess == nullptr)
        return;
    const std::size_t dropped = mProcess->DroppedLines();
    std::vector<std::string> lines;
    // Lines are copied and handled only after Read returns, because handling one may destroy this
    // view and its process with it.
    const bool open = mProcess->Read([&lines](std::string_view line) { lines.emplace_back(line); });
    if (mProcess->DroppedLines() != dropped)
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] The page view sent an over-long line; dropped");
    // A slot of "newurl" or "newurlfinished" may hide the widget, which destroys this view.
    const juce::Component::SafePointer<KestovaWebBrowserComponent> self(this);
    for (const std::string& line : lines) {
        OnProgramLine(line);
        if (self == nullptr)
            return;
    }
    // Handled after the lines, so messages sent just before the program ended still count. Giving
    // up first keeps the next address from starting it again.
    if (!open && mProcess != nullptr) {
        mGaveUp = true;
        EndProgram(mEmbedded != nullptr ? "The page view program ended; the page is gone"
                                        : "Pages are not shown: the page view program ended before showing a page");
    }
}

void KestovaWebBrowserComponent::OnProgramLine(std::string_view line)
{
    const WebView::Message message = WebView::Split(line);
    const std::string argument(message.argument);
    if (message.word == "plug")
        EmbedPlug(message.argument);
    else if (message.word == "newurl")
        pageAboutToLoad(argument);
    else if (message.word == "newurlfinished")
        pageFinishedLoading(argument);
    else if (message.word == "newwindow")
        newWindowAttemptingToLoad(argument);
    else if (message.word == "failed")
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] Failed to load url ", argument);
    else if (message.word == "error")
        mOwner.ReportNoPages("Pages are not shown: " + argument);
    else
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] The page view sent an unknown message; ignored");
}

void KestovaWebBrowserComponent::EmbedPlug(std::string_view windowId)
{
    unsigned long id = 0;
    const auto [end, code] = std::from_chars(windowId.data(), windowId.data() + windowId.size(), id);
    // The whole text must be one non-zero number: "12x" stops early and is refused, as is an empty
    // text. A second window is refused while one is embedded.
    if (mEmbedded != nullptr || code != std::errc() || end != windowId.data() + windowId.size() || id == 0) {
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] The page view sent a window that is not embedded");
        return;
    }
    // The embedded window may take the keyboard focus but may not resize this component; its size
    // comes from the view.
    mEmbedded = std::make_unique<juce::XEmbedComponent>(id, true, false);
    addAndMakeVisible(*mEmbedded);
    mEmbedded->setBounds(getLocalBounds());
    mEmbedded->updateEmbeddedBounds();
    SendSize();
}

// The order matters: the window is let go before its program stops, and the socket is no longer
// watched before the process object that owns it goes. Each part checks whether there is anything
// to end, so a second call does no harm.
void KestovaWebBrowserComponent::EndProgram(const std::string& why)
{
    if (mEmbedded != nullptr) {
        removeChildComponent(mEmbedded.get());
        RetiredEmbeddings::Retire(std::move(mEmbedded));
    }
    if (mWatchedFd >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(mWatchedFd);
        mWatchedFd = -1;
    }
    if (mProcess != nullptr) {
        mProcess->Stop();
        mProcess.reset();
    }
    if (!why.empty())
        mOwner.ReportNoPages(why);
}

void KestovaWebBrowserComponent::SendSize()
{
    // With no process or no area there is nothing to send; StartProgram and resized call again
    // later.
    if (mProcess == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The screen's pixels per pixel of this view, as the embedded window is sized: the page is
    // zoomed by as much, so it is drawn sharp and at its size in the editor at any scale.
    double scale = 1.0;
    // Outside a window there is no peer and the scale stays 1; parentHierarchyChanged sends the
    // real one once the view is placed.
    if (auto* peer = getPeer()) {
        const juce::Rectangle<int> area = peer->getComponent().getLocalArea(this, getLocalBounds());
        // A view 400 wide that covers 600 in its window, on a platform scale of 2 and a desktop
        // scale of 1, gives 3.0 and a page 1200 wide.
        scale = static_cast<double>(area.getWidth()) / getWidth() * peer->getPlatformScaleFactor()
                * peer->getComponent().getDesktopScaleFactor();
    }
    const int width = juce::roundToInt(getWidth() * scale);
    const int height = juce::roundToInt(getHeight() * scale);
    // Layout calls come often, so an unchanged size and zoom are not sent again. A view never runs
    // a second program, so the remembered values need no reset.
    if (width == mSentWidth && height == mSentHeight && scale == mSentZoom)
        return;
    mProcess->Send("size", std::to_string(width) + " " + std::to_string(height));
    mProcess->Send("zoom", juce::String(scale, 3).toStdString());
    mSentWidth = width;
    mSentHeight = height;
    mSentZoom = scale;
}

// A new parent can change the scale while the view's own size stays the same, and then resized is
// not called.
void KestovaWebBrowserComponent::parentHierarchyChanged() { SendSize(); }

void KestovaWebBrowserComponent::resized()
{
    if (mEmbedded != nullptr) {
        mEmbedded->setBounds(getLocalBounds());
        mEmbedded->updateEmbeddedBounds();
    }
    SendSize();
}

bool KestovaWebBrowserComponent::pageAboutToLoad(const std::string& url)
{
    CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] Trying to load url ", url);
    mOwner.EmitNewUrl(url);
    return true;
}

void KestovaWebBrowserComponent::pageFinishedLoading(const std::string& url)
{
    CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] Finished to load url ", url);
    mOwner.EmitNewUrlFinished(url);
}

bool KestovaWebBrowserComponent::newWindowAttemptingToLoad(const std::string& url)
{
    CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] Trying to load window ", url);
    // The address is only logged: no window opens and the widget emits no signal.
    return false;
}

// ---- The widget ------------------------------------------------------------------------------

void WebBrowser::SetViewFactory(ViewFactory factory) { ViewFactorySeam() = std::move(factory); }

void WebBrowser::ReportNoPages(const std::string& notice)
{
    // The flag is set and its old value tested in one step, so one notice is logged per widget,
    // even over several views.
    if (!std::exchange(mReportedNoPages, true))
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] ", getName().toStdString(), ": ", notice);
}

WebBrowser::WebBrowser(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("newurl", &mNewUrl);
    RegisterSignal("newurlfinished", &mNewUrlFinished);
    // The white face with its text is what shows until a page window covers it, and what remains
    // if none ever does.
    SetBackgroundColour(juce::Colour(0xFFFFFFFFu));
    KDrawable::SetText("Loading...");
}

WebBrowser::~WebBrowser()
{
    ExpireSlotConnections();
    // The view refers back to this widget, so it goes while the widget's members still exist.
    if (mView != nullptr) {
        removeChildComponent(mView.get());
        mView.reset();
    }
}

void WebBrowser::SetLink(const std::string& link)
{
    // Addresses travel as single lines, so a line break inside one would end the message early. An
    // empty link passes both checks, and a refused one leaves the current address in place.
    if (!link.empty() && !WebView::FitsOnALine(link)) {
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] ", getName().toStdString(),
                         ": an address with control characters or over ", WebView::kMaxLine, " bytes is refused");
        return;
    }
    if (!link.empty() && !StartsWith(link, "http://") && !StartsWith(link, "https://") && !StartsWith(link, "file://")) {
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] ", getName().toStdString(),
                         ": only http, https and file pages are shown, refused: ", link);
        return;
    }
    mUrl = link;
    // Without a view the address just waits; visibilityChanged navigates to it when the widget is
    // shown.
    if (mView != nullptr) {
        Navigate();
        mView->repaint();
    }
}

void WebBrowser::Navigate()
{
    // An empty address sends nothing, so a page already shown stays.
    if (mView != nullptr && !mUrl.empty())
        mView->goToURL(mUrl);
}

void WebBrowser::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    // Testing for an existing view keeps a repeated call from building a second one.
    if (isVisible() && mView == nullptr) {
        const ViewFactory& factory = ViewFactorySeam();
        mView = factory ? factory(*this) : nullptr;
        // Used both when no factory is set and when the factory returns null.
        if (mView == nullptr)
            mView = std::make_unique<KestovaWebBrowserComponent>(*this);
        mView->setOpaque(false);
        // Size and parent are set before Navigate, which may start the program and send it the
        // size and scale at once.
        mView->setBounds(0, 0, getWidth(), getHeight());
        addAndMakeVisible(*mView);
        Navigate();
    } else if (!isVisible() && mView != nullptr) {
        // Hiding ends the page and its program; only mUrl remains for the next time.
        removeChildComponent(mView.get());
        mView.reset();
    }
}

void WebBrowser::UpdateAfterChildrenLoading()
{
    // An address set while loading may find the view already there, so it is passed on again here.
    if (mView != nullptr) {
        Navigate();
        mView->repaint();
    }
}

void WebBrowser::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (mView != nullptr)
        mView->setBounds(0, 0, getWidth(), getHeight());
}

} // namespace Kestova::JuceKestovaLib
