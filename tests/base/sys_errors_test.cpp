#include "base/sys_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace rr {
namespace {

// The messages are Italian through and through: no English text of the
// system inside them.
TEST(SystemErrorText, ItalianForTheFailuresUsersMeet) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "file o cartella inesistente"},
        {EACCES, "permesso negato"},
        {ENOSPC, "spazio su disco esaurito"},
        {EROFS, "file system di sola lettura"},
        {EISDIR, "è una cartella"},
        {12345, "errore di sistema 12345"},
    };
    for (const auto& [err, text] : cases) EXPECT_EQ(system_error_text(err), text) << err;
    EXPECT_EQ(system_error_text(std::make_error_code(std::errc::permission_denied)),
              "permesso negato");
}

}  // namespace
}  // namespace rr
