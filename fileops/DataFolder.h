#pragma once
// Where the program keeps what it remembers for the user (the journal of the last Trash batch, the
// groups marked as not duplicates): $XDG_DATA_HOME/Tallowmere/, or ~/.local/share/Tallowmere/.

#include <string>

namespace tallowmere {

// $HOME when it is absolute, else the user database's home folder; "" when neither is known.
std::string HomeFolder();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; "" without a home.
std::string DataHome();

// DataHome() + "/Tallowmere/" (ending with '/'); "" without a data home. Only a write makes it.
std::string DataFolderPath();

// Makes the folder a file of the data folder goes in (mode 0700) when it is missing. Returns 0 or
// an errno.
int MakeFolderFor(const std::string& filePath);

}  // namespace tallowmere
