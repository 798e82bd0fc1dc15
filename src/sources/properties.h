// A source's remote properties as the pages show them: the stored copy in
// name order, the labels of the drop-downs, the associations with the
// apartments and their saving from the drop-downs' choices. The tables are
// the description's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/notice.h"
#include "sources/source.h"

namespace rr {

class Store;

struct SourcePropertyOption {
    std::string remote_id;
    std::string name;
    std::string label;  // source_label of the two
};
// The stored remote properties in name order.
std::vector<SourcePropertyOption> source_property_options(Store& s, const SourceDescription& d);
// Label to remote id, as a page keeps it between refreshes.
using SourceRemoteValues = std::map<std::string, std::string>;
SourceRemoteValues source_remote_values(const std::vector<SourcePropertyOption>& options);

struct SourceMappingRow {
    std::string property;  // apartment name
    std::string remote_id;
    std::string remote_name;  // as it was when the association was saved
    bool operator==(const SourceMappingRow&) const = default;
};
// The associations of existing apartments, in apartment-name order.
std::vector<SourceMappingRow> source_mapping_rows(Store& s, const SourceDescription& d);

// local_choice: the apartment drop-down's text; remote_choice: the remote
// drop-down's label, looked up in remote_values. already_mapped: the error
// when another apartment has the remote property. Boxes titled d.title.
Notice source_save_mapping_choice(Store& s, const SourceDescription& d,
                                  std::string_view local_choice,
                                  const SourceRemoteValues& remote_values,
                                  std::string_view remote_choice,
                                  const std::string& already_mapped);
// The association of the chosen apartment removed; nothing without one.
// False when no apartment has that name.
bool source_remove_mapping(Store& s, const SourceDescription& d, std::string_view local_choice);

}  // namespace rr
