// The owners' management contracts: the form's texts, loading, saving and
// deleting one apartment's contract, and the cells of the summary table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "model/property_records.h"

namespace rr {

class Store;

// The eleven texts of the contract form; keys are the column names.
struct ContractFields {
    std::string owner_name, fiscal_code, vat_number, address, email, phone, iban, payment_day,
        start_date, end_date, notes;

    // Form order.
    static const std::vector<std::string>& keys();
    std::string& operator[](std::string_view key);
    const std::string& operator[](std::string_view key) const;
    bool operator==(const ContractFields&) const = default;
};

inline constexpr const char* CONTRACTS_TITLE = "Contratti";
inline constexpr const char* DELETE_CONTRACT_QUESTION = "Eliminare il contratto selezionato?";

// The payment day a field stands for: the whole part of its number, 10 when
// that is 0 (empty or unreadable text). No range test.
std::int64_t payment_day_of(std::string_view text);

// The form of an apartment: its contract's values (empty for empty or 0), or,
// without a contract, only the apartment's owner. None without an apartment.
std::optional<ContractFields> load_contract(Store& s, std::optional<std::int64_t> pid);

struct ContractOutcome {
    bool written = false;
    Notice notice;
};

// Checks the dates and writes the form as the apartment's one contract,
// inserting it or replacing every field of the one it has.
ContractOutcome save_contract(Store& s, std::optional<std::int64_t> pid, const ContractFields& f);

// Removes the apartment's contract row and nothing else, keeping it in the
// bin, in one commit.
void delete_contract(Store& s, std::int64_t pid);

// The summary table: columns in order, with their headings and widths.
enum class ContractColumn { property, owner, period, payment, iban };
struct ContractColumnSpec {
    ContractColumn key;
    const char* heading;
    int width;
};
const std::vector<ContractColumnSpec>& contract_columns();

// One cell of an apartment's line; contract is null when it has none.
std::string contract_cell(const Row& property, const Row* contract, ContractColumn col);

}  // namespace rr
