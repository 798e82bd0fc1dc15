// A real HTTP server on 127.0.0.1 for the tests of the network code: answers
// per path (and, when given, exact query) and records every request.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rr::test {

struct Answer {
    int status = 200;
    std::string body;
    // Waits this long before answering (a stalled server).
    std::chrono::milliseconds delay{0};
    // Sends the body in chunks, without Content-Length.
    bool chunked = false;
    // Sends one blank a moment until release() (or ten seconds), then the
    // body: an answer that never stalls and never ends.
    bool drip = false;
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
    // Lets dripping answers end.
    void release();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that nothing listens on.
int closed_port();

}  // namespace rr::test
