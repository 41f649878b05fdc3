#include "widgets/ProductPage.h"

#include <QDesktopServices>
#include <QUrl>

namespace tallowmere {

void OpenProductPage() { QDesktopServices::openUrl(QUrl(kProductPageUrl)); }

}  // namespace tallowmere
