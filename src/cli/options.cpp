#include "cli/options.h"

#include <algorithm>
#include <set>

namespace rr {

bool is_option_like(const std::string& arg) { return arg.rfind("--", 0) == 0; }

std::string read_cli_options(const std::vector<std::string>& args, std::size_t from,
                             const std::vector<CliOption>& options, const CliOptionRules& rules) {
    std::set<std::string> given;
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto option = std::find_if(options.begin(), options.end(),
                                   [&](const CliOption& o) { return o.name == a; });
        if (option == options.end()) {
            if (rules.plain && !a.starts_with("--")) {
                if (std::string fault = rules.plain(a); !fault.empty()) return fault;
                continue;
            }
            return "Opzione sconosciuta: " + a;
        }
        if (i + 1 >= args.size()) return "Valore mancante per " + a;
        if (rules.once && !given.insert(a).second) return "Opzione ripetuta: " + a;
        if (std::string fault = option->read(args[++i]); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace rr
