// Renders the window in its main states into PNG files in the folder given as the argument:
// splash, Step 1, Step 2 while a scan runs and after it, Step 3, the formats, settings and About
// dialogs, Step 3 with a photo previewed and its Manage menu, a scan for similar photos with the
// compare view, every step at the minimum size and
// at 1920 x 1080, and a sheet of every picture of the store. Runs offscreen.

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QMenu>
#include <QTableView>
#include <QLabel>
#include <QPainter>
#include <cstdio>

#include "setup/frmFormats.h"
#include "setup/frmSettings.h"
#include "widgets/PictureButton.h"
#include "shell/Step2Panel.h"
#include "shell/frmAbout.h"
#include "widgets/frmImage.h"
#include "shell/frmSplash.h"
#include "shell/ShellTestWindow.h"

using namespace tallowmere;
using namespace tallowmere::testing;

namespace {

// Set once in main before any picture is taken; Save and ArtSheet both join their file names onto
// it.
QString g_folder;

// Grabs the widget as it is drawn now, and writes it into g_folder under the given name, with the
// format taken from the name's suffix. The path is printed on its own line so a caller can collect
// every file the tour wrote.
void Save(QWidget& widget, const char* name)
{
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Makes 40 files with 8 byte patterns: n % 8 picks both the pattern and the size, so n = 3, 11,
// 19, 27 and 35 all get pattern 3 at 43000 bytes. That gives 8 groups of 5 identical files. The
// first 8 files go straight into Pictures and the rest into album1 to album4.
std::string SampleTree(const TempTree& tree)
{
    for (int n = 0; n < 40; ++n) {
        const std::string content = TempTree::Bytes(40000 + (n % 8) * 1000, n % 8);
        // n / 8 runs from 1 to 4 for n = 8..39, so for example n = 17 lands in "album2/".
        const std::string album = n < 8 ? std::string() : "album" + std::to_string(n / 8) + "/";
        tree.File("Pictures/" + album + "IMG_" + std::to_string(1000 + n) + ".jpg", content);
    }
    // Real photos, each kept twice, so that the preview of Step 3 has something to show.
    for (int n = 0; n < 6; ++n) {
        // Each photo differs by hue and by the sun's place, which moves 60 pixels right for each
        // n.
        QImage photo(640, 480, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 0, 480);
        sky.setColorAt(0, QColor::fromHsv((n * 50) % 360, 120, 250));
        sky.setColorAt(1, QColor::fromHsv((n * 50 + 180) % 360, 160, 120));
        painter.fillRect(photo.rect(), sky);
        painter.setBrush(QColor(255, 230, 140));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(160 + n * 60, 150), 60, 60);
        painter.end();
        const std::string name = "DSC_0" + std::to_string(100 + n) + ".jpg";
        // The same image goes into Holiday and Backup/Holiday with the same format and quality,
        // giving a pair of the same photo for each n.
        photo.save(QString::fromStdString(tree.Folder("Pictures/Holiday") + name), "JPG", 90);
        photo.save(QString::fromStdString(tree.Folder("Pictures/Backup/Holiday") + name), "JPG", 90);
    }
    return tree.Folder("Pictures");
}

// A drawn scene: a sky, a sun and hills, different for each n.
QImage Scene(int n, QSize size)
{
    QImage photo(size, QImage::Format_RGB32);
    QPainter painter(&photo);
    // The scene is drawn in a 1200 x 900 design space and scaled to the requested size. For 2400 x
    // 1800 both factors are 2, so the sun's radius of 110 becomes 220 pixels.
    painter.scale(size.width() / 1200.0, size.height() / 900.0);
    QLinearGradient sky(0, 0, 0, 900);
    sky.setColorAt(0, QColor::fromHsv((n * 70) % 360, 110, 250));
    sky.setColorAt(1, QColor::fromHsv((n * 70 + 150) % 360, 170, 110));
    painter.fillRect(QRect(0, 0, 1200, 900), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 225, 130));
    painter.drawEllipse(QPoint(250 + n * 230, 220 + n * 40), 110, 110);
    painter.setBrush(QColor::fromHsv((n * 70 + 90) % 360, 150, 90));
    painter.drawEllipse(QPoint(300 + n * 100, 900), 700, 330);
    painter.drawEllipse(QPoint(1000 - n * 80, 950), 500, 300);
    painter.end();
    return photo;
}

