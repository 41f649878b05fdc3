#pragma once
// The answer of every checkpoint of a scan: its phase goes on, or ends here.

namespace tallowmere {

enum class ScanFlow { Go, Stop };

}  // namespace tallowmere
