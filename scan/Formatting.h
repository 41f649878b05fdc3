#pragma once
// The texts of sizes ("1.21 MB") and durations ("hh:mm:ss") shown everywhere.

#include <cstdint>
#include <string>

namespace tallowmere {

// Bytes as "n bytes", "x.xx KB" ... "x.xx TB"; the decimal separator comes from the caller.
std::string FormatSize(int64_t size, char decimalSeparator = '.');

// Seconds as hh:mm:ss; hours above 99 show "99".
std::string FormatDuration(int64_t seconds);

}  // namespace tallowmere