// "Similar photos": a phone's photo beside its web-size export and a re-saved PNG, another photo
// with a copy turned by an editor, and a photo of its own; then the compare view of a copy.
void SimilarTour(ShellTestWindow& window, const TempTree& tree)
{
    const QString folder = QString::fromStdString(tree.Folder("Phone"));
    const QImage beach = Scene(0, QSize(2400, 1800));
    beach.save(folder + "IMG_2001.jpg", "JPG", 92);
    beach.scaled(800, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(folder + "IMG_2001-web.jpg", "JPG", 75);
    beach.scaled(1200, 900, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(folder + "IMG_2001.png", "PNG");
    const QImage hills = Scene(1, QSize(2000, 1500));
    hills.save(folder + "IMG_2002.jpg", "JPG", 90);
    hills.transformed(QTransform().rotate(90)).save(folder + "IMG_2002-turned.jpg", "JPG", 85);
    Scene(2, QSize(1600, 1200)).save(folder + "IMG_2003.jpg", "JPG", 90);

    // Switches the settings to similar photos before the scan, so the Phone files are grouped by
    // likeness rather than by bytes.
    auto& settings = *Child<frmSettings>(*window, "frmSettings");
    settings.show();
    Child<QRadioButton>(settings, "optSimilarPhotos")->click();
    Child<QPushButton>(settings, "cmdOK")->click();
    window.PrepareScan(tree.Folder("Phone"), QStringLiteral("*.JPG;*.PNG;"));
    window.ClickScan();
    Child<PictureButton>(*window, "imgStep3")->click();
    auto& list = *Child<QTableView>(*window, "rptDuplicate");
    // Focuses row 1 in the file name column so that the preview starts decoding that file.
    list.setCurrentIndex(list.model()->index(1, 1));
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3000 && Child<QLabel>(*window, "lblDimension")->text().isEmpty()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    Save(*window, "step3-similar.png");
    // The Manage menu works out which items apply when it opens.
    Child<PictureButton>(*window, "imgManage")->click();
    QApplication::processEvents();
    auto& manage = *Child<QMenu>(*window, "mnuManage");
    manage.hide();
    manage.findChild<QAction*>(QStringLiteral("mnuCompareWithFirst"))->trigger();
    QWidget* compare = nullptr;
    // The compare view is found by polling the visible top-level windows for its title until it
    // appears or the shared timer passes 10 s.
    while (wait.elapsed() < 10000 && compare == nullptr) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Compare with the First File of the Group")) compare = widget;
        }
    }
    // If the view never appeared, compare.png is not written and the tour goes on.
    if (compare == nullptr) return;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    Save(*compare, "compare.png");
    compare->close();
}

