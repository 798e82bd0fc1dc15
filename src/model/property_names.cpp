#include "model/property_names.h"

#include <map>
#include <utility>

#include "base/numbers.h"
#include "base/text.h"

namespace rr {

std::vector<std::string> shown_property_names(const std::vector<PropertyName>& props) {
    std::map<std::string_view, int> same_name;
    for (const auto& p : props) ++same_name[p.name];
    // Cities by name, folded, so "Roma" and "roma " do not tell two apartments apart.
    std::map<std::pair<std::string_view, std::string>, int> same_city;
    std::vector<std::string> cities(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        cities[i] = trim(props[i].city);
        if (same_name[props[i].name] > 1 && !cities[i].empty())
            ++same_city[{props[i].name, text_fold(cities[i])}];
    }
    auto by_id = [](const PropertyName& p) { return p.name + " (#" + std::to_string(p.id) + ")"; };
    std::vector<std::string> out;
    out.reserve(props.size());
    for (std::size_t i = 0; i < props.size(); ++i) {
        const PropertyName& p = props[i];
        if (same_name[p.name] == 1)
            out.push_back(p.name);
        else if (!cities[i].empty() && same_city[{p.name, text_fold(cities[i])}] == 1)
            out.push_back(p.name + " (" + cities[i] + ")");
        else
            out.push_back(by_id(p));
    }
    // A city form that is another apartment's own name ("Casa Blu (Roma)" really
    // so called) gives way to the id.
    std::map<std::string, int> seen;
    for (const auto& s : out) ++seen[s];
    for (std::size_t i = 0; i < props.size(); ++i)
        if (seen[out[i]] > 1 && out[i] != props[i].name) out[i] = by_id(props[i]);
    return out;
}

std::vector<std::string> shown_property_names(const std::vector<Row>& rows) {
    std::vector<PropertyName> props;
    props.reserve(rows.size());
    for (const auto& r : rows)
        props.push_back(
            {r.get("name").text(), r.has("city") ? r.get("city").text() : "", whole(r.get("id"))});
    return shown_property_names(props);
}

}  // namespace rr
