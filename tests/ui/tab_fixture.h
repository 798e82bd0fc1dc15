// A tab built on its own, over a database of its own, with a context that
// stands in for the window: for the GUI tests of one tab.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/snapshot.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/tab_context.h"

namespace rr::test {

class FakeContext : public TabContext {
  public:
    explicit FakeContext(Store& s) : s_(s) { reload(); }

    Store& store() override { return s_; }
    const PropMap& prop_map() const override { return map_; }
    std::shared_ptr<const Snapshot> current() override {
        ++loads;
        return std::make_shared<const Snapshot>(Snapshot::load(s_));
    }
    void refresh() override {
        ++refreshes;
        reload();
        if (on_refresh) on_refresh();
    }
    void lodgify_log(const std::string& level, const std::string& message) override {
        logged.emplace_back(level, message);
    }
    void export_pdf_report(const std::string& kind) override { exports.push_back(kind); }
    void export_report(const std::string& kind) override { exports.push_back("csv:" + kind); }

    void reload() { map_ = Snapshot::load(s_).prop_map; }

    int loads = 0;
    int refreshes = 0;
    std::function<void()> on_refresh;  // what the window would redraw
    std::vector<std::pair<std::string, std::string>> logged;
    std::vector<std::string> exports;

  private:
    Store& s_;
    PropMap map_;
};

class TabFixture : public ::testing::Test {
  protected:
    TabFixture() : store(dir / "rr.db"), ctx(store) { dialogs::clear_shown(); }
    ~TabFixture() override { dialogs::clear_shown(); }

    std::int64_t insert_property(const std::string& name, const std::string& city = "") {
        store.run("INSERT INTO properties (name, city) VALUES (?, ?)", {name, city});
        ctx.reload();
        return store.last_insert_id();
    }

    TempDir dir;
    Store store;
    FakeContext ctx;
};

}  // namespace rr::test
