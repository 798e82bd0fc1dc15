// Files and folders the program creates: private to the user whatever the
// umask, written whole or not at all, and found under the user's home.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace rr {

inline constexpr const char* NO_HOME_TEXT =
    "Cartella personale dell'utente non trovata: imposta la variabile HOME.";

// HOME when set; otherwise the home folder the system knows for this user,
// when it exists. Nothing when there is neither.
std::optional<std::filesystem::path> user_home();

// Creates the missing folders of dir, each the owner's only (0700); folders
// that exist are left as they are. An error when dir is not a folder after.
std::error_code make_private_dirs(const std::filesystem::path& dir);

// A file that cannot be written; what() is the reason.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Writes bytes to a temporary file in the same folder (mode 0600, named
// ".NAME.rr-part-PID-N") and renames it over path once synced, so a
// failure leaves neither a partial file nor the temporary one. Temporary
// files that dead processes left in that folder are removed first.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace rr
