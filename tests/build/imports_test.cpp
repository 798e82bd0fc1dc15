// The drawing of the imports: which room of src/ includes which. The layers'
// targets already refuse an include against them; this also keeps the rooms
// of one layer (the window's frame, widgets, tabs...) free of cycles, and
// leaves the drawing as imports.dot in the build folder, wherever it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path SRC = fs::path(RR_SOURCE_DIR) / "src";

// "ui/tabs", "reports/pdf", "model": the folder, and the room within the two
// layers that have rooms.
std::string room_of(const fs::path& relative) {
    auto it = relative.begin();
    std::string top = it->string();
    if ((top == "ui" || top == "reports") && std::next(it) != relative.end() &&
        std::next(std::next(it)) != relative.end())
        return top + "/" + std::next(it)->string();
    return top;
}

using Graph = std::map<std::string, std::map<std::string, int>>;

Graph read_imports() {
    Graph g;
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (const auto& e : fs::recursive_directory_iterator(SRC)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string from = room_of(fs::relative(e.path(), SRC));
        g[from];
        std::ifstream in(e.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const fs::path target = SRC / m[1].str();
            if (!fs::exists(target)) continue;
            const std::string to = room_of(fs::relative(target, SRC));
            if (to != from) ++g[from][to];
        }
    }
    return g;
}

// A cycle as "a -> b -> a", or empty.
std::string find_cycle(const Graph& g) {
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::string found;
    std::function<bool(const std::string&)> visit = [&](const std::string& v) {
        state[v] = 1;
        path.push_back(v);
        auto it = g.find(v);
        if (it != g.end())
            for (const auto& [w, n] : it->second) {
                if (state[w] == 1) {
                    auto from = std::find(path.begin(), path.end(), w);
                    for (; from != path.end(); ++from) found += *from + " -> ";
                    found += w;
                    return true;
                }
                if (state[w] == 0 && visit(w)) return true;
            }
        path.pop_back();
        state[v] = 2;
        return false;
    };
    for (const auto& [v, edges] : g)
        if (state[v] == 0 && visit(v)) return found;
    return "";
}

std::string dot_of(const Graph& g) {
    std::ostringstream out;
    out << "digraph imports {\n  rankdir=BT;\n";
    for (const auto& [from, edges] : g)
        for (const auto& [to, n] : edges)
            out << "  \"" << from << "\" -> \"" << to << "\" [label=" << n << "];\n";
    out << "}\n";
    return out.str();
}

TEST(Imports, NoRoomOfSrcIncludesItselfBackThroughAnother) {
    const Graph g = read_imports();
    ASSERT_GT(g.size(), 10u) << SRC;
    std::ofstream(fs::path(RR_BINARY_DIR) / "imports.dot") << dot_of(g);
    EXPECT_EQ(find_cycle(g), "");
}

TEST(Imports, ACycleIsFoundAndNamed) {
    const Graph g = {{"ui/frame", {{"ui/tabs", 1}}},
                     {"ui/tabs", {{"ui/widgets", 3}}},
                     {"ui/widgets", {{"ui/frame", 2}}}};
    EXPECT_EQ(find_cycle(g), "ui/frame -> ui/tabs -> ui/widgets -> ui/frame");
    EXPECT_EQ(find_cycle({{"a", {{"b", 1}}}, {"b", {}}}), "");
}

TEST(Imports, TheEngineAndItsAdaptersIncludeNoLayerAboveThem) {
    const Graph g = read_imports();
    const std::set<std::string> above = {"cli",      "ui/frame", "ui/tabs",
                                         "ui/pages", "app",      "reports/pdf"};
    for (const char* low : {"sources", "lodgify", "channels", "files"}) {
        auto it = g.find(low);
        ASSERT_NE(it, g.end()) << low;
        for (const auto& [to, n] : it->second) EXPECT_FALSE(above.count(to)) << low << " -> " << to;
    }
    // The adapters stand beside each other, not on each other.
    for (const char* a : {"lodgify", "channels", "files"})
        for (const char* b : {"lodgify", "channels", "files"})
            if (std::string(a) != b) {
                EXPECT_FALSE(g.at(a).count(b)) << a << " -> " << b;
            }
}

}  // namespace
