#pragma once
// settings.ini: sections and keys matched without regard to letter case, values replaced in
// place, sections and keys in the order of their first write, values read back to 399 characters.
// Only a regular file of at most 1 MiB (or a link to one) is read or written; anything else in its
// place (a FIFO, a device, a folder, a larger file) reads as a missing file and is never replaced.

#include <optional>
#include <string>

namespace tallowmere {

// configHome + "/Tallowmere/", created when missing. An empty configHome gives "/Tallowmere/".
std::string setLogPath(const std::string& configHome);

// Writes one value into settingsFolder + "settings.ini". Returns false when the file cannot be
// written, or when what is there is not a settings file it may replace.
bool SaveIni(const std::string& settingsFolder, const std::string& section, const std::string& key,
             const std::string& KeyValue);

// The value, or "" when the file, section or key is missing. Blanks at both ends are removed.
std::string LoadIni(const std::string& settingsFolder, const std::string& section, const std::string& key);
// The whole value, for a list that may grow past 399 characters; nothing when the key is missing.
std::optional<std::string> LoadIniWhole(const std::string& settingsFolder, const std::string& section,
                                        const std::string& key);

}  // namespace tallowmere
