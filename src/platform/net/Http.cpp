#include "platform/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>
#include <memory>

#include "platform/core/Log.h"
#include "platform/system/Settings.h"

namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kProtocols = "http,https";
constexpr const char* kUserAgent = "Pitlane/" PITLANE_VERSION;

// libcurl and the twenty-odd libraries behind it (TLS, Kerberos, LDAP, ...) take about 6 MB of RAM in every
// run that links them, while most runs never fetch anything (races, the menus without ads): the library is
// opened when the first request is made, and stays open.
struct Curl {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* curl) = nullptr;
    CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
    void (*easy_cleanup)(CURL* curl) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    std::string error;  // why it could not be used; empty when it can
};

template <class Function>
void Bind(void* library, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && error.empty()) error = std::string("libcurl has no ") + name;
}

const Curl& TheCurl() {
    static const Curl curl = [] {
        Curl made;
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            made.error = std::string("libcurl could not be loaded: ") + (why ? why : "libcurl.so.4 not found");
            return made;
        }
        Bind(library, "curl_global_init", made.global_init, made.error);
        Bind(library, "curl_easy_init", made.easy_init, made.error);
        Bind(library, "curl_easy_setopt", made.easy_setopt, made.error);
        Bind(library, "curl_easy_perform", made.easy_perform, made.error);
        Bind(library, "curl_easy_getinfo", made.easy_getinfo, made.error);
        Bind(library, "curl_easy_cleanup", made.easy_cleanup, made.error);
        Bind(library, "curl_easy_strerror", made.easy_strerror, made.error);
        if (made.error.empty())
            if (CURLcode init = made.global_init(CURL_GLOBAL_DEFAULT); init != CURLE_OK)
                made.error = std::string("curl could not start: ") + made.easy_strerror(init);
        return made;
    }();
    return curl;
}

struct EasyCleanup {
    void operator()(CURL* curl) const { TheCurl().easy_cleanup(curl); }
};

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

    const Curl& lib = TheCurl();
    if (!lib.error.empty()) return Failure(url, lib.error, LogLevel::Error);
    std::unique_ptr<CURL, EasyCleanup> curl(lib.easy_init());
    if (!curl) return Failure(url, "curl could not start a request", LogLevel::Error);

    HttpResponse response;
    char message[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    lib.easy_setopt(handle, CURLOPT_URL, url.c_str());
    lib.easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    lib.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kProtocols);
    lib.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    lib.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    lib.easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    // Timeouts otherwise use SIGALRM, which is unsafe with threads.
    lib.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    lib.easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    // Empty: offer every encoding this curl can decode.
    lib.easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    Transfer transfer{&response.body, options.maxBodyBytes};
    lib.easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    lib.easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // A declared size over the cap is refused before any of it is read.
    lib.easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    lib.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, CheckReceived);
    lib.easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    lib.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(handle, CURLOPT_ERRORBUFFER, message);

    auto start = std::chrono::steady_clock::now();
    CURLcode code = lib.easy_perform(handle);
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        response.body.clear();
        return Failure(url, "the response body is larger than " + std::to_string(options.maxBodyBytes) + " bytes",
                       LogLevel::Warning);
    }
    if (code == CURLE_OPERATION_TIMEDOUT)
        return Failure(url, TimeoutText(std::chrono::steady_clock::now() - start, options), LogLevel::Warning);
    if (code != CURLE_OK)
        return Failure(url, message[0] ? std::string(message) : lib.easy_strerror(code), LogLevel::Warning);

    response.ok = true;
    lib.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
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
