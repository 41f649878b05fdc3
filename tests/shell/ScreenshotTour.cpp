// Renders the window in its main states into PNG files in the folder given as the argument:
// splash, Step 1, Step 2 while a scan runs and after it, Step 3, the formats, settings and About
// dialogs, and a sheet of every picture of the store. Runs offscreen.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>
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

QString g_folder;

void Save(QWidget& widget, const char* name)
{
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

std::string SampleTree(const TempTree& tree)
{
    for (int n = 0; n < 40; ++n) {
        const std::string content = TempTree::Bytes(40000 + (n % 8) * 1000, n % 8);
        const std::string album = n < 8 ? std::string() : "album" + std::to_string(n / 8) + "/";
        tree.File("Pictures/" + album + "IMG_" + std::to_string(1000 + n) + ".jpg", content);
    }
    return tree.Folder("Pictures");
}

void ArtSheet(const frmImage& images)
{
    const QStringList names = QDir(QStringLiteral(":/art")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    QImage sheet(1400, 1300, QImage::Format_ARGB32);
    sheet.fill(QColor(0xD8, 0xD8, 0xD8));
    QPainter painter(&sheet);
    int x = 10, y = 10, rowHeight = 0;
    for (const QString& file : names) {
        const QString name = file.chopped(4);
        const QSize size = QImage(QStringLiteral(":/art/") + file).size();
        const QSize shown = size.isValid() ? size : QSize(100, 40);
        if (x + shown.width() > sheet.width() - 10) {
            x = 10;
            y += rowHeight + 24;
            rowHeight = 0;
        }
        painter.fillRect(QRect(QPoint(x, y), shown), name.startsWith("imgMain") || name.startsWith("imgMenu")
                                                         ? QColor(0x14, 0x77, 0x98) : QColor(Qt::white));
        painter.drawPixmap(x, y, images.Picture(name, shown));
        painter.drawText(x, y + shown.height() + 14, name);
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
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ScreenshotTour <folder for the PNG files>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);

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
    Child<frmSettings>(*window, "frmSettings")->hide();

    Child<PictureButton>(*window, "imgStep2")->click();
    QApplication::processEvents();
    Save(*window, "step2-start.png");

    // While the scan runs: stop at the first checkpoint, take the picture at the question, go on.
    window.prompter.onQuestion = [&](const QString&) {
        QApplication::processEvents();
        Save(*window, "step2-running.png");
    };
    QTimer::singleShot(0, [&] { Child<PictureButton>(*window, "imgStop")->click(); });
    window.ClickScan();
    QApplication::processEvents();
    Save(*window, "step2-done.png");

    Child<PictureButton>(*window, "imgStep3")->click();
    QApplication::processEvents();
    Save(*window, "step3.png");
    return 0;
}
