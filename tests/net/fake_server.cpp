// The packaged library is built with these; its types must match.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include "net/fake_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "net/answer_gate.h"

namespace rr::test {

std::string Recorded::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

struct FakeServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mu;
    AnswerGate gate;
    std::map<std::string, Answer> by_path;
    std::map<std::pair<std::string, std::string>, Answer> by_query;
    std::vector<Recorded> log;

    void handle(const httplib::Request& req, httplib::Response& res) {
        Recorded r;
        std::size_t q = req.target.find('?');
        r.path = req.target.substr(0, q);
        r.has_query = q != std::string::npos;
        if (r.has_query) r.query = req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) {
            std::string name = k;
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            r.headers[name] = v;
        }
        Answer a{404, "Not Found"};
        {
            std::lock_guard lock(mu);
            log.push_back(r);
            if (auto it = by_query.find({r.path, r.query}); it != by_query.end())
                a = it->second;
            else if (auto p = by_path.find(r.path); p != by_path.end())
                a = p->second;
        }
        if (a.held) gate.pass();
        res.status = a.status;
        for (const auto& [name, value] : a.headers) res.set_header(name, value);
        if (a.drip) {
            auto body = std::make_shared<std::string>(a.body);
            auto sent = std::make_shared<int>(0);
            res.set_chunked_content_provider(
                "application/json", [this, body, sent](std::size_t, httplib::DataSink& sink) {
                    bool end = gate.wait_released(std::chrono::milliseconds(20)) || ++*sent >= 500;
                    if (end) {
                        sink.write(body->data(), body->size());
                        sink.done();
                    } else {
                        sink.write(" ", 1);
                    }
                    return true;
                });
        } else if (a.chunked) {
            auto body = std::make_shared<std::string>(a.body);
            res.set_chunked_content_provider(
                "application/json", [body](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    std::size_t n = std::min<std::size_t>(4096, body->size() - offset);
                    sink.write(body->data() + offset, n);
                    return true;
                });
        } else {
            res.set_content(a.body, "application/json");
        }
    }
};

FakeServer::FakeServer() : impl_(std::make_unique<Impl>()) {
    impl_->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        impl_->handle(req, res);
    });
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("fake server: no port");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
    impl_->gate.close();
    impl_->server.stop();
    impl_->thread.join();
}

void FakeServer::answer(const std::string& path, Answer a) {
    std::lock_guard lock(impl_->mu);
    impl_->by_path[path] = std::move(a);
}

void FakeServer::answer(const std::string& path, const std::string& query, Answer a) {
    std::lock_guard lock(impl_->mu);
    impl_->by_query[{path, query}] = std::move(a);
}

void FakeServer::release() { impl_->gate.release(); }

bool FakeServer::wait_held(int n) { return impl_->gate.wait_held(n); }

int FakeServer::held() const { return impl_->gate.held(); }

std::string FakeServer::base() const { return "http://127.0.0.1:" + std::to_string(port()); }
int FakeServer::port() const { return impl_->port; }

std::vector<Recorded> FakeServer::requests() const {
    std::lock_guard lock(impl_->mu);
    return impl_->log;
}

int closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(fd);  // bound but never listening: connections are refused
    return port;
}

}  // namespace rr::test
