#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, AtomicWriteIsTheOwnersOnlyWhateverTheUmask) {
    test::TempDir dir;
    const fs::path file = dir / "estratto.csv";
    std::ofstream(file) << "vecchio";
    ::chmod(file.c_str(), 0644);
    const mode_t old = ::umask(0);
    write_file_atomically(file, "IBAN;codice fiscale\r\n");
    write_file_atomically(dir / "nuovo.pdf", "%PDF");
    ::umask(old);
    EXPECT_EQ(slurp(file), "IBAN;codice fiscale\r\n");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(dir / "nuovo.pdf"), 0600u);
}

// An export killed at its rename left its whole temporary copy behind: the
// next export into that folder removes those of dead processes, and only
// those.
TEST(Files, LeftoversOfDeadProcessesGoAndOthersStay) {
    test::TempDir dir;
    const std::string live = std::to_string(::getppid());
    const char* dead[] = {".r.pdf.rr-part-999999999-0", ".altro.csv.rr-part-999999998-12"};
    const std::string kept[] = {
        ".r.pdf.rr-part-" + live + "-3",  // a live process is still writing it
        "r.pdf.rr-part-999999999-0",      // not one of ours: no leading dot
        ".r.pdf.rr-part-999999999-",      // nor this
        ".r.pdf.rr-part-abc-1",           // nor this
        "vacanze.pdf",
    };
    for (const char* n : dead) std::ofstream(dir / n) << std::string(1000, 'x');
    for (const std::string& n : kept) std::ofstream(dir / n) << "x";
    fs::create_directory(dir / ".cartella.rr-part-999999997-1");
    write_file_atomically(dir / "r.pdf", "%PDF");
    for (const char* n : dead) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const std::string& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_TRUE(fs::is_directory(dir / ".cartella.rr-part-999999997-1"));
    EXPECT_EQ(slurp(dir / "r.pdf"), "%PDF");
}

TEST(Files, FailedWriteLeavesNoTemporaryFile) {
    test::TempDir dir;
    fs::create_directory(dir / "occupato");
    std::ofstream(dir / "occupato" / "dentro") << "x";
    // The target is a folder that is not empty: the rename fails.
    EXPECT_THROW(write_file_atomically(dir / "occupato", "dati"), WriteError);
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        entries += e.path() != dir / "occupato";
    EXPECT_EQ(entries, 0u);
    EXPECT_THROW(write_file_atomically(dir / "manca" / "x.csv", "dati"), WriteError);
}

TEST(Files, PrivateFoldersAreMadeOwnerOnly) {
    test::TempDir dir;
    const mode_t old = ::umask(0);
    EXPECT_FALSE(make_private_dirs(dir / "a" / "b"));
    ::umask(old);
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(dir / "a" / "b"), 0700u);
    std::ofstream(dir / "file") << "x";
    EXPECT_TRUE(make_private_dirs(dir / "file"));
}

}  // namespace
}  // namespace rr
