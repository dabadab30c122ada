/*
 * Runs blocking GET requests through libcurl functions that are looked up by name at run time. Get
 * and Download each put a Transfer on the stack, aimed at a string or an open file, and hand it to
 * Perform, which checks the address, sets up a curl handle, runs it and turns the outcome into an
 * HttpResult. Meanwhile curl calls OnData and OnProgress on the calling thread, and OnData records
 * in the Transfer how much arrived and why it stopped. Calls share no state but the function table
 * that Functions builds once.
 */
#include "jucekestovalib/src/SoundStore/StoreHttpClient.h"

#include "platform/lazy/LazyCall.h"

#include "basictools/log/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

namespace Kestova::SoundStore {

namespace {

Platform::LazyLibrary& Curl()
{
    return Platform::Lazy::Library<kCurlSoname>();
}

// The functions of libcurl the client calls, found once.
struct CurlFunctions
{
    // decltype takes each signature from curl's own header, so a call through these pointers is
    // type-checked like a direct one, apart from the variadic setopt and getinfo.
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) init = nullptr;
    decltype(&::curl_easy_setopt) setopt = nullptr;
    decltype(&::curl_easy_perform) perform = nullptr;
    decltype(&::curl_easy_getinfo) getinfo = nullptr;
    decltype(&::curl_easy_cleanup) cleanup = nullptr;
    decltype(&::curl_easy_strerror) strerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFree = nullptr;
    bool ready = false;
};

const CurlFunctions& Functions()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // outcome is kept for the life of the process: if the library is missing at first use, ready
    // stays false until a restart.
    static const CurlFunctions functions = [] {
        using Platform::Lazy::Resolve;
        CurlFunctions f;
        f.globalInit = Resolve<decltype(f.globalInit)>(Curl(), "curl_global_init");
        f.init = Resolve<decltype(f.init)>(Curl(), "curl_easy_init");
        f.setopt = Resolve<decltype(f.setopt)>(Curl(), "curl_easy_setopt");
        f.perform = Resolve<decltype(f.perform)>(Curl(), "curl_easy_perform");
        f.getinfo = Resolve<decltype(f.getinfo)>(Curl(), "curl_easy_getinfo");
        f.cleanup = Resolve<decltype(f.cleanup)>(Curl(), "curl_easy_cleanup");
        f.strerror = Resolve<decltype(f.strerror)>(Curl(), "curl_easy_strerror");
        f.slistAppend = Resolve<decltype(f.slistAppend)>(Curl(), "curl_slist_append");
        f.slistFree = Resolve<decltype(f.slistFree)>(Curl(), "curl_slist_free_all");
        // The && chain puts globalInit last, so it is called only when every pointer was found,
        // and only once per process.
        f.ready = f.globalInit && f.init && f.setopt && f.perform && f.getinfo && f.cleanup && f.strerror &&
                  f.slistAppend && f.slistFree && f.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return f;
    }();
    return functions;
}

// State of one request, reached by both callbacks through their user pointer. Either body or file
// is set, never both; request must outlive the transfer.
struct Transfer
{
    const HttpRequest* request = nullptr;
    std::string* body = nullptr;
    std::FILE* file = nullptr;
    std::uint64_t received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const std::uint64_t bytes = static_cast<std::uint64_t>(size) * count;
    // The check comes before storing, so a chunk that would cross the limit is dropped whole. With
    // maxBytes 1048576 and 1048000 received, a chunk of 1000 would make 1049000 and is refused.
    if (transfer.received + bytes > transfer.request->maxBytes) {
        transfer.tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.received += bytes;
    if (transfer.body != nullptr)
        transfer.body->append(data, bytes);
    else if (std::fwrite(data, 1, bytes, transfer.file) != bytes) {
        // curl reports the same code for this stop as for an oversized body; the two flags let
        // Perform tell them apart.
        transfer.writeFailed = true;
        return 0;
    }
    return bytes;
}

// A non-zero return makes curl abort the transfer. Cancel is looked at first, so a cancelled
// request reports no more progress, and a total of 0 means that the size is not known.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<Transfer*>(user);
    const HttpRequest& request = *transfer.request;
    if (request.cancel != nullptr && request.cancel->load())
        return 1;
    if (request.progress && now > 0)
        request.progress(static_cast<std::uint64_t>(now), static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0)));
    return 0;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The host part of "scheme://authority/..." ("" when there is none), with the authority.
bool SplitUrl(const std::string& url, std::string& scheme, std::string& authority)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    scheme = Lower(url.substr(0, colon));
    const std::size_t start = colon + 3;
    // The authority ends at the first "/", "?" or "#", so a port or user name is still part of it.
    // With a five-letter scheme the colon is at 5 and the authority starts at 8.
    const std::size_t end = url.find_first_of("/?#", start);
    authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string HostOf(const std::string& authority)
{
    // An IPv6 host holds colons itself, so it is cut after the bracket and not at the first colon:
    // "[::1]:8080" gives "[::1]", brackets included, the form IsAllowedStoreUrl compares with. A
    // missing "]" gives an empty host, which is refused.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(0, close + 1);
    }
    return Lower(authority.substr(0, authority.find(':')));
}