void ArtSheet(const frmImage& images)
{
    // Lists the SVG pictures of the resource folder in name order; the sheet lays them out left to
    // right and wraps into rows.
    const QStringList names = QDir(QStringLiteral(":/art")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QImage sheet(1400, 1300, QImage::Format_ARGB32);
    sheet.fill(QColor(0xD8, 0xD8, 0xD8));
    QPainter painter(&sheet);
    int x = 10, y = 10, rowHeight = 0;
    for (const QString& file : names) {
        const QString name = file.chopped(4);
        // Loading the SVG as a QImage gives its own size; if it yields no valid size, a 100 x 40
        // box is used instead.
        const QSize size = QImage(QStringLiteral(":/art/") + file).size();
        const QSize shown = size.isValid() ? size : QSize(100, 40);
        // Starts a new row when the next picture would cross the 10-pixel right margin. The row
        // advances by the tallest picture of the row plus 24 pixels for the caption.
        if (x + shown.width() > sheet.width() - 10) {
            x = 10;
            y += rowHeight + 24;
            rowHeight = 0;
        }
        // Pictures whose names start with imgMain or imgMenu are drawn over a blue box; all others
        // go over white.
        painter.fillRect(QRect(QPoint(x, y), shown), name.startsWith("imgMain") || name.startsWith("imgMenu")
                                                         ? QColor(0x14, 0x77, 0x98) : QColor(Qt::white));
        painter.drawPixmap(x, y, images.Picture(name, shown));
        painter.drawText(x, y + shown.height() + 14, name);
        // Each slot is at least 130 pixels wide plus a 14-pixel gap, so a 40-pixel icon still
        // advances x by 144 and leaves room for its name.
        x += std::max(shown.width(), 130) + 14;
        rowHeight = std::max(rowHeight, shown.height());
    }
    painter.end();
    const QString path = QDir(g_folder).filePath(QStringLiteral("art.png"));
    sheet.save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; otherwise offscreen is used. This must
    // happen before QApplication is built, because that is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The argument is checked after QApplication has taken out its own options from argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: ScreenshotTour <folder for the PNG files>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);

    // One picture store is shared by the splash, the About box, the art sheet and the formats
    // dialog.
    const frmImage images;
    frmSplash splash(images);
    splash.show();
    Save(splash, "splash.png");
    frmAbout about(images, nullptr);
    about.show();
    Save(about, "about.png");
    ArtSheet(images);

    ShellTestWindow window;
    TempTree photos;
    const std::string folder = SampleTree(photos);
    window.PrepareScan(folder, QStringLiteral("*.JPG;*.JPEG;*.PNG;*.GIF;*.BMP;"));
    // The queued folder answers the folder picker that AddExcludeFolder opens, so album1 becomes
    // an excluded folder.
    window.prompter.folders.push_back(QString::fromStdString(photos.Folder("Pictures/album1")));
    Child<Step1Panel>(*window, "picStep1")->AddExcludeFolder();
    QApplication::processEvents();
    Save(*window, "step1.png");

    frmFormats formats(*Child<Step1Panel>(*window, "picStep1"), window.prompter, window->SettingsFolder(), window.window.get());
    formats.LoadFormatChecks();
    formats.show();
    Save(formats, "formats.png");
    formats.hide();
    Child<frmSettings>(*window, "frmSettings")->show();
    Save(*Child<frmSettings>(*window, "frmSettings"), "settings.png");
    // The radio buttons are clicked on the open settings dialog for its second picture. Identical
    // files is clicked back afterwards, so the following scan compares bytes.
    Child<QRadioButton>(*window, "optSimilarPhotos")->click();
    Save(*Child<frmSettings>(*window, "frmSettings"), "settings-similar.png");
    Child<QRadioButton>(*window, "optIdenticalFiles")->click();
    Child<frmSettings>(*window, "frmSettings")->hide();

    Child<PictureButton>(*window, "imgStep2")->click();
    QApplication::processEvents();
    Save(*window, "step2-start.png");

    // While the scan runs: stop at the first checkpoint, take the picture at the question, go on.
    window.prompter.onQuestion = [&](const QString&) {
        QApplication::processEvents();
        Save(*window, "step2-running.png");
    };
    // The runner is held, so Stop is clicked after the scan has started but before its first
    // checkpoint.
    window.ClickScanMeanwhile([&] { Child<PictureButton>(*window, "imgStop")->click(); });
    QApplication::processEvents();
    Save(*window, "step2-done.png");

    Child<PictureButton>(*window, "imgStep3")->click();
    QApplication::processEvents();
    // The first real photo focused, its preview decoded, then the Manage menu from the button.
    auto& list = *Child<QTableView>(*window, "rptDuplicate");
    // Picks the first row named DSC_, one of the drawn photos, so that the preview has a real
    // picture to decode.
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        if (!list.model()->index(row, 1).data().toString().startsWith(QStringLiteral("DSC_"))) continue;
        list.setCurrentIndex(list.model()->index(row, 1));
        break;
    }
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 3000 && Child<QLabel>(*window, "lblDimension")->text().isEmpty()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    Save(*window, "step3.png");
    Child<PictureButton>(*window, "imgManage")->click();
    QApplication::processEvents();
    // The menu is grabbed on its own, since it is a separate popup from the window.
    Save(*Child<QMenu>(*window, "mnuManage"), "step3-menu.png");
    Child<QMenu>(*window, "mnuManage")->hide();

    TempTree phone;
    SimilarTour(window, phone);
    // Every step at the smallest size the window allows and filling a full-HD screen.
    for (const QSize size : {QSize(865, 580), QSize(1920, 1080)}) {
        // Switching between steps after each resize shows the layout each step gets at that size.
        window->resize(size);
        for (const char* step : {"imgStep1", "imgStep2", "imgStep3"}) {
            Child<PictureButton>(*window, step)->click();
            QApplication::processEvents();
            // step + 3 skips "img", so "imgStep1" at 1920 x 1080 becomes "Step1-1920x1080.png",
            // which is then lowered to "step1-1920x1080.png".
            const QByteArray name = QByteArray(step + 3) + "-" + QByteArray::number(size.width()) + "x" +
                                    QByteArray::number(size.height()) + ".png";
            Save(*window, name.toLower().constData());
        }
    }
    return 0;
}
