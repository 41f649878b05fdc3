/*
 * Builds and paints the splash window. The constructor sizes it in twips, centres it on the
 * primary screen and lays a click area over its top-right corner that opens the product page.
 * paintEvent then draws the splash picture from the shared image store.
 */
#include "shell/frmSplash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "widgets/ClickArea.h"
#include "widgets/ProductPage.h"
#include "widgets/Colours.h"
#include "widgets/Twips.h"
#include "widgets/frmImage.h"

namespace tallowmere {

// Only a reference to the image store is kept, so the store must outlive this window.
frmSplash::frmSplash(const frmImage& images)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      Image1(new ClickArea(QStringLiteral("Visit the Tallowmere web page"), this)),
      images_(images)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Tallowmere"));
    FillWith(*this, Qt::black);
    setFixedSize(TwipsToPixels(6015), TwipsToPixels(3855));
    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(TwipsRect(4800, 0, 1215, 495));
    connect(Image1, &ClickArea::clicked, this, &OpenProductPage);
}

void frmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture is asked for at the window's size and device pixel ratio.
    painter.drawPixmap(0, 0, images_.Picture(QStringLiteral("imgSplash"), size(), devicePixelRatioF()));
}

}  // namespace tallowmere
