#pragma once

// A web page inside the editor: the widget owns its page view only while it is shown (each show
// makes a fresh view and loads the address, each hide destroys it and unloads the page) and
// reports page loads through "newurl" and "newurlfinished". Behind the view a white face reads
// "Loading..." until the page paints over it.
//
// This build embeds no web engine: JUCE's web view on Linux runs WebKitGTK in a fork of the host
// process that is never replaced by a fresh program (see docs/editor.md), which a plug-in cannot
// do safely inside someone else's host. The view is a stand-in that shows nothing and logs once
// that pages are not shown; tests and a future engine supply views through SetViewFactory, and
// report the engine's page callbacks through the view's three calls. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class WebBrowser;

// The page view a shown WebBrowser owns: the shape of JUCE's web browser component (a go-to call
// and the engine's three page callbacks).
class KestovaWebBrowserComponent : public juce::Component
{
public:
    explicit KestovaWebBrowserComponent(WebBrowser& owner) : mOwner(owner) {}
    ~KestovaWebBrowserComponent() override = default;

    // Loads the address (no extra headers, no post data). The stand-in only logs, once per
    // process, that this build shows no pages.
    virtual void goToURL(const std::string& url);

    // The engine's callbacks: each logs; a page about to load emits "newurl" and is allowed, a
    // finished one emits "newurlfinished", a new window is never opened.
    bool pageAboutToLoad(const std::string& url);
    void pageFinishedLoading(const std::string& url);
    bool newWindowAttemptingToLoad(const std::string& url);

private:
    WebBrowser& mOwner;
};

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    using ViewFactory = std::function<std::unique_ptr<KestovaWebBrowserComponent>(WebBrowser& owner)>;
    // Null restores the stand-in view.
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

private:
    void Navigate();

    std::unique_ptr<KestovaWebBrowserComponent> mView;
    DeclarativeUI::Signal<void(const std::string&)> mNewUrl;
    DeclarativeUI::Signal<void(const std::string&)> mNewUrlFinished;
    std::string mUrl;
};

} // namespace Kestova::JuceKestovaLib
