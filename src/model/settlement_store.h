// Reading and writing the closed months of the owners and the manager's
// letterhead.
#pragma once

#include <vector>

#include "model/settlement_rec.h"

namespace rr {

class Store;

// Every stored settlement without its booking list, by property id, year,
// month. Inside the caller's read transaction.
void load_settlement_heads(Store& s, std::vector<SettlementRec>& out);

// The stored letterhead; empty texts when none was saved.
ManagerProfile load_manager_profile(Store& s);
// Texts are stored trimmed.
void save_manager_profile(Store& s, const ManagerProfile& m);

}  // namespace rr
