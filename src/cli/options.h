// The one reader of a subcommand's options: "--name VALUE" pairs and plain
// arguments, read in order, so that the first fault met is the one told.
// Every option takes a value: the next argument, whatever it looks like.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rr {

struct CliOption {
    std::string name;  // "--year"
    // Reads the value; the Italian text of its fault, empty when it reads.
    std::function<std::string(const std::string& value)> read;
};

struct CliOptionRules {
    // Takes an argument that does not start with "--" (the same contract as
    // read); without it such an argument is an unknown option.
    std::function<std::string(const std::string& arg)> plain = nullptr;
    // A name given twice is a fault; otherwise the last value read wins.
    bool once = false;
};

// An argument that starts with "--" is an option, never a file's name: a
// mistyped "backup --help" must not write, or restore from, a file of that
// name.
bool is_option_like(const std::string& arg);

// The arguments from `from` on. Empty when all read; else the first fault:
// "Opzione sconosciuta: X", "Valore mancante per X", "Opzione ripetuta: X"
// or the text of a reader.
std::string read_cli_options(const std::vector<std::string>& args, std::size_t from,
                             const std::vector<CliOption>& options,
                             const CliOptionRules& rules = {});

}  // namespace rr
