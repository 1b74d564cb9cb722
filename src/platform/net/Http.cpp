#include "platform/net/Http.h"

#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/system/Settings.h"

namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kProtocols = "http,https";
constexpr const char* kUserAgent = "Pitlane/" PITLANE_VERSION;

struct EasyCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

CURLcode GlobalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

// The scheme in lower case, or empty when the address does not start with one.
std::string SchemeOf(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// Query strings can carry tokens; the log gets the address without them.
std::string ForLog(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

HttpResponse Failure(const std::string& url, std::string error, LogLevel level) {
    Log::Write(level, "Http: GET " + ForLog(url) + " failed: " + error);
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

struct Transfer {
    std::string* body;
    long long maxBodyBytes;
    bool tooLarge = false;
};

// Receives the body as decoded, so the cap holds for what a compressed body inflates to.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (static_cast<long long>(transfer->body->size() + bytes) > transfer->maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    try {
        transfer->body->append(data, bytes);
        return bytes;
    } catch (...) {
        // Anything short of the full count makes curl stop with a write error; an exception must not cross C.
        return 0;
    }
}

// Counts the bytes as they arrive, before any decoding.
int CheckReceived(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (received <= transfer->maxBodyBytes) return 0;
    transfer->tooLarge = true;
    return 1;
}

std::string TimeoutText(std::chrono::steady_clock::duration elapsed, const HttpOptions& options) {
    // Code 28 stands for both limits. The whole-request limit cannot strike before it has run out (curl's clock
    // starts after ours and rounds to the millisecond), so anything earlier was the connect limit.
    long elapsedMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    if (options.totalTimeoutMs > 0 && elapsedMs + 1 >= options.totalTimeoutMs)
        return "timed out after " + std::to_string(options.totalTimeoutMs) + " ms";
    if (options.connectTimeoutMs > 0)
        return "could not connect within " + std::to_string(options.connectTimeoutMs) + " ms";
    return "could not connect in time";
}

}  // namespace

HttpResponse Http::Get(const std::string& url, const HttpOptions& options) {
    if (url.empty()) return Failure(url, "empty address", LogLevel::Error);
    std::string scheme = SchemeOf(url);
    if (scheme.empty()) return Failure(url, "address has no scheme", LogLevel::Error);
    if (scheme != "http" && scheme != "https")
        return Failure(url, "unsupported address scheme: " + scheme, LogLevel::Error);

    if (options.connectTimeoutMs < 1 || options.totalTimeoutMs < 1)
        return Failure(url, "time limits must be at least 1 ms", LogLevel::Error);
    if (options.maxBodyBytes < 0) return Failure(url, "the body limit must not be negative", LogLevel::Error);

    if (CURLcode init = GlobalInit(); init != CURLE_OK)
        return Failure(url, std::string("curl could not start: ") + curl_easy_strerror(init), LogLevel::Error);
    std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
    if (!curl) return Failure(url, "curl could not start a request", LogLevel::Error);

    HttpResponse response;
    char message[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    // Timeouts otherwise use SIGALRM, which is unsafe with threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    // Empty: offer every encoding this curl can decode.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    Transfer transfer{&response.body, options.maxBodyBytes};
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // A declared size over the cap is refused before any of it is read.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckReceived);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);

    auto start = std::chrono::steady_clock::now();
    CURLcode code = curl_easy_perform(handle);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.body.clear();
        return Failure(url, "the response body is larger than " + std::to_string(options.maxBodyBytes) + " bytes",
                       LogLevel::Warning);
    }
    if (code == CURLE_OPERATION_TIMEDOUT)
        return Failure(url, TimeoutText(std::chrono::steady_clock::now() - start, options), LogLevel::Warning);
    if (code != CURLE_OK)
        return Failure(url, message[0] ? std::string(message) : curl_easy_strerror(code), LogLevel::Warning);

    response.ok = true;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

namespace {

// A whole-number setting of at least `minimum`; anything else is reported and `fallback` stays.
template <class T>
T SettingAtLeast(const char* key, T fallback, T minimum) {
    std::string text = Settings::GetString(key);
    if (text.empty()) return fallback;
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > std::numeric_limits<T>::max()) {
        Log::Error(std::string("setting ") + key + " needs a whole number of at least " + std::to_string(minimum) +
                   ", got '" + text + "': using " + std::to_string(fallback));
        return fallback;
    }
    return static_cast<T>(value);
}

}  // namespace

HttpOptions HttpOptions::FromSettings() {
    HttpOptions options;
    options.connectTimeoutMs = SettingAtLeast("httpConnectTimeoutMs", options.connectTimeoutMs, 1L);
    options.totalTimeoutMs = SettingAtLeast("httpTimeoutMs", options.totalTimeoutMs, 1L);
    options.maxBodyBytes = SettingAtLeast("httpMaxBodyBytes", options.maxBodyBytes, 0LL);
    return options;
}
