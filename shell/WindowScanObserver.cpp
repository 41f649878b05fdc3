#include "shell/WindowScanObserver.h"

#include <QCoreApplication>
#include <QLocale>

#include "scan/Formatting.h"
#include "shell/Prompter.h"

namespace tallowmere {

namespace {

// Captions change at most this often; the window processes its events at most this often.
constexpr auto kCaptionInterval = std::chrono::milliseconds(80);
constexpr auto kEventInterval = std::chrono::milliseconds(15);

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Number(int64_t value) { return QString::number(value); }

void SetText(QLabel* label, const QString& text)
{
    if (label && label->text() != text) label->setText(text);
}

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
    // Paths start with '/', so upper-casing the first character never changes one.
    message_ = QStringLiteral("Reading folder: ") + QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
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

void WindowScanObserver::OnElapsed(int64_t elapsedSeconds)
{
    elapsedSeconds_ = elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnComparisonStarted()
{
    Flush();  // the exact figures of the collection
    message_ = QStringLiteral("Finding duplicate files. Please wait...");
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
    message_ = QStringLiteral("Aborting the search. Please wait...");
    Flush();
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
    if (message_) SetText(captions_.lblStep2Message, *message_);
    if (elapsedSeconds_) SetText(captions_.lblElapsedTime, QStringLiteral("Elapsed Time: ") + Text(FormatDuration(*elapsedSeconds_)));
    Step2Panel* panel = captions_.picStep2;
    if (panel && totalFiles_) SetText(panel->lblTotalFiles, Number(*totalFiles_));
    if (stats_) {
        SetText(captions_.lblTimeRemaining, QStringLiteral("Time Remaining: ") + Text(FormatDuration(stats_->remainingSeconds)));
        if (panel) {
            SetText(panel->lblFilesScanned, Number(stats_->filesScanned));
            SetText(panel->lblDuplicates, Number(stats_->duplicates));
            SetText(panel->lblSpaceUsed, Text(FormatSize(static_cast<int64_t>(stats_->spaceUsed), decimalSeparator_)));
            SetText(panel->lblDuplicateGroup, Number(stats_->groups));
            panel->SetProgress(stats_->progress);
        }
    }
    message_.reset();
    elapsedSeconds_.reset();
    totalFiles_.reset();
    stats_.reset();
}

}  // namespace tallowmere
