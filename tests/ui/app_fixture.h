// A main window over a database of its own, for the GUI tests.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "app/app.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"

namespace rr::test {

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        store = std::make_unique<Store>(dir / "rr.db");
        window = std::make_unique<QMainWindow>();
        app = new App(*store, window.get());
        dialogs::clear_shown();
    }
    void TearDown() override {
        window.reset();
        dialogs::clear_shown();
    }

    std::int64_t insert_property(const std::string& name, const std::string& city = "") {
        store->run("INSERT INTO properties (name, city) VALUES (?, ?)", {name, city});
        return store->last_insert_id();
    }

    // The choices that the drop-down list offers.
    static QStringList choices(QComboBox* cb) {
        QStringList out;
        auto* view = qobject_cast<QListView*>(cb->view());
        for (int i = 0; i < cb->count(); ++i)
            if (!view || !view->isRowHidden(i)) out << cb->itemText(i);
        return out;
    }

    FixedClock fixed_clock;
    TempDir dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<QMainWindow> window;
    App* app = nullptr;  // owned by the window
};

}  // namespace rr::test
