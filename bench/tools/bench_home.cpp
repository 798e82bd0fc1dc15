// Writes the benchmarks' data set into a new home folder, for comparing the
// program's outputs or timing it by hand:
//   rr_bench_home FOLDER [BOOKINGS]
// then run the program with LOCALAPPDATA=FOLDER. With --raw-read FOLDER it
// only reads the cells a load reads (bench_data.h), the reference to count
// instructions against (valgrind --tool=callgrind).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "../bench_data.h"
#include "store/store.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--raw-read") {
        const std::filesystem::path home = argv[2];
        const std::int64_t sum =
            rr::bench::raw_read(home / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db");
        std::cout << sum << "\n";
        return sum < 0 ? 1 : 0;
    }
    if (argc < 2 || argc > 3) {
        std::cerr << "Uso: rr_bench_home CARTELLA [PRENOTAZIONI]\n";
        return 2;
    }
    const std::filesystem::path home = argv[1];
    const int bookings = argc == 3 ? std::atoi(argv[2]) : rr::bench::BOOKINGS;
    if (bookings <= 0) {
        std::cerr << "Numero di prenotazioni non valido\n";
        return 2;
    }
    const auto file = home / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db";
    if (std::filesystem::exists(file)) {
        std::cerr << file.string() << " esiste già\n";
        return 1;
    }
    rr::Store s(file);
    rr::bench::fill(s, bookings);
    return 0;
}
