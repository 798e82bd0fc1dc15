// A tab built on its own, over a database of its own, with a context that
// stands in for the window: for the GUI tests of one tab.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/names.h"
#include "model/snapshot.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/tab.h"
#include "ui/frame/tab_context.h"
#include "ui/frame/tab_host.h"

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
    // As the window does: fresh names in every selector, every tab drawn
    // (shown or not, so that a test reads what a user would see).
    void refresh() override {
        ++refreshes;
        reload();
        for (const QPointer<Tab>& t : tabs_)
            if (t) t->redraw();
        if (on_refresh) on_refresh();
    }
    void add_tab(Tab& tab) override { tabs_.emplace_back(&tab); }
    void add_selector(QComboBox* cb, Choices choices) override {
        selectors_.emplace_back(cb, choices);
    }
    void lodgify_log(const std::string& level, const std::string& message) override {
        logged.emplace_back(level, message);
    }
    void export_pdf_report(const ExportRequest& r) override {
        exports.push_back(r.kind);
        requests.push_back(r);
    }
    void export_report(const std::string& kind, const TextTable&) override {
        exports.push_back("csv:" + kind);
    }
    OwnerChoices owner_choices() override { return owner; }

    // The names as stored now, into the map and every selector.
    void reload() {
        map_ = Snapshot::load(s_).prop_map;
        for (auto& [cb, choices] : selectors_) {
            std::vector<std::string> names;
            if (choices == Choices::all_and_names) names.push_back(ALL);
            if (choices == Choices::general_and_names) names.push_back(GENERAL);
            for (std::string& n : map_.names()) names.push_back(std::move(n));
            set_choices(cb, names);
        }
    }

    int loads = 0;
    int refreshes = 0;
    std::function<void()> on_refresh;  // what the window would redraw
    std::vector<std::pair<std::string, std::string>> logged;
    std::vector<std::string> exports;
    std::vector<ExportRequest> requests;  // the PDF requests, in order
    OwnerChoices owner;                   // what the other tabs would say

  private:
    Store& s_;
    PropMap map_;
    std::vector<QPointer<Tab>> tabs_;
    std::vector<std::pair<QPointer<QComboBox>, Choices>> selectors_;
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

    FixedClock fixed_clock;
    TempDir dir;
    Store store;
    FakeContext ctx;
};

}  // namespace rr::test
