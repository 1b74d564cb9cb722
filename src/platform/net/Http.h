#pragma once

#include <string>

struct HttpResponse {
    bool ok = false;  // a response arrived, whatever its status
    long status = 0;
    std::string body;
    std::string error;  // why no response arrived
};

struct HttpOptions {
    // Both at least 1 ms: curl reads 0 as no limit at all, so such a request is refused.
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;  // the whole request, connecting included
    // The most body bytes taken, both as they arrive and once decompressed: a small gzip body can inflate to
    // gigabytes.
    long long maxBodyBytes = 1 << 20;

    // The limits of the settings "httpConnectTimeoutMs", "httpTimeoutMs" and "httpMaxBodyBytes", these defaults
    // where unset; a value below the minimum is reported and the default used.
    static HttpOptions FromSettings();
};

class Http {
public:
    // Blocks until the response or the limit. Only http:// and https:// addresses are fetched, and redirects
    // (at most 5) only to them. Failures are logged as warnings; addresses refused outright as errors.
    static HttpResponse Get(const std::string& url, const HttpOptions& options = {});
};
