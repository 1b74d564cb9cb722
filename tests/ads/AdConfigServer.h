/*
 * Runs a real HTTP server on a background thread, so that tests can download ad configurations
 * without leaving the machine. The constructor returns once the server answers or its wait runs
 * out, and the destructor ends the thread. Requests read body unlocked on server threads, so a
 * test sets it before it sends one.
 */
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// The switches are the text "true", not JSON booleans.
inline const std::string kAllOn =
    R"({"FirstPriorityPause":"Admob","SecondPriorityPause":"Unity","ThirdPriorityPause":"AppLovin",
 "FirstPriorityRewarded":"Unity","FirstPriorityBanner":"AppLovin","FirstPrioritySmallBanner":"Admob",
 "PauseButtonInstertitial":"true","Rewarded":"true","MainBanner":"true","SmallBanner":"true"})";

// Serves ad configurations on loopback: /ok (kAllOn or what a test set), /missing (404), /empty, /hang.
class ConfigServer {
public:
    ConfigServer() {
        server_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server_.Get("/empty",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the reply back for up to 60 × 50 ms = 3 s, and gives up early once the
            // destructor raises stopping_.
            for (int i = 0; i < 60 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content(kAllOn, "application/json");
        });
        // Binding before the thread starts makes the port known to Url at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~ConfigServer() {
        // The flag goes up first so that a waiting /hang handler ends; the join comes last, since
        // destroying a joinable thread would terminate the program.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::string body = kAllOn;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};
