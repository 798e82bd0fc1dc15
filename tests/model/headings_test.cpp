#include "model/headings.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

TEST(Headings, BrokenAtTheSpaceNearestTheMiddle) {
    const std::pair<const char*, const char*> cases[] = {
        {"Presenze paganti", "Presenze\npaganti"},
        {"Saldo da versare", "Saldo da\nversare"},
        {"Imposta dovuta", "Imposta\ndovuta"},
        {"Versato", "Versato"},  // one word
        {"", ""},
        {" Stato", " Stato"},  // nothing to put on a line of its own
        {"Stato ", "Stato "},
        {"Città più lunghe", "Città più\nlunghe"},  // letters, not bytes
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(heading_in_two_lines(in), out) << in;
}

}  // namespace
}  // namespace rr
