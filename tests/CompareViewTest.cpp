// The compare view over real photo files made here, read by the real decoder helper: both photos
// side by side at one scale with their facts, Space, S, Z, the arrow keys and Escape from the
// keyboard alone, the accessible names, and files that are not the ones the scan saw.

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>

#include "results/ComparePane.h"
#include "results/CompareView.h"
#include "results/preview/PreviewLoader.h"
#include "support/PhotoFixtures.h"
#include "support/TempTree.h"

using namespace tallowmere;
using tallowmere::testing::TempTree;

namespace {

// A picture with a different colour in each quarter, so that a place in it can be told.
QImage Quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

std::string Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes.toStdString();
}

struct Copies {
    TempTree tree;
    ComparedFile original;  // a 400 x 300 JPEG with its date taken
    ComparedFile resized;   // the same picture at half its size, as a PNG

    Copies()
    {
        testing::ExifSpec exif;
        exif.dateTimeOriginal = "2021:05:03 14:22:10";
        const std::string jpeg = testing::WithJpegExif(Encoded(Quarters(400, 300), "JPG"), testing::MakeExifBlock(exif));
        const std::string png = Encoded(Quarters(200, 150), "PNG");
        original = {tree.File("Photos/IMG_0001.jpg", jpeg), jpeg.size(), 0};
        resized = {tree.File("Web/IMG_0001.png", png), png.size(), 0};
    }
};

QString Text(const CompareView& view, const char* name)
{
    return view.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

ComparePane& Pane(const CompareView& view, const char* name)
{
    return *view.findChild<ComparePane*>(QString::fromLatin1(name));
}

// Opens the view and waits for both photos.
void ShowLoaded(CompareView& view)
{
    QSignalSpy loaded(&view, &CompareView::photosLoaded);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    view.setFocus();
    if (view.LoadedCount() < 2) QVERIFY(loaded.wait(30000));
}

// The share of the photo's width and height that lies at the pane's centre.
QPointF PlaceAtCentre(const ComparePane& pane)
{
    const QRectF placement = pane.Placement();
    const QPointF centre(pane.width() / 2.0, pane.height() / 2.0);
    return {(centre.x() - placement.left()) / placement.width(), (centre.y() - placement.top()) / placement.height()};
}

}  // namespace

class CompareViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsBothCopiesSideBySideAtOneScaleWithTheirFacts()
    {
        const Copies copies;
        CompareView view({copies.resized, copies.original}, DefaultHelperCommand(), '.');
        ShowLoaded(view);
        QCOMPARE(view.windowTitle(), QStringLiteral("Compare with the First File of the Group"));
        const ComparePane& compared = Pane(view, "picCompared");
        const ComparePane& first = Pane(view, "picFirst");
        QVERIFY(compared.HasPicture());
        QVERIFY(first.HasPicture());
        QVERIFY(compared.isVisible() && first.isVisible());
        // One scale: the half-size copy takes as much room as the original.
        QVERIFY(!compared.Placement().isEmpty());
        QCOMPARE(compared.Placement().size().toSize(), first.Placement().size().toSize());

        QCOMPARE(Text(view, "lblComparedHeading"), QStringLiteral("This file"));
        QCOMPARE(Text(view, "lblFirstHeading"), QStringLiteral("First file of the group"));
        const QString comparedFacts = Text(view, "lblComparedFacts");
        const QString firstFacts = Text(view, "lblFirstFacts");
        QVERIFY2(comparedFacts.contains(QStringLiteral("Dimensions: 200 x 150")), qPrintable(comparedFacts));
        QVERIFY2(comparedFacts.contains(QStringLiteral("Format: PNG")), qPrintable(comparedFacts));
        QVERIFY2(comparedFacts.contains(QStringLiteral("Taken: unknown")), qPrintable(comparedFacts));
        QVERIFY2(comparedFacts.contains(QStringLiteral("File size: ")), qPrintable(comparedFacts));
        QVERIFY2(firstFacts.contains(QStringLiteral("Dimensions: 400 x 300")), qPrintable(firstFacts));
        QVERIFY2(firstFacts.contains(QStringLiteral("Format: JPEG")), qPrintable(firstFacts));
        QVERIFY2(firstFacts.contains(QStringLiteral("14:22:10")), qPrintable(firstFacts));
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("lblFirstPath"))->text(), QString::fromStdString(copies.original.path));

        // A screen reader hears which file each pane holds and its facts.
        QCOMPARE(compared.accessibleName(), QStringLiteral("This file"));
        QCOMPARE(first.accessibleName(), QStringLiteral("First file of the group"));
        QVERIFY(first.accessibleDescription().contains(QStringLiteral("Dimensions: 400 x 300")));
        QVERIFY(first.accessibleDescription().contains(QString::fromStdString(copies.original.path)));
    }

    void spaceZArrowsAndEscapeFromTheKeyboard()
    {
        const Copies copies;
        CompareView view({copies.resized, copies.original}, DefaultHelperCommand(), '.');
        ShowLoaded(view);
        ComparePane& pane = Pane(view, "picCompared");
        const ComparePane& second = Pane(view, "picFirst");

        // Space: one pane, flicking between the two; S: side by side again.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(view.ShownAlone(), 1);
        QVERIFY(!second.isVisible());
        QCOMPARE(pane.accessibleName(), QStringLiteral("First file of the group"));
        QVERIFY(Text(view, "lblComparedFacts").contains(QStringLiteral("400 x 300")));
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(view.ShownAlone(), 0);
        QCOMPARE(pane.accessibleName(), QStringLiteral("This file"));
        QVERIFY(Text(view, "lblComparedFacts").contains(QStringLiteral("200 x 150")));
        QTest::keyClick(&view, Qt::Key_S);
        QCOMPARE(view.ShownAlone(), -1);
        QVERIFY(second.isVisible());

        // Z: 100 %, each photo at its own pixels, the same place of both at the panes' centres.
        QTest::keyClick(&view, Qt::Key_Z);
        QVERIFY(view.IsActualSize());
        const double ratio = pane.devicePixelRatioF();
        QCOMPARE(pane.Placement().size().toSize(), (QSizeF(200, 150) / ratio).toSize());
        QCOMPARE(second.Placement().size().toSize(), (QSizeF(400, 300) / ratio).toSize());
        QCOMPARE(PlaceAtCentre(pane), QPointF(0.5, 0.5));
        QCOMPARE(PlaceAtCentre(second), QPointF(0.5, 0.5));
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Up);
        QVERIFY(view.Centre().x() > 0.5);
        QVERIFY(view.Centre().y() < 0.5);
        QCOMPARE(PlaceAtCentre(pane), view.Centre());
        QCOMPARE(PlaceAtCentre(second), view.Centre());
        // Flicking keeps the place and the scale.
        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(pane.IsActualSize());
        QCOMPARE(pane.Placement().size().toSize(), (QSizeF(400, 300) / ratio).toSize());
        QCOMPARE(PlaceAtCentre(pane), view.Centre());
        QTest::keyClick(&view, Qt::Key_Z);
        QVERIFY(!view.IsActualSize());
        QVERIFY(!pane.IsActualSize());

        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(!view.isVisible());
    }

    void aFileThatIsNotTheOneTheScanSawShowsNothing()
    {
        Copies copies;
        const ComparedFile grown{copies.resized.path, copies.resized.size + 1, 0};
        const std::string link = copies.tree.Root() + "link.jpg";
        std::filesystem::create_symlink(copies.original.path, link);
        const ComparedFile linked{link, copies.original.size, 0};
        CompareView view({grown, linked}, DefaultHelperCommand(), '.');
        ShowLoaded(view);
        for (const char* name : {"picCompared", "picFirst"}) QVERIFY(!Pane(view, name).HasPicture());
        for (const char* name : {"lblComparedFacts", "lblFirstFacts"}) {
            QVERIFY(Text(view, name).contains(QStringLiteral("Dimensions: unknown")));
            QVERIFY(Text(view, name).contains(QStringLiteral("Format: unknown")));
        }
    }
};

QTEST_MAIN(CompareViewTest)
#include "CompareViewTest.moc"
