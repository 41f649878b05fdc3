#pragma once
#include <string_view>

namespace tallowmere {

// Writes all of data, going on after short writes; returns 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view data);

}  // namespace tallowmere