HttpResult Perform(const HttpRequest& request, Transfer& transfer)
{
    HttpResult result;
    std::string why;
    // Checked before libcurl is touched, so a refused address opens no connection and leaves
    // status at 0.
    if (!IsAllowedStoreUrl(request.url, why)) {
        result.error = why;
        LogError("store", "HTTP GET " + UrlForLog(request.url) + " refused: " + why + "\n");
        return result;
    }
    const CurlFunctions& curl = Functions();
    if (!curl.ready) {
        result.error = "libcurl is not available";
        return result;
    }
    CURL* handle = curl.init();
    if (handle == nullptr) {
        result.error = "libcurl could not make a transfer";
        return result;
    }
    std::string scheme, authority;
    SplitUrl(request.url, scheme, authority);
    // Plain http has passed the check above only for a loopback host, so the scheme alone decides
    // here.
    const bool loopback = scheme == "http";
    curl_slist* headers = nullptr;
    if (!request.bearerToken.empty())
        headers = curl.slistAppend(headers, ("Authorization: Bearer " + request.bearerToken).c_str());

    // setopt is variadic and converts nothing: each value must already have the type curl reads,
    // hence 0L and 1L, the curl_off_t cast and the void pointers. curl copies the address string,
    // but not the header list.
    curl.setopt(handle, CURLOPT_URL, request.url.c_str());
    curl.setopt(handle, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    // A redirect would lead to an address that IsAllowedStoreUrl has not seen. A 3xx answer
    // therefore ends as an error through the status test below.
    curl.setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which matters in a process with several
    // threads.
    curl.setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl.setopt(handle, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl.setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl counts in whole seconds and takes 0 as "no limit", so short values are raised to 1:
    // 15000 ms gives 15, 500 ms gives 1.
    curl.setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, request.stallTimeoutMs / 1000));
    // Stops early when the server announces too large a size; OnData covers answers that announce
    // none.
    curl.setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    if (loopback)
        curl.setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,::1");
    curl.setopt(handle, CURLOPT_WRITEFUNCTION, &OnData);
    curl.setopt(handle, CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    curl.setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl.setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl.setopt(handle, CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    if (headers != nullptr)
        curl.setopt(handle, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl.perform(handle);
    // The status must be read before cleanup destroys the handle, and the header list may be freed
    // only once the handle no longer uses it.
    curl.getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    curl.cleanup(handle);
    if (headers != nullptr)
        curl.slistFree(headers);
    result.bytes = transfer.received;
    result.tooLarge = transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    // The most specific cause comes first, since curl's own text for an aborted write would hide
    // it. A completed transfer with status 404 still fails, as "the server answered 404".
    if (result.tooLarge)
        result.error = "the answer is larger than the " + std::to_string(request.maxBytes) + " bytes expected";
    else if (transfer.writeFailed)
        result.error = "the download could not be written";
    else if (code != CURLE_OK)
        result.error = curl.strerror(code);
    else if (result.status != 200)
        result.error = "the server answered " + std::to_string(result.status);
    result.ok = result.error.empty();
    if (!result.ok)
        LogWarning("store", "HTTP GET " + UrlForLog(request.url) + " failed: " + result.error + "\n");
    return result;
}

} // namespace

bool IsAllowedStoreUrl(const std::string& url, std::string& why)
{
    std::string scheme, authority;
    if (!SplitUrl(url, scheme, authority) || authority.empty()) {
        why = "the address " + UrlForLog(url) + " is not an absolute URL";
        return false;
    }
    if (authority.find('@') != std::string::npos) {
        why = "the address holds a user name or password";
        return false;
    }
    if (url.find_first_of(" \t\r\n") != std::string::npos) {
        why = "the address holds blanks or line breaks";
        return false;
    }
    const std::string host = HostOf(authority);
    if (scheme == "https" && !host.empty())
        return true;
    if (scheme == "http" && (host == "127.0.0.1" || host == "[::1]"))
        return true;
    why = scheme == "http" ? "plain HTTP is only allowed to 127.0.0.1 and ::1, not to " + host
                           : "the scheme \"" + scheme + "\" is not allowed";
    return false;
}

std::string UrlForLog(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

std::string ResolveStoreUrl(const std::string& base, const std::string& reference)
{
    if (reference.find("://") != std::string::npos)
        return reference;
    const std::string folder = UrlForLog(base);
    const std::size_t slash = folder.rfind('/');
    const std::size_t authorityStart = folder.find("://");
    // The last slash belongs to "://" when the base has no path, so the reference is appended
    // after a new slash.
    if (slash == std::string::npos || authorityStart == std::string::npos || slash < authorityStart + 3)
        return folder + "/" + reference;
    // A leading slash replaces the whole path of the base; otherwise only the part after its last
    // slash goes. From "/store/list.json", "a.png" gives "/store/a.png" and "/a.png" gives
    // "/a.png".
    if (!reference.empty() && reference.front() == '/') {
        const std::size_t pathStart = folder.find('/', authorityStart + 3);
        return folder.substr(0, pathStart) + reference;
    }
    return folder.substr(0, slash + 1) + reference;
}

bool StoreHttpClient::IsAvailable()
{
    return Functions().ready;
}

HttpResult StoreHttpClient::Get(const HttpRequest& request, std::string& body)
{
    body.clear();
    Transfer transfer;
    transfer.request = &request;
    transfer.body = &body;
    HttpResult result = Perform(request, transfer);
    // Drops a partial body or the text of an error page, so callers see content only on success.
    if (!result.ok)
        body.clear();
    return result;
}

HttpResult StoreHttpClient::Download(const HttpRequest& request, const std::string& path)
{
    Transfer transfer;
    transfer.request = &request;
    // Opened before Perform, so the file is created or emptied even if the address is then
    // refused. It is closed on every path but not deleted on failure; that is left to the caller.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (file == nullptr) {
        HttpResult result;
        result.error = "cannot write " + path;
        return result;
    }
    transfer.file = file.get();
    HttpResult result = Perform(request, transfer);
    // stdio buffers writes, so a full disk may show only here, after every fwrite succeeded. An
    // earlier error is kept.
    if (std::fflush(file.get()) != 0 && result.ok) {
        result.ok = false;
        result.error = "the download could not be written";
    }
    return result;
}

} // namespace Kestova::SoundStore
