// The web page widget and its page view.

#include "jucekestovalib/src/widgets/WebBrowser.h"

#include "basictools/log/LogForms.h"

#include <atomic>

namespace Kestova::JuceKestovaLib {

namespace {

WebBrowser::ViewFactory& ViewFactorySeam()
{
    static WebBrowser::ViewFactory factory;
    return factory;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// ---- The page view ---------------------------------------------------------------------------

void KestovaWebBrowserComponent::goToURL(const std::string& url)
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] This build embeds no web engine: ", url,
                         " is not shown (pages stay on \"Loading...\")");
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
    return false;
}

// ---- The widget ------------------------------------------------------------------------------

void WebBrowser::SetViewFactory(ViewFactory factory) { ViewFactorySeam() = std::move(factory); }

WebBrowser::WebBrowser(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("newurl", &mNewUrl);
    RegisterSignal("newurlfinished", &mNewUrlFinished);
    SetBackgroundColour(juce::Colour(0xFFFFFFFFu));
    KDrawable::SetText("Loading...");
}

WebBrowser::~WebBrowser()
{
    ExpireSlotConnections();
    if (mView != nullptr) {
        removeChildComponent(mView.get());
        mView.reset();
    }
}

void WebBrowser::SetLink(const std::string& link)
{
    if (!link.empty() && !StartsWith(link, "http://") && !StartsWith(link, "https://") && !StartsWith(link, "file://")) {
        CLog::LogMessage("gui", LOG_ERROR, "[WebBrowser] ", getName().toStdString(),
                         ": only http, https and file pages are shown, refused: ", link);
        return;
    }
    mUrl = link;
    if (mView != nullptr) {
        Navigate();
        mView->repaint();
    }
}

void WebBrowser::Navigate()
{
    if (mView != nullptr && !mUrl.empty())
        mView->goToURL(mUrl);
}

void WebBrowser::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isVisible() && mView == nullptr) {
        const ViewFactory& factory = ViewFactorySeam();
        mView = factory ? factory(*this) : nullptr;
        if (mView == nullptr)
            mView = std::make_unique<KestovaWebBrowserComponent>(*this);
        mView->setOpaque(false);
        mView->setBounds(0, 0, getWidth(), getHeight());
        addAndMakeVisible(*mView);
        Navigate();
    } else if (!isVisible() && mView != nullptr) {
        removeChildComponent(mView.get());
        mView.reset();
    }
}

void WebBrowser::UpdateAfterChildrenLoading()
{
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
