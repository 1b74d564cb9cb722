#pragma once

#include <string>

struct HttpResponse {
    bool ok = false;  // a response arrived, whatever its status
    long status = 0;
    std::string body;
    std::string error;  // why no response arrived
};

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;  // the whole request, connecting included

    // The limits of the settings "httpConnectTimeoutMs" and "httpTimeoutMs", these defaults where unset.
    static HttpOptions FromSettings();
};

class Http {
public:
    // Blocks until the response or the limit. Only http:// and https:// addresses are fetched, and redirects
    // (at most 5) only to them. Failures are logged as warnings; addresses refused outright as errors.
    static HttpResponse Get(const std::string& url, const HttpOptions& options = {});
};
