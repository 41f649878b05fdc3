#include "shell/WindowScanObserver.h"

#include <QCoreApplication>
#include <QLocale>

#include "scan/Formatting.h"
#include "widgets/PathText.h"
#include "widgets/Prompter.h"

namespace tallowmere {

namespace {

// Captions change at most this often; the window processes its events at most this often.
constexpr auto kCaptionInterval = std::chrono::milliseconds(80);
constexpr auto kEventInterval = std::chrono::milliseconds(15);

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Number(int64_t value) { return QString::number(value); }

}  // namespace

char LocaleDecimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    if (separator.size() != 1 || separator.at(0).unicode() > 0x7F) return '.';
    return static_cast<char>(separator.at(0).unicode());
}

WindowScanObserver::WindowScanObserver(ScanCaptions captions, Prompter& prompter,
                                       std::shared_ptr<const ScanSession> session, char decimalSeparator)
    : captions_(std::move(captions)),
      prompter_(prompter),
      session_(std::move(session)),
      decimalSeparator_(decimalSeparator),
      lastFlush_(Clock::now()),
      lastEvents_()  // the first yield always lets the window process its events
{
}

void WindowScanObserver::OnFolderEntered(const std::string& folder)
{
    // A deep folder's path is long: it becomes a caption only when one is shown.
    folder_.assign(folder);
    isFolderPending_ = true;
    FlushWhenDue();
}

void WindowScanObserver::OnFileCollected(int64_t totalFiles, int64_t elapsedSeconds)
{
    totalFiles_ = totalFiles;
    elapsedSeconds_ = elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnListingFailed(const std::string&)
{
    Flush();
    if (IsWindowClosing()) return;
    prompter_.Information(captions_.window, QStringLiteral("Error!"));
}

void WindowScanObserver::OnScanFailed(const std::string&, int)
{
    Flush();
    if (IsWindowClosing()) return;
    prompter_.Information(captions_.window, QStringLiteral("The search was stopped: too many files are open."));
}

void WindowScanObserver::OnElapsed(int64_t elapsedSeconds)
{
    elapsedSeconds_ = elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnComparisonStarted()
{
    Flush();  // the exact figures of the collection
    SetMessage(QStringLiteral("Finding duplicate files. Please wait..."));
    Flush();
}

void WindowScanObserver::OnComparisonProgress(const ComparisonStats& stats)
{
    stats_ = stats;
    elapsedSeconds_ = stats.elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnAborting()
{
    SetMessage(QStringLiteral("Aborting the search. Please wait..."));
    Flush();
}

void WindowScanObserver::SetMessage(const QString& message)
{
    message_ = message;
    isFolderPending_ = false;
}

void WindowScanObserver::Yield()
{
    if (IsWindowClosing()) return;
    const auto now = Clock::now();
    if (now - lastEvents_ < kEventInterval) return;
    FlushWhenDue();
    QCoreApplication::processEvents();
    lastEvents_ = Clock::now();
}

bool WindowScanObserver::ConfirmStop()
{
    if (IsWindowClosing()) return true;
    Flush();
    return prompter_.Question(captions_.window, QStringLiteral("Do you want to stop the search?"));
}

void WindowScanObserver::FlushWhenDue()
{
    const auto now = Clock::now();
    if (now - lastFlush_ < kCaptionInterval) return;
    Flush();
}

void WindowScanObserver::Flush()
{
    lastFlush_ = Clock::now();
    if (isFolderPending_) {
        // Paths start with '/', so upper-casing the first character never changes one.
        message_ = QStringLiteral("Reading folder: ") + PathText(folder_);
        isFolderPending_ = false;
    }
    Step2StatusPanel* status = captions_.picStep2Status;
    Step2Panel* panel = captions_.picStep2;
    if (status) {
        if (message_) status->SetMessage(*message_);
        if (elapsedSeconds_) status->SetElapsedTime(QStringLiteral("Elapsed Time: ") + Text(FormatDuration(*elapsedSeconds_)));
        if (stats_) status->SetTimeRemaining(QStringLiteral("Time Remaining: ") + Text(FormatDuration(stats_->remainingSeconds)));
    }
    if (panel && totalFiles_) panel->SetTotalFiles(Number(*totalFiles_));
    if (panel && stats_) {
        // Space Used keeps its "0 MB" until a group has formed.
        const QString spaceUsed = stats_->groups == 0
                                      ? QStringLiteral("0 MB")
                                      : Text(FormatSize(static_cast<int64_t>(stats_->spaceUsed), decimalSeparator_));
        panel->SetComparisonFigures(Number(stats_->filesScanned), Number(stats_->duplicates), spaceUsed,
                                    Number(stats_->groups));
        panel->SetProgress(stats_->progress);
    }
    message_.reset();
    elapsedSeconds_.reset();
    totalFiles_.reset();
    stats_.reset();
}

}  // namespace tallowmere
