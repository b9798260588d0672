#pragma once

// What the diary's lists of clients show of each: the account, the name and
// the address, under these captions.

#include <utility>
#include <vector>

namespace diarylists {

inline std::vector<std::pair<const char*, const char*>> ClientAddressColumns()
{
    return {{"ACCNUMBER", "Account"}, {"TITLE", "Title"}, {"FIRST", "First"}, {"MIDDLE", "Middle"},
            {"SURNAME", "Surname"},   {"ADD1", "Add 1"},  {"ADD2", "Add 2"},  {"ADD3", "Add 3"},
            {"ADD4", "Add 4"},        {"POSTCODE", "Postcode"}};
}

}  // namespace diarylists
