// One run of the window: the lock beside the database, the store, the main
// window and its App, and the restore of a copy, which closes the store and
// builds the window again on the restored file.
#pragma once

#include <QObject>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/app.h"
#include "store/backup.h"

class QLabel;
class QMainWindow;

namespace rr {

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
    //
    // With FirstLoad::later the window is ready to be shown before the data
    // are in: the first snapshot loads off the window's thread, the tabs'
    // choices are put back when it lands. Its failure shows the same error
    // box as a failed open, closes the window and calls on_failed.
    bool open(App::FirstLoad first = App::FirstLoad::now);
    // Until the first load has landed (and, after a failure, the window is
    // gone); true when it went well. At once for FirstLoad::now.
    bool wait_first_load();
    bool first_load_failed() const { return failed_; }
    std::function<void()> on_failed;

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
    bool build(App::FirstLoad first = App::FirstLoad::now);
    void first_landed(std::exception_ptr failure);
    void open_failed(const std::exception& e);
    void tear_down();

    std::filesystem::path db_;
    StartEnv env_;
    StartNotes notes_;
    std::unique_ptr<DatabaseLock> lock_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Store> store_;
    App* app_ = nullptr;
    QLabel* copy_note_ = nullptr;
    bool settled_ = true;  // no first load under way, nor its failure's end
    bool failed_ = false;
};

}  // namespace rr
