// The Tallowmere window program: the splash for 2.5 s, then the main window; 300 ms after the
// main window closes the program ends. Without a display it hands over to the command-line
// scanner that sits next to it.

#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ProcessLimits.h"

#include "widgets/Prompter.h"
#include "widgets/frmImage.h"
#include "shell/frmMain.h"
#include "shell/frmSplash.h"

namespace {

constexpr int kSplashMilliseconds = 2500;
constexpr int kExitDelayMilliseconds = 300;

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

bool HasDisplay() { return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

// Replaces this process by tallowmere-scan from the same folder, with the same arguments.
int RunCommandLineScanner(char** argv)
{
    std::fputs("tallowmere: no display available; running the command-line scanner instead\n", stderr);
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "tallowmere: cannot find my own folder: %s\n", error.message().c_str());
        return 127;
    }
    const std::string scanner = (self.parent_path() / "tallowmere-scan").string();
    std::vector<char*> arguments{const_cast<char*>(scanner.c_str())};
    for (char** argument = argv + 1; *argument; ++argument) arguments.push_back(*argument);
    arguments.push_back(nullptr);
    ::execv(scanner.c_str(), arguments.data());
    std::fprintf(stderr, "tallowmere: cannot run %s: %s\n", scanner.c_str(), std::strerror(errno));
    return 127;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!HasDisplay()) return RunCommandLineScanner(argv);
    tallowmere::RaiseOpenFileLimit();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowmere"));
    // Ties the window to its installed desktop entry, for the desktop's task bar and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tallowmere.Tallowmere"));
    // The program ends through its exit delay, not when the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    tallowmere::DialogPrompter prompter;
    const tallowmere::frmImage images;
    QApplication::setWindowIcon(QIcon(images.Picture(QStringLiteral("imgIcon"), QSize(64, 64))));
    tallowmere::frmSplash splash(images);
    splash.show();
    QApplication::processEvents();

    std::unique_ptr<tallowmere::frmMain> window;
    QTimer::singleShot(kSplashMilliseconds, &app, [&] {
        const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        window = std::make_unique<tallowmere::frmMain>(configHome, prompter);
        QObject::connect(window.get(), &tallowmere::frmMain::unloaded, &app,
                         [&app] { QTimer::singleShot(kExitDelayMilliseconds, &app, &QCoreApplication::quit); });
        window->show();
        splash.close();
    });
    return app.exec();
}
