// zeph-webview: the editor's page view, a program of its own. It shows one WebKitGTK view in a
// GtkPlug that the editor embeds over XEmbed, loads the addresses the editor sends and reports
// page loads back (see WebViewProtocol.h). The editor starts it with posix_spawn, so the host's
// process is never forked into running GTK; the program ends when told to and when the editor's
// end of the socket closes (the editor hid the view, or the host died).

#include "jucekestovalib/src/widgets/webview/WebViewProtocol.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace WebView = Kestova::JuceKestovaLib::WebView;

struct Program
{
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebView::LineReader reader;
    bool ending = false;
};

Program gProgram;

void Quit()
{
    if (!gProgram.ending) {
        gProgram.ending = true;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }
}

// One message to the editor; a socket that no longer takes it ends the program.
void Tell(std::string_view word, std::string_view argument = {})
{
    std::string line(word);
    if (!argument.empty()) {
        line += ' ';
        // A line break inside an address or a reason would split the message.
        for (const char c : argument)
            line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
    line += '\n';
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(WebView::kChannelFd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Quit();
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

bool IsShownScheme(std::string_view url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("file://", 0) == 0;
}

void Obey(std::string_view line)
{
    const WebView::Message message = WebView::Split(line);
    if (message.word == "load") {
        const std::string url(message.argument);
        if (!IsShownScheme(url) || !WebView::FitsOnALine(url)) {
            Tell("failed", url + " refused: only http, https and file pages are shown");
            return;
        }
        webkit_web_view_load_uri(gProgram.view, url.c_str());
    } else if (message.word == "size") {
        const std::string size(message.argument);
        int width = 0;
        int height = 0;
        if (std::sscanf(size.c_str(), "%d %d", &width, &height) == 2 && width > 0 && height > 0 && width <= 16384
            && height <= 16384)
            gtk_window_resize(GTK_WINDOW(gProgram.plug), width, height);
    } else if (message.word == "zoom") {
        // Screen pixels per editor pixel: the page keeps its size against the editor around it.
        const std::string zoom(message.argument);
        double factor = 0.0;
        if (std::sscanf(zoom.c_str(), "%lf", &factor) == 1 && factor >= 0.25 && factor <= 8.0)
            webkit_web_view_set_zoom_level(gProgram.view, factor);
    } else if (message.word == "quit") {
        Quit();
    }
}

gboolean OnChannel(GIOChannel* /*channel*/, GIOCondition condition, gpointer /*data*/)
{
    if ((condition & G_IO_IN) != 0) {
        char buffer[4096];
        const ssize_t n = read(WebView::kChannelFd, buffer, sizeof buffer);
        if (n > 0) {
            gProgram.reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), Obey);
            return gProgram.ending ? FALSE : TRUE;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return TRUE;
    }
    // End of the stream or an error: the editor is gone.
    Quit();
    return FALSE;
}

const char* NavigationUri(WebKitPolicyDecision* decision)
{
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    return uri != nullptr ? uri : "";
}

gboolean OnDecidePolicy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer /*data*/)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        // Every page the view starts loading is allowed: redirects and clicked links included.
        Tell("newurl", NavigationUri(decision));
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        Tell("newwindow", NavigationUri(decision));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer /*data*/)
{
    if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(view);
        Tell("newurlfinished", uri != nullptr ? uri : "");
    }
}

gboolean OnLoadFailed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, gchar* uri, GError* error,
                      gpointer /*data*/)
{
    std::string reason = uri != nullptr ? uri : "";
    reason += ' ';
    reason += (error != nullptr && error->message != nullptr) ? error->message : "unknown error";
    Tell("failed", reason);
    return FALSE;
}

gboolean OnPlugDeleted(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer /*data*/)
{
    Quit();
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    // Started by the editor only: its socket must be there.
    if (fcntl(WebView::kChannelFd, F_GETFD) < 0) {
        std::fprintf(stderr, "zeph-webview: no channel on descriptor %d; this program is started by the editor\n",
                     WebView::kChannelFd);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (!gtk_init_check(&argc, &argv)) {
        Tell("error", "no display to show pages on");
        return 1;
    }

    WebKitSettings* settings = webkit_settings_new();
    // Software drawing: an embedded view on any X server, no GL context of its own.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gProgram.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_settings(settings));
    g_object_unref(settings);
    g_signal_connect(gProgram.view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(gProgram.view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(gProgram.view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);

    gProgram.plug = gtk_plug_new(0);
    gtk_container_add(GTK_CONTAINER(gProgram.plug), GTK_WIDGET(gProgram.view));
    g_signal_connect(gProgram.plug, "delete-event", G_CALLBACK(OnPlugDeleted), nullptr);
    gtk_widget_show_all(gProgram.plug);

    GIOChannel* channel = g_io_channel_unix_new(WebView::kChannelFd);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnChannel, nullptr);
    g_io_channel_unref(channel);

    Tell("plug", std::to_string(static_cast<unsigned long>(gtk_plug_get_id(GTK_PLUG(gProgram.plug)))));
    if (!gProgram.ending)
        gtk_main();

    gtk_widget_destroy(gProgram.plug);
    close(WebView::kChannelFd);
    return 0;
}
