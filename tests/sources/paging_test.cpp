#include "sources/paging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rr {
namespace {

// A list of n records {"id": i} served size a page, with the answer
// decorated by shape(answer, page, more).
struct Pages {
    using Shape = std::function<void(Json&, std::size_t, bool)>;
    Pages(std::size_t n_, std::size_t size_, Shape shape_ = {}, bool ignore = false)
        : n(n_), size(size_), shape(std::move(shape_)), ignore_paging(ignore) {}
    std::size_t n, size;
    Shape shape;
    bool ignore_paging;  // answers the first page every time
    std::vector<std::size_t> asked;

    Json operator()(std::size_t page) {
        asked.push_back(page);
        std::size_t p = ignore_paging ? 0 : page;
        Json items = Json::array();
        for (std::size_t i = p * size; i < n && items.size() < size; ++i)
            items.push_back({{"id", i}});
        Json answer = {{"items", items}};
        if (shape) shape(answer, p, (p + 1) * size < n);
        return answer;
    }
};

Json items_of(const Json& a) { return a.at("items"); }
std::string id_of(const Json& r) { return r.at("id").dump(); }

TEST(ReadPages, StopsOnTheServicesOwnSignal) {
    struct Case {
        const char* name;
        PageSignalReader signal;
        std::function<void(Json&, std::size_t, bool)> shape;
        std::size_t n, expected_pages;
    } cases[] = {
        // Beds24: full pages, then the flag says no more.
        {"flag", next_flag_signal("pages.nextPageExists"),
         [](Json& a, std::size_t, bool more) {
             a["pages"] = {{"nextPageExists", more}};
         },
         30, 3},
        // Lodgify with includeCount: the total is reached on a full page.
        {"total", total_signal("count"), [](Json& a, std::size_t, bool) { a["count"] = 30; }, 30,
         3},
        // Smoobu: the page count.
        {"page count", page_count_signal("page_count"),
         [](Json& a, std::size_t, bool) { a["page_count"] = 3; }, 30, 3},
        // A next-page link (null on the last page) when no flag is given.
        {"link", next_flag_signal("pages.nextPageExists", "pages.nextPageLink"),
         [](Json& a, std::size_t p, bool more) {
             a["pages"] = {
                 {"nextPageLink", more ? Json("?page=" + std::to_string(p + 2)) : Json()}};
         },
         25, 3},
        // No signal in the answer (count null): a short page ends the list.
        {"short page", total_signal("count"),
         [](Json& a, std::size_t, bool) { a["count"] = nullptr; }, 25, 3},
        {"no signal at all", nullptr, nullptr, 25, 3},
    };
    for (Case& c : cases) {
        Pages pages{c.n, 10, c.shape};
        PagedRecords r = read_pages({10, c.signal}, std::ref(pages), items_of, id_of);
        EXPECT_EQ(r.records.size(), c.n) << c.name;
        EXPECT_EQ(r.pages, c.expected_pages) << c.name;
        EXPECT_FALSE(r.capped) << c.name;
    }
}

TEST(ReadPages, TheFlagOutweighsAShortPage) {
    // A service that gives fewer than asked (Lodgify answers 50 to a size of
    // 100) but says there is more.
    Pages pages{120, 50, [](Json& a, std::size_t, bool more) {
                    a["pages"] = {{"nextPageExists", more}};
                }};
    PagedRecords r = read_pages({100, next_flag_signal("pages.nextPageExists")}, std::ref(pages),
                                items_of, id_of);
    EXPECT_EQ(r.records.size(), 120u);
    EXPECT_EQ(pages.asked, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(ReadPages, AServiceThatIgnoresThePagingIsReadOnce) {
    Pages pages{100, 10, [](Json& a, std::size_t, bool) { a["count"] = 100; }, true};
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    PagedRecords r = read_pages({10, total_signal("count")}, std::ref(pages), items_of, id_of,
                                [&](std::size_t p, std::size_t n) { seen.emplace_back(p, n); });
    EXPECT_EQ(r.records.size(), 10u);
    EXPECT_EQ(pages.asked.size(), 2u);
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 10}, {2, 10}}));
}

TEST(ReadPages, StopsAtTheCapAndSaysSo) {
    Pages pages{1000, 100, [](Json& a, std::size_t, bool more) {
                    a["pages"] = {{"nextPageExists", more}};
                }};
    PagedRecords r = read_pages({100, next_flag_signal("pages.nextPageExists"), 250},
                                std::ref(pages), items_of, id_of);
    EXPECT_EQ(r.records.size(), 250u);
    EXPECT_TRUE(r.capped);
    EXPECT_EQ(pages.asked.size(), 3u);
}

TEST(ReadPages, RecordsWithoutIdentityAreKeptOnceEach) {
    int calls = 0;
    auto fetch = [&](std::size_t) {
        ++calls;
        return Json{{"items", Json::array({{{"a", 1}}, {{"a", 2}}, {{"a", 1}}})}};
    };
    PagedRecords r = read_pages({10, nullptr}, fetch, items_of, [](const Json&) { return ""; });
    EXPECT_EQ(r.records.size(), 2u);
    EXPECT_EQ(calls, 1);
}

TEST(StayInWindow, TouchingTheWindowIsEnough) {
    EXPECT_TRUE(stay_in_window("2025-01-10", "2025-01-12", "2025-01-12", "2025-02-01"));
    EXPECT_TRUE(stay_in_window("2025-02-01", "2025-02-03", "2025-01-12", "2025-02-01"));
    EXPECT_FALSE(stay_in_window("2025-01-09", "2025-01-11", "2025-01-12", "2025-02-01"));
    EXPECT_FALSE(stay_in_window("2025-02-02", "2025-02-03", "2025-01-12", "2025-02-01"));
    EXPECT_TRUE(stay_in_window("", "2025-02-03", "2025-01-12", "2025-02-01"));
    EXPECT_TRUE(stay_in_window("2020-01-01", "2020-01-02", "", ""));
}

TEST(NoStay, StatusesWholeAndFlagsSet) {
    const std::vector<NoStayRule> rules = {
        {"status", {"inquiry", "black"}}, {"is-blocked-booking", {}}, {"type", {"cancellation"}}};
    struct Case {
        const char* record;
        bool no_stay;
    } cases[] = {
        {R"({"status":"Inquiry"})", true},
        {R"({"status":" black "})", true},
        {R"({"status":"inquiryDenied"})", false},  // whole words only
        {R"({"status":"confirmed"})", false},
        {R"({"is-blocked-booking":true})", true},
        {R"({"is-blocked-booking":false})", false},
        {R"({"is-blocked-booking":1})", true},
        {R"({"type":"cancellation"})", true},
        {R"({"type":"reservation","status":null})", false},
        {R"([1,2])", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holds_no_stay(json_parse(c.record), rules), c.no_stay) << c.record;
}

}  // namespace
}  // namespace rr
