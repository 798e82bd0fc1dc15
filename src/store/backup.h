// Copies of the database: the daily copy of the first start of a day, a copy
// on demand, the restore of a copy, the lock by which the window tells a
// restore that it has the file open, and the warning about a database kept
// in a network or synchronised folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/dates.h"

namespace rr {

class Store;

inline constexpr const char* BACKUP_FOLDER = "backup";
inline constexpr int DAILY_COPIES_KEPT = 14;
inline constexpr const char* NETWORK_FOLDER_WARNING =
    "Il database si trova in una cartella di rete o sincronizzata: due programmi che lo aprono "
    "insieme possono danneggiarlo. Tienilo in una cartella locale e metti lì solo le copie.";
inline constexpr const char* CLOSE_PROGRAM_FIRST =
    "Chiudi il programma prima di ripristinare una copia.";
inline constexpr const char* INVALID_COPY = "Copia non valida: ";
inline constexpr const char* COPY_FAILED = "Copia non riuscita: ";

// Writes a consistent copy of the store's database to target: into a
// temporary file of target's folder, owner-only, renamed to target once
// complete, so target is never a partial file. Refuses the database itself
// as target. Throws StoreError with the reason in Italian. The daily copy is
// not durable: it is on its way to disk when the start goes on (a copy cut
// short by a power failure fails the restore's checks).
void write_copy(Store& s, const std::filesystem::path& target, bool durable = true);

// backup/rorora_rovorez-YYYYMMDD.db beside the database.
std::filesystem::path daily_copy_path(const std::filesystem::path& db, const Date& day);

// What the start does and what it must tell the user.
struct StartEnv {
    std::optional<Date> day;      // the day of this start; today when empty
    std::optional<long> fs_type;  // the data folder's file-system type; asked when empty
};
struct StartNotes {
    bool first_of_day = false;                  // no copy of the day was there
    std::optional<std::filesystem::path> copy;  // the day's copy made now
    std::string copy_problem;                   // why it could not be made
    bool network_folder = false;
};
inline constexpr const char* DAILY_COPY_FAILED = "Copia automatica del database non riuscita: ";

// After the start-up checks. At the first start of a day (the day has no
// copy yet): the day's copy, the folder pruned to the newest 14 copies, the
// bin's old entries removed. At every start: the network-folder check. A
// failure never throws: it is told in the notes, the database untouched.
StartNotes after_open(Store& s, const StartEnv& env = {});

// True for the file systems of network and synchronised folders: NFS,
// SMB/CIFS, FUSE (the sync clients), and the other network ones.
bool is_network_fs(long f_type);
std::optional<long> folder_fs_type(const std::filesystem::path& dir);

// The lock on the small file beside the database ("rorora_rovorez.db.lock")
// that the window holds shared while it runs and a restore takes exclusive.
class DatabaseLock {
  public:
    // Creates the file when missing (owner only); throws StoreError when it
    // cannot be opened.
    explicit DatabaseLock(const std::filesystem::path& db);
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    static std::filesystem::path path_for(const std::filesystem::path& db);
    // Shared, waiting up to wait for a restore under way to end.
    bool share(std::chrono::milliseconds wait);
    // Exclusive at once, or false (a window has it); a held shared lock is
    // given up for it, and taken back by share() when it fails.
    bool exclusive();

  private:
    int fd_ = -1;
};

// The first reason a file is not a usable copy of the program's database,
// empty when it is: it exists, opens as an SQLite database, passes
// PRAGMA integrity_check and holds properties, bookings and settings.
std::string copy_problem(const std::filesystem::path& copy);

// "Copia non valida: {reason}" when copy cannot replace db (db itself, or a
// copy_problem), empty otherwise.
std::string restore_check(const std::filesystem::path& db, const std::filesystem::path& copy);

struct RestoreOutcome {
    bool done = false;
    std::string problem;         // the whole message when not done
    std::filesystem::path kept;  // the former database, kept
};

// Puts copy in db's place: checks the copy, takes the lock (held: the
// caller's own, given up to exclusive for the time of the restore; else a
// lock of its own), keeps the current file as db.bak-YYYYMMDD-HHMMSS and
// moves a private copy in through a temporary name and a rename. Refused,
// with nothing changed, when a check fails or another program has the
// database open. The next start migrates the copy as usual.
RestoreOutcome restore_copy(const std::filesystem::path& db, const std::filesystem::path& copy,
                            DatabaseLock* held = nullptr);

}  // namespace rr
