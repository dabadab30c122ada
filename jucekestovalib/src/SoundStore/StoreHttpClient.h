#pragma once

// The store's HTTP client: libcurl (GnuTLS flavour), opened on first use. HTTPS everywhere, plain
// HTTP only to the loopback addresses 127.0.0.1 and ::1 (a local test or preview server); no
// redirects; certificate and host name checked; connect and total time-outs; the body is capped
// at the size the caller expects. A bearer token, when given, goes in a header and is never
// logged; addresses are logged without their query.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Kestova::SoundStore {

inline constexpr char kCurlSoname[] = "libcurl-gnutls.so.4";

// Whether `url` may be fetched: "https://" with a host, or "http://" to 127.0.0.1 or [::1]; no
// user name or password in it. `why` says what is wrong.
bool IsAllowedStoreUrl(const std::string& url, std::string& why);
// `url` without its query and fragment, for log lines.
std::string UrlForLog(const std::string& url);
// `reference` resolved against the folder of `base` when it has no scheme of its own.
std::string ResolveStoreUrl(const std::string& base, const std::string& reference);

struct HttpRequest
{
    std::string url;
    std::string bearerToken; // empty: no Authorization header
    std::uint64_t maxBytes = 1 << 20;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    // No bytes for this long ends the transfer (a stalled server).
    long stallTimeoutMs = 15000;
    // Told (received, expected) now and then from the transfer's thread.
    std::function<void(std::uint64_t, std::uint64_t)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResult
{
    bool ok = false;
    long status = 0;
    std::uint64_t bytes = 0;
    bool tooLarge = false;
    std::string error;
};

class StoreHttpClient
{
public:
    // Whether libcurl can be used on this machine (opens it the first time).
    static bool IsAvailable();
    // The body into `body` (at most maxBytes).
    static HttpResult Get(const HttpRequest& request, std::string& body);
    // The body into the file `path` (created or truncated; at most maxBytes).
    static HttpResult Download(const HttpRequest& request, const std::string& path);
};

} // namespace Kestova::SoundStore
