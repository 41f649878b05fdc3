#pragma once
// The options of tallowmere-scan, mirroring the settings of the window.

#include <optional>
#include <string>
#include <vector>

#include "scan/RunScan.h"

namespace tallowmere {

struct ScanCommand {
    ScanSetup setup;
    bool isJson = false;
    bool isHelp = false;
    bool isTimings = false;
};

// Parses the arguments after the program name. On a usage error returns nothing and sets error.
std::optional<ScanCommand> ParseScanCommand(const std::vector<std::string>& arguments, std::string& error);

std::string ScanUsage();

}  // namespace tallowmere
