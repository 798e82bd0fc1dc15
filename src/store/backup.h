// Copies of the database: the daily copy of the first start of a day, a copy
// on demand, the restore of a copy, the lock by which the window tells a
// restore that it has the file open, and the warning about a database kept
// in a network or synchronised folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
inline constexpr const char* RESTORE_UNDER_WAY = "Il database è in fase di ripristino.";
// How long a command or the window waits for a restore under way to end:
// the store's busy time-out.
inline constexpr std::chrono::milliseconds RESTORE_WAIT{5000};
// With this variable naming a step of the restore ("locked", "copied",
// "kept", "replaced"), the restore stops itself (SIGSTOP) right after that
// step, so that a test can kill it there or run another command against
// it. Inert when unset.
inline constexpr const char* RESTORE_STOP_ENV = "RR_RESTORE_STOP";
inline constexpr const char* COPY_FAILED = "Copia non riuscita: ";

// Writes a consistent copy of the store's database to target: into a
// temporary file of target's folder, owner-only, renamed to target once
// complete, so target is never a partial file. Refuses the database itself
// as target, and a target that exists and is no regular file (a symbolic
// link, a device, a FIFO, a folder). Temporary files that dead copies left
// beside target are removed first. Throws StoreError with the reason in Italian. The daily copy is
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
    // Lines for the program's log from the bin's pruning (store/bin.h), or
    // why it failed; first, why the guests' expired identities could not be
    // erased, when they could not.
    std::vector<std::string> bin_log;
};
inline constexpr const char* DAILY_COPY_FAILED = "Copia automatica del database non riuscita: ";
inline constexpr const char* IDENTITY_ERASE_FAILED =
    "Ospiti: cancellazione dei dati scaduti non riuscita, riprovata al prossimo avvio: ";
inline constexpr const char* BIN_PRUNE_FAILED =
    "Cestino: eliminazione delle voci scadute non riuscita, riprovata a un prossimo avvio: ";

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

// What a start finds when the database file is missing: a restore's copy
// that a dead restore left ready (or, from an older restore, its temporary
// copy) and that passes the checks, else the newest kept file
// ("….db.bak-…") newer than every daily copy. Nothing when the database
// exists or none is there: the start then creates an empty database.
std::optional<std::filesystem::path> copy_for_missing_database(const std::filesystem::path& db);
// "Database non trovato: è presente la copia {copy}. Ripristinarla?"
std::string missing_database_text(const std::filesystem::path& copy);
// Removes what dead processes left beside an existing database and in its
// backup folder: a restore's copies, a backup's and a daily copy's
// temporary files.
void remove_dead_temporaries(const std::filesystem::path& db);

// The first reason a file is not a usable copy of the program's database,
// empty when it is: it exists, opens as an SQLite database, passes
// PRAGMA integrity_check and PRAGMA foreign_key_check (it runs: a
// reference to a table that is not there fails), holds properties,
// bookings and settings, and has no column this program does not know in
// a table of its schema (a newer program's file).
std::string copy_problem(const std::filesystem::path& copy);

// "Copia non valida: {reason}" when copy cannot replace db (db itself, or a
// copy_problem), empty otherwise.
std::string restore_check(const std::filesystem::path& db, const std::filesystem::path& copy);

struct RestoreOutcome {
    bool done = false;
    std::string problem;         // the whole message when not done
    std::filesystem::path kept;  // the former database, kept
    // Triggers, views and indexes of the copy that are not the program's,
    // dropped from the restored file: "trigger purge", "vista v"...
    std::vector<std::string> dropped;
    // The copy was of an older layout and was brought up to date; this is
    // the copy as it came, kept by the migration.
    std::filesystem::path migrated_from;
};
// "Rimossi dalla copia perché non del programma: trigger purge, vista v."
std::string dropped_text(const std::vector<std::string>& dropped);

// Puts copy in db's place: checks the copy, takes the lock (held: the
// caller's own, given up to exclusive for the time of the restore; else a
// lock of its own), makes a private copy under a temporary name, drops
// from it what is not the program's, brings an older layout up to date
// (checking then every table and column), keeps the current file as
// db.bak-YYYYMMDD-HHMMSS by a hard link (a copy where links cannot be made)
// and renames the copy over db in one rename: at every instant a database
// file is there. Refused, with nothing changed, when a check fails or
// another program has the database open.
RestoreOutcome restore_copy(const std::filesystem::path& db, const std::filesystem::path& copy,
                            DatabaseLock* held = nullptr);

}  // namespace rr
