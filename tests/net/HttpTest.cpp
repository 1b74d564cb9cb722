/*
 * Checks Http::Get against real sockets on the loopback interface: what it returns, what it
 * refuses and what it logs. The HttpTest fixture starts an httplib server on its own thread for
 * each test, with one route per behaviour, and tests fetch a route and compare the HttpResponse
 * and the captured log lines. Tests that need no answering server use LoopbackSocket, which can
 * refuse, hang or record a connection attempt. A LogCapture has to exist before the call whose
 * messages it should see. Shutdown has an order too: the waiting handler is released before the
 * server is stopped and its thread joined.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Http.h"
#include "platform/system/Settings.h"
#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// Three million bytes, or at most ten more to finish the last line. That is over the default cap
// of 1 MiB (1,048,576) and under the 4 MiB used below. The lines are numbered so that lost or
// swapped pieces show up in a comparison.
const std::string kLargeBody = [] {
    std::string body;
    for (int i = 0; body.size() < 3'000'000; ++i) body += "lap " + std::to_string(i) + "\n";
    return body;
}();

// A TCP socket on loopback that never accepts. Not listening, connecting to it is refused; listening, a test can
// see whether anything tried to connect, or fill the accept queue so that further connections hang.
class LoopbackSocket {
public:
    // Needs a value of its own because 0 is a real backlog, used below for the shortest queue.
    static constexpr int kNotListening = -1;

    // Port 0 in the zeroed address asks the system for a free port, and getsockname reads back
    // which one it gave. If any step fails, port_ stays 0, so tests assert a port above 0 before
    // they go on.
    explicit LoopbackSocket(int backlog) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        address_.sin_family = AF_INET;
        address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address_;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address_), length) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) != 0 ||
            (backlog != kNotListening && listen(fd_, backlog) != 0))
            return;
        port_ = ntohs(address_.sin_port);
    }
    // Closing the clients as late as this keeps their places in the accept queue taken for the
    // whole test.
    ~LoopbackSocket() {
        for (int client : clients_) close(client);
        if (fd_ >= 0) close(fd_);
    }
    // The object owns its descriptors; a copy would close the same ones a second time.
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

    // A listening socket turns readable when a connection waits to be accepted. Waits up to 100 ms
    // for that, then answers false.
    bool HasPendingConnection() const {
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, 100) > 0;
    }

    // Linux drops the handshake of any further connection while the accept queue is full.
    void FillAcceptQueue() {
        // With a backlog of 0 Linux still queues one connection, so three attempts are enough to
        // fill it. The sockets are non-blocking because the later connects would otherwise hang
        // here, and their results do not matter.
        for (int i = 0; i < 3; ++i) {
            int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (client < 0) continue;
            clients_.push_back(client);
            connect(client, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
    // Used twice: to bind, and, once getsockname has filled in the port, as the target for
    // FillAcceptQueue.
    sockaddr_in address_{};
    std::vector<int> clients_;
};

class HttpTest : public ::testing::Test {
protected:
    // All routes are registered before the server starts to listen, so no request can meet a
    // half-built table.
    void SetUp() override {
        server_.Get("/hello",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such track", "text/plain");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        // A type httplib does not gzip: its compressor takes seconds over a body this size.
        server_.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kLargeBody, "application/octet-stream");
        });
        // Gzipped by httplib (text/plain to a client that accepts it): a few kilobytes that inflate to 16 MiB.
        server_.Get("/inflates", [this](const httplib::Request& req, httplib::Response& res) {
            // Noted so that the test can tell a compressed transfer took place. If the client did
            // not ask for gzip, the body would travel at full size and the case would only repeat
            // the streamed ones.
            acceptedGzip_ = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
            res.set_content(std::string(16 << 20, 'a'), "text/plain");
        });
        // No declared length: the size is only known as the bytes arrive.
        server_.Get("/undeclared", [](const httplib::Request&, httplib::Response& res) {
            // httplib calls this again and again with the number of bytes sent so far. Each call
            // writes up to 64 KiB, the last one only the remainder, and the call after that ends
            // the body.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= kLargeBody.size()) {
                    sink.done();
                    return true;
                }
                size_t piece = std::min<size_t>(64 << 10, kLargeBody.size() - offset);
                return sink.write(kLargeBody.data() + offset, piece);
            });
        });
        server_.Get("/agent", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent"), "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Waits far longer than the client's limit in the timeout test, yet ends at once when
            // TearDown sets stopping_. The predicate also covers a flag set before the wait began.
            released_.wait_for(lock, 10s, [this] { return stopping_; });
            res.set_content("too late", "text/plain");
        });
        // /hops/N answers after N redirects.
        server_.Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // Counts down by one per redirect: /hops/2 leads to /hops/1, then /hops/0, which
            // answers. The pattern lets only digits through to stoi.
            int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("arrived", "text/plain");
            else
                res.set_redirect("/hops/" + std::to_string(left - 1));
        });
        server_.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/hello");
        });

        // Binding comes before the thread starts, so the port is known to the test, and the
        // system's choice keeps parallel runs from clashing.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Polls for up to 5 seconds (500 times 10 ms) until the server thread is listening; a
        // request sent earlier could fail for no reason of its own.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(server_.is_running());
    }

    // Runs even if SetUp failed an assertion, in which case the thread may never have started;
    // hence the joinable check.
    void TearDown() override {
        {
            // The flag changes under the lock so that the /slow handler cannot miss the wake-up
            // between testing it and going to sleep. Without the release, joining the thread could
            // take until that handler's 10 seconds are over.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by mutex_, as the handler reads it on a server thread.
    bool stopping_ = false;
    // Atomic because a server thread writes it and the test reads it without the mutex.
    std::atomic<bool> acceptedGzip_ = false;
};

// Linux lists each mapped library with its path in this file, so a loaded libcurl shows up by
// name. A file that cannot be opened also gives false.
bool WebLibraryLoaded() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libcurl") != std::string::npos) return true;
    return false;
}

// Every run pays for the web library's RAM from the moment it is loaded; most runs never fetch anything.
TEST_F(HttpTest, TheWebLibraryIsLoadedByTheFirstRequestOnly) {
    // ctest runs each test in a process of its own; run with others, an earlier request may have loaded it.
    if (WebLibraryLoaded()) GTEST_SKIP() << "a request earlier in this process loaded it";
    HttpOptions options;
    // A limit of 0 makes Get refuse the request. The route itself would answer, so the refusal
    // comes from the options alone and must not load the library.
    options.connectTimeoutMs = 0;
    EXPECT_FALSE(Http::Get(Url("/hello"), options).ok) << "refused before anything is fetched";
    EXPECT_FALSE(WebLibraryLoaded());
    HttpResponse response = Http::Get(Url("/hello"));
    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_EQ(response.body, "hello");
    EXPECT_TRUE(WebLibraryLoaded());
}

TEST_F(HttpTest, AnyResponseIsOkWithItsStatusAndBody) {
    struct Case {
        std::string path;
        long status;
        // A reference, to avoid copying the large body. The strings therefore need names and must
        // outlive the cases; a temporary would be gone before the loop reads it.
        const std::string& body;
    };
    const std::string hello = "hello", missing = "no such track", oops = "oops";
    const std::vector<Case> cases = {
        {"/hello", 200, hello},
        {"/missing", 404, missing},
        {"/broken", 500, oops},
        {"/large", 200, kLargeBody},
    };
    LogCapture log;
    HttpOptions roomy;
    // 4 MiB, since the large body would not pass the default cap.
    roomy.maxBodyBytes = 4 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResponse response = Http::Get(Url(c.path), roomy);
        EXPECT_TRUE(response.ok);
        EXPECT_EQ(response.status, c.status);
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not three million
        // bytes.
        EXPECT_TRUE(response.body == c.body) << "body of " << response.body.size() << " bytes";
        EXPECT_EQ(response.error, "");
    }
    // Error statuses such as 404 and 500 are still answers, so they leave no message in the log.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(HttpTest, BodiesOverTheCapAreRefusedWhetherDeclaredStreamedOrInflated) {
    struct Case {
        const char* path;
        long long cap;
        bool fits;
    };
    for (const Case& c : {
             Case{"/large", 1 << 20, false},       // declared length over the 1 MiB default
             Case{"/undeclared", 1 << 20, false},  // no length given: stopped as the bytes arrive
             Case{"/inflates", 1 << 20, false},    // small on the wire, 16 MiB once inflated
             Case{"/large", static_cast<long long>(kLargeBody.size()), true},  // exactly the cap
             Case{"/large", static_cast<long long>(kLargeBody.size()) - 1, false},
             Case{"/undeclared", static_cast<long long>(kLargeBody.size()) - 1, false},
             Case{"/inflates", 17 << 20, true},
         }) {
        SCOPED_TRACE(std::string(c.path) + " cap " + std::to_string(c.cap));
        LogCapture log;
        HttpOptions options;
        // Rows with a cap of 1 MiB leave the option alone, so they test the built-in default and
        // not merely an equal value.
        if (c.cap != HttpOptions{}.maxBodyBytes) options.maxBodyBytes = c.cap;
        HttpResponse response = Http::Get(Url(c.path), options);
        EXPECT_EQ(response.ok, c.fits) << response.error;
        if (c.fits) continue;
        std::string error = "the response body is larger than " + std::to_string(c.cap) + " bytes";
        EXPECT_EQ(response.error, error);
        EXPECT_TRUE(response.body.empty()) << "no part of a refused body is handed on";
        EXPECT_TRUE(log.Contains(LogLevel::Warning, error));
    }
    // Checked after the loop because the flag is set by the /inflates rows.
    EXPECT_TRUE(acceptedGzip_) << "the inflating case asked for a compressed body";
}

TEST_F(HttpTest, TimeLimitsBelowOneMillisecondAreRefusedNotTakenAsNoLimit) {
    // Covers a total limit of 0, a connect limit of 0 and a negative total, each beside a valid
    // partner. To libcurl a total of 0 would mean no limit.
    for (auto [connect, total] : {std::pair{5000L, 0L}, std::pair{0L, 5000L}, std::pair{5000L, -1L}}) {
        SCOPED_TRACE(std::to_string(connect) + " / " + std::to_string(total));
        LogCapture log;
        HttpOptions options;
        options.connectTimeoutMs = connect;
        options.totalTimeoutMs = total;
        // The address is a working one, so only the limits can make this fail.
        HttpResponse response = Http::Get(Url("/hello"), options);
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.error, "time limits must be at least 1 ms");
        EXPECT_TRUE(log.Contains(LogLevel::Error, "time limits must be at least 1 ms"));
    }
}

TEST(HttpSettings, LimitsBelowTheirMinimumAreReportedAndTheDefaultsKept) {
    struct Case {
        const char* assignment;
        const char* error;  // empty: taken
    };
    // Values outside a setting's declared range are refused as they are set, and the defaults stay; what
    // passes the declaration but not HTTP (beyond a long) is refused when HTTP reads it.
    for (const Case& c : {
             Case{"httpTimeoutMs=250", ""},
             Case{"httpTimeoutMs=0", "httpTimeoutMs needs a whole number of at least 1 ms, got 0; keeping the default"},
             Case{"httpTimeoutMs=-1", "httpTimeoutMs needs a whole number of at least 1 ms, got -1"},
             Case{"httpTimeoutMs=0.5", "httpTimeoutMs needs a whole number of at least 1 ms, got 0.5"},
             Case{"httpConnectTimeoutMs=1e30", "setting httpConnectTimeoutMs needs a whole number of at least 1"},
             Case{"httpMaxBodyBytes=2048", ""},
             Case{"httpMaxBodyBytes=-5", "httpMaxBodyBytes needs a whole number of at least 0 bytes, got -5"},
         }) {
        SCOPED_TRACE(c.assignment);
        Settings::Clear();
        // Placed before ApplyOverride because values outside the declared range are reported
        // there, not when the options are read.
        LogCapture log;
        // True even for a value that is refused, so the result cannot tell whether it was taken;
        // the log and the options below do.
        ASSERT_TRUE(Settings::ApplyOverride(c.assignment));
        HttpOptions options = HttpOptions::FromSettings();
        if (*c.error == '\0') {
            EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
            // The two accepted rows set different options, so either value is enough: 250 for the
            // timeout or 2048 for the body cap.
            EXPECT_TRUE(options.totalTimeoutMs == 250 || options.maxBodyBytes == 2048);
        } else {
            // Either level will do, since the message may come from setting the value or from
            // reading it.
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error) || log.Contains(LogLevel::Warning, c.error));
            EXPECT_EQ(options.totalTimeoutMs, 10000);
            EXPECT_EQ(options.connectTimeoutMs, 5000);
            EXPECT_EQ(options.maxBodyBytes, 1 << 20);
        }
    }
    // Settings outlive the test, so the last override must not reach tests that run later in the
    // same process.
    Settings::Clear();
}

TEST_F(HttpTest, SchemeIsCaseInsensitiveAndTheUserAgentNamesTheGame) {
    // Put together by hand because Url() writes the scheme in lower case.
    HttpResponse response = Http::Get("HTTP://127.0.0.1:" + std::to_string(port_) + "/agent");
    ASSERT_TRUE(response.ok) << response.error;
    // Two adjacent string literals joined by the compiler, so PITLANE_VERSION has to be a quoted
    // string.
    EXPECT_EQ(response.body, "Pitlane/" PITLANE_VERSION);
}

TEST_F(HttpTest, RedirectsAreFollowedUpToFiveAndOnlyToHttp) {
    // Five redirects, from /hops/5 down to /hops/0, just reach the limit; /hops/6 needs one more
    // and fails.
    HttpResponse five = Http::Get(Url("/hops/5"));
    EXPECT_TRUE(five.ok) << five.error;
    EXPECT_EQ(five.status, 200);
    EXPECT_EQ(five.body, "arrived");

    LogCapture log;
    HttpResponse six = Http::Get(Url("/hops/6"));
    EXPECT_FALSE(six.ok);
    EXPECT_NE(six.error.find("Maximum (5) redirects"), std::string::npos) << six.error;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, Url("/hops/6")));

    HttpResponse ftp = Http::Get(Url("/to-ftp"));
    EXPECT_FALSE(ftp.ok);
    // The first hop is plain HTTP and is followed; the scheme of its target is what gets refused.
    // The wording is libcurl's own.
    EXPECT_NE(ftp.error.find("Protocol \"ftp\" not supported"), std::string::npos) << ftp.error;
}

TEST_F(HttpTest, AServerThatNeverAnswersTimesOut) {
    LogCapture log;
    HttpOptions options;
    options.totalTimeoutMs = 300;
    auto start = std::chrono::steady_clock::now();
    HttpResponse response = Http::Get(Url("/slow"), options);
    auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "timed out after 300 ms");
    // Well under the 10 seconds the handler may wait, so a pass means the client gave up by
    // itself.
    EXPECT_LT(elapsed, 3s);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "timed out after 300 ms"));
}

TEST(Http, AClosedPortFailsWithCurlsReason) {
    // Bound but not listening: the port stays reserved, so no other process can take it and
    // answer.
    LoopbackSocket closed(LoopbackSocket::kNotListening);
    ASSERT_GT(closed.port(), 0);
    std::string url = "http://" + closed.HostPort() + "/hello?token=secret";
    LogCapture log;

    HttpResponse response = Http::Get(url);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("Couldn't connect"), std::string::npos) << response.error;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, response.error));
    // The log must name the address well enough to find it, but without its query string, which
    // may carry private values.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "/hello"));
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "secret"));
}

TEST(Http, AConnectionThatNeverCompletesHitsTheConnectLimit) {
    LoopbackSocket full(0);
    ASSERT_GT(full.port(), 0);
    // Comes before the request, which needs to find the queue already full for its handshake to
    // hang.
    full.FillAcceptQueue();
    HttpOptions options;
    // Far below the total limit, so the error text and the elapsed time both show which limit
    // ended the request.
    options.connectTimeoutMs = 200;
    options.totalTimeoutMs = 5000;
    LogCapture log;

    auto start = std::chrono::steady_clock::now();
    HttpResponse response = Http::Get("http://" + full.HostPort() + "/", options);
    auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.error, "could not connect within 200 ms");
    EXPECT_LT(elapsed, 3s);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, response.error));
}

TEST(Http, OnlyHttpAndHttpsAddressesAreFetched) {
    // A port that does listen, so an attempt to connect would succeed and leave a trace for the
    // check at the end.
    LoopbackSocket listener(4);
    ASSERT_GT(listener.port(), 0);
    std::string hostPort = listener.HostPort();
    struct Case {
        std::string url;
        std::string error;
    };
    // The scheme is reported in lower case however it was written. "httpx" shows that starting
    // with "http" is not enough, and a bare host and port shows that the part before the colon is
    // not mistaken for a scheme.
    const std::vector<Case> cases = {
        {"ftp://" + hostPort + "/file", "unsupported address scheme: ftp"},
        {"FTP://" + hostPort + "/file", "unsupported address scheme: ftp"},
        {"gopher://" + hostPort + "/", "unsupported address scheme: gopher"},
        {"file:///etc/hostname", "unsupported address scheme: file"},
        {"javascript:alert(1)", "unsupported address scheme: javascript"},
        {"httpx://" + hostPort + "/", "unsupported address scheme: httpx"},
        {hostPort + "/hello", "address has no scheme"},
        {"", "empty address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        LogCapture log;
        HttpResponse response = Http::Get(c.url);
        EXPECT_FALSE(response.ok);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_EQ(response.error, c.error);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
    }
    // One check after the loop covers every case, because nothing accepts connections here and an
    // attempt from an earlier case would still be queued.
    EXPECT_FALSE(listener.HasPendingConnection());
}

}  // namespace
