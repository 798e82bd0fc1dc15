// The system's failures in Italian: the messages the user reads are Italian
// throughout, and strerror and std::error_code speak English.
#pragma once

#include <string>
#include <system_error>

namespace rr {

// "file o cartella inesistente" for ENOENT...; "errore di sistema N" for
// the rare ones without a sentence here.
std::string system_error_text(int err);
std::string system_error_text(const std::error_code& ec);

}  // namespace rr
