// A real HTTP server on 127.0.0.1 for the tests of the network code: answers
// per path (and, when given, exact query) and records every request.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rr::test {

struct Answer {
    int status = 200;
    std::string body;
    // Waits for release() before answering (a stalled server, for as long
    // as the test wants).
    bool held = false;
    // Sends the body in chunks, without Content-Length.
    bool chunked = false;
    // Sends one blank every 20 ms until release() (or ten seconds), then
    // the body: an answer that never stalls and never ends.
    bool drip = false;
    // Extra headers of the answer ("Location" of a redirect...).
    std::vector<std::pair<std::string, std::string>> headers = {};
};

struct Recorded {
    std::string path;   // as sent, not decoded
    std::string query;  // the exact text after "?", empty when none
    bool has_query = false;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string header(const std::string& lower_name) const;
};

class FakeServer {
  public:
    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Unknown paths get 404 "Not Found".
    void answer(const std::string& path, Answer a);
    void answer(const std::string& path, const std::string& query, Answer a);

    std::string base() const;  // "http://127.0.0.1:{port}"
    int port() const;
    std::vector<Recorded> requests() const;
    // Lets the held answers go, and every later one; dripping answers end.
    void release();
    // Until n requests wait on held answers at once (false after ten
    // seconds): the program's request is under way. A window test, whose
    // requests need the event loop, spins it until held() says so instead.
    bool wait_held(int n = 1);
    int held() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that nothing listens on.
int closed_port();

}  // namespace rr::test
