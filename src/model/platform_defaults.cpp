#include "model/platform_defaults.h"

#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

std::vector<PlatformDefault> platform_defaults(Store& s) {
    std::vector<PlatformDefault> out;
    for (const Row& r :
         s.all("SELECT platform, coalesce(portal_withholds, 0), "
               "coalesce(portal_collects_city_tax, 0) FROM platform_defaults ORDER BY platform")) {
        PlatformDefault d;
        d.platform = r.at(0).text();
        d.portal_withholds = num(r.at(1)) != 0;
        d.portal_collects_city_tax = num(r.at(2)) != 0;
        out.push_back(std::move(d));
    }
    return out;
}

void save_platform_default(Store& s, const PlatformDefault& d) {
    const std::string name = trim(d.platform);
    if (name.empty()) throw std::invalid_argument("Indica il nome della piattaforma.");
    s.transaction([&] {
        s.run(
            "INSERT INTO platform_defaults (platform, portal_withholds, portal_collects_city_tax) "
            "VALUES (?, ?, ?) ON CONFLICT(platform) DO UPDATE SET "
            "portal_withholds = excluded.portal_withholds, "
            "portal_collects_city_tax = excluded.portal_collects_city_tax",
            {name, static_cast<long long>(d.portal_withholds),
             static_cast<long long>(d.portal_collects_city_tax)});
    });
}

PlatformDefault platform_default_for(const std::vector<PlatformDefault>& rows,
                                     std::string_view platform) {
    for (const PlatformDefault& d : rows)
        if (contains_folded(platform, d.platform)) return d;
    PlatformDefault none;
    none.platform = std::string(platform);
    return none;
}

}  // namespace rr
