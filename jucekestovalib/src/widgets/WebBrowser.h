#pragma once

// A web page inside the editor: the widget owns its page view only while it is shown (each show
// makes a fresh view and loads the address, each hide destroys it and unloads the page) and
// reports page loads through "newurl" and "newurlfinished". Behind the view a white face reads
// "Loading..." until the page paints over it.
//
// The page is drawn by a program of our own, zeph-webview (webview/WebViewMain.cpp: WebKitGTK in a
// GtkPlug), which the view starts with posix_spawn from beside the plug-in module and embeds over
// XEmbed; the host's process is never forked (see docs/editor.md for why JUCE's own Linux web view
// is not used). The program ends with the view. Where it cannot run (not installed, WebKitGTK or
// GTK listed in ZEPH_UNAVAILABLE_LIBRARIES, a start that fails) the face keeps "Loading..." and the
// widget logs that once. Tests supply other views through SetViewFactory and report page callbacks
// through the view's three calls. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace juce {
class XEmbedComponent;
}

namespace Kestova::JuceKestovaLib {

class WebBrowser;

class WebViewProcess;

// The page view a shown WebBrowser owns: the shape of JUCE's web browser component (a go-to call
// and the engine's three page callbacks), its page drawn by the page-view program.
class KestovaWebBrowserComponent : public juce::Component
{
public:
    explicit KestovaWebBrowserComponent(WebBrowser& owner);
    // Ends the page-view program (and reaps it) when one runs.
    ~KestovaWebBrowserComponent() override;

    // Loads the address (no extra headers, no post data): starts the page-view program on the
    // first call, then sends it the address.
    virtual void goToURL(const std::string& url);

    // The engine's callbacks: each logs; a page about to load emits "newurl" and is allowed, a
    // finished one emits "newurlfinished", a new window is never opened.
    bool pageAboutToLoad(const std::string& url);
    void pageFinishedLoading(const std::string& url);
    bool newWindowAttemptingToLoad(const std::string& url);

    // The page-view program's process id while it runs, else -1.
    int GetProgramPid() const;
    // True once the program's window is embedded.
    bool IsPageEmbedded() const { return mEmbedded != nullptr; }

    // Where the page-view program is looked for: empty (the default) is zeph-webview beside the
    // module this code is linked into (the bundle's Contents/x86_64-linux); tests name the built one.
    static void SetProgramPath(std::string path);
    static std::string ProgramPath();

    void resized() override;
    void parentHierarchyChanged() override;

private:
    bool StartProgram();
    void OnProgramReadable();
    void OnProgramLine(std::string_view line);
    void EmbedPlug(std::string_view windowId);
    // Stops watching and ends the program; `why` (when not empty) is the widget's one notice.
    void EndProgram(const std::string& why);
    void SendSize();

    WebBrowser& mOwner;
    std::unique_ptr<WebViewProcess> mProcess;
    std::unique_ptr<juce::XEmbedComponent> mEmbedded;
    int mWatchedFd = -1;
    // A program that could not run is not started again by this view (the next show tries anew).
    bool mGaveUp = false;
    // The size and zoom last sent, in screen pixels.
    int mSentWidth = 0;
    int mSentHeight = 0;
    double mSentZoom = 0.0;
};

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    using ViewFactory = std::function<std::unique_ptr<KestovaWebBrowserComponent>(WebBrowser& owner)>;
    // Null restores the widget's own view (the page drawn by zeph-webview).
    static void SetViewFactory(ViewFactory factory);

    explicit WebBrowser(const std::string& name);
    ~WebBrowser() override;

    // The page's address: http, https and file addresses are kept (the widget's own pages come
    // from the GUI XML); any other is refused with a log line. A shown view goes there at once.
    void SetLink(const std::string& link) override;
    const std::string& GetUrl() const { return mUrl; }

    void visibilityChanged() override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;

    KestovaWebBrowserComponent* GetView() const { return mView.get(); }
    // The view's callbacks end here.
    void EmitNewUrl(const std::string& url) { mNewUrl(url); }
    void EmitNewUrlFinished(const std::string& url) { mNewUrlFinished(url); }
    // Logs `notice` (an error) unless this widget has already said why it shows no page.
    void ReportNoPages(const std::string& notice);

private:
    void Navigate();

    std::unique_ptr<KestovaWebBrowserComponent> mView;
    DeclarativeUI::Signal<void(const std::string&)> mNewUrl;
    DeclarativeUI::Signal<void(const std::string&)> mNewUrlFinished;
    std::string mUrl;
    bool mReportedNoPages = false;
};

} // namespace Kestova::JuceKestovaLib
