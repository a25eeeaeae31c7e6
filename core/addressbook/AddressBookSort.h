#pragma once
// The order of the Address Book list: groups above users, each sorted by one column's
// text in upper case, with a dotted address sorting by its numbers (9.0.0.1 before
// 10.0.0.2).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The text in ASCII upper case; a dotted address (7 to 15 characters, exactly four parts
// of one to three digits) has each part padded with leading zeros to three digits.
std::string sortKey(std::string_view text);

struct ListRow {
    bool group = false;
    std::string name;  // column 0
    std::string host;  // column 1, empty for a group
};

// The rows' indexes in the order the list shows them: the groups, then the users, each
// sorted by the keys of column 0 or 1, compared byte by byte, ascending or descending.
// Rows with equal keys keep their order.
std::vector<std::size_t> sortedRows(const std::vector<ListRow>& rows, int column, bool ascending);

}  // namespace quorvel
