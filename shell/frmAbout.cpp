#include "shell/frmAbout.h"

#include <QLabel>
#include <QPainter>

#include "widgets/ClickArea.h"
#include "widgets/ProductPage.h"
#include "widgets/Twips.h"
#include "widgets/frmImage.h"

namespace tallowmere {

frmAbout::frmAbout(const frmImage& images, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lblVersion(new QLabel(QStringLiteral("v1.1"), this)),
      Image1(new ClickArea(QStringLiteral("Visit the Tallowmere web page"), this)),
      images_(images)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tallowmere"));
    setFixedSize(TwipsToPixels(5985), TwipsToPixels(3810));

    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QPalette palette = lblVersion->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    lblVersion->setPalette(palette);
    lblVersion->setGeometry(TwipsRect(5320, 3430, 600, 255));

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(4800, 60, 1095, 255));
    connect(Image1, &ClickArea::clicked, this, &OpenProductPage);
}

void frmAbout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, images_.Picture(QStringLiteral("imgAbout"), size(), devicePixelRatioF()));
}

}  // namespace tallowmere
