#pragma once
// The product's web page, opened by the splash, the About window, two menu items and the Step 2 banner.

#include <QString>

namespace tallowmere {

inline const QString kProductPageUrl = QStringLiteral("https://tallowmere.example/duplicate-photo-finder");

// Asks the desktop to open the product's web page in the user's browser.
void OpenProductPage();

}  // namespace tallowmere
