// One run of the window: the lock beside the database, the store, the main
// window and its App, and the restore of a copy, which closes the store and
// builds the window again on the restored file.
#pragma once

#include <QObject>
#include <filesystem>
#include <memory>

#include "store/backup.h"

class QLabel;
class QMainWindow;

namespace rr {

class App;
class Store;

inline constexpr const char* DATABASE_TITLE = "Database";

class Session : public QObject {
    Q_OBJECT

  public:
    explicit Session(std::filesystem::path db, StartEnv env = {});
    ~Session() override;

    // Takes the lock, opens the store, does the start's own work (the daily
    // copy: a failure shows in the status bar; the network-folder warning
    // box) and builds the window. False, after the error box, when the store
    // cannot be opened.
    bool open();

    QMainWindow* window() const { return window_.get(); }
    App* app() const { return app_; }
    Store* store() const { return store_.get(); }
    // The status-bar note of the start's copy (empty when it went well).
    QLabel* copy_note() const { return copy_note_; }
    const StartNotes& notes() const { return notes_; }

    // Closes the store, puts copy in place and opens the window again on
    // whichever file is then in place; tells the outcome in a box.
    void restore(const std::filesystem::path& copy);

  private:
    bool build();
    void tear_down();

    std::filesystem::path db_;
    StartEnv env_;
    StartNotes notes_;
    std::unique_ptr<DatabaseLock> lock_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Store> store_;
    App* app_ = nullptr;
    QLabel* copy_note_ = nullptr;
};

}  // namespace rr
