// Every HTTP request of the program goes through the engine's request
// (src/sources), which gives it its headers, redaction, time limits, cancel,
// retries and Italian texts: outside the engine and the client itself
// (src/net), nothing calls the client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path SRC = fs::path(RR_SOURCE_DIR) / "src";

// "file:line: text" of every call of the client in text, a file of src/ at
// relative; none for the engine's and the client's own files.
std::vector<std::string> client_calls(const fs::path& relative, const std::string& text) {
    const std::string top = relative.begin()->string();
    if (top == "sources" || top == "net") return {};
    static const std::regex call(R"re(net::http_|\bhttp_(get|post_form)\s*\()re");
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (std::regex_search(line, call))
            out.push_back(relative.string() + ":" + std::to_string(n) + ": " + line);
    return out;
}

TEST(HttpCalls, OnlyTheEngineCallsTheClient) {
    std::vector<std::string> found;
    int read = 0;
    for (const auto& e : fs::recursive_directory_iterator(SRC)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        ++read;
        for (std::string& f : client_calls(fs::relative(e.path(), SRC), text.str()))
            found.push_back(std::move(f));
    }
    ASSERT_GT(read, 100) << SRC;
    EXPECT_EQ(found, std::vector<std::string>{});
}

TEST(HttpCalls, ACallPastTheEngineIsFoundAndNamed) {
    const std::string past =
        "#include \"net/http.h\"\n"
        "auto r = rr::net::http_get(url, {});\n"
        "using namespace rr::net;\n"
        "auto t = http_post_form (url, h, form);\n"
        "// http_get is what the engine calls\n";
    EXPECT_EQ(client_calls("channels/direct.cpp", past),
              (std::vector<std::string>{
                  "channels/direct.cpp:2: auto r = rr::net::http_get(url, {});",
                  "channels/direct.cpp:4: auto t = http_post_form (url, h, form);"}));
    EXPECT_EQ(client_calls("sources/source.cpp", past), std::vector<std::string>{});
    EXPECT_EQ(client_calls("net/http.cpp", past), std::vector<std::string>{});
    EXPECT_EQ(client_calls("files/ical_import.cpp", "source_fetch(d, c, address, call);\n"),
              std::vector<std::string>{});
}

}  // namespace
