#include "shell/WindowScanObserver.h"

#include <QLocale>

#include "scan/Formatting.h"
#include "shell/StatusPanels.h"
#include "shell/Step2Panel.h"
#include "widgets/JobRunner.h"
#include "widgets/PathText.h"
#include "widgets/Prompter.h"

namespace tallowmere {

namespace {

// Captions change at most this often.
constexpr auto kCaptionInterval = std::chrono::milliseconds(80);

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
                                       std::shared_ptr<const ScanSession> session, char decimalSeparator,
                                       JobContext& context)
    : captions_(captions),
      prompter_(prompter),
      session_(std::move(session)),
      decimalSeparator_(decimalSeparator),
      context_(context),
      lastFlush_(Clock::now())
{
}

bool WindowScanObserver::IsWindowClosing() const { return session_->isWindowClosing || context_.IsCancelled(); }

void WindowScanObserver::OnFolderEntered(const std::string& folder)
{
    // A deep folder's path is long: it becomes a caption only when one is sent.
    pending_.folder.assign(folder);
    pending_.isFolderPending = true;
    FlushWhenDue();
}

void WindowScanObserver::OnFileCollected(int64_t totalFiles, int64_t elapsedSeconds)
{
    pending_.totalFiles = totalFiles;
    pending_.elapsedSeconds = elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnListingFailed(const std::string&)
{
    Tell(QStringLiteral("Error!"));
}

void WindowScanObserver::OnScanFailed(const std::string&, int)
{
    Tell(QStringLiteral("The search was stopped: too many files are open."));
}

void WindowScanObserver::Tell(const QString& text)
{
    Flush();
    if (IsWindowClosing()) return;
    context_.Call([&prompter = prompter_, window = captions_.window, text] { prompter.Information(window, text); });
}

void WindowScanObserver::OnElapsed(int64_t elapsedSeconds)
{
    pending_.elapsedSeconds = elapsedSeconds;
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
    pending_.stats = stats;
    pending_.elapsedSeconds = stats.elapsedSeconds;
    FlushWhenDue();
}

void WindowScanObserver::OnAborting()
{
    SetMessage(QStringLiteral("Aborting the search. Please wait..."));
    Flush();
}

void WindowScanObserver::SetMessage(const QString& message)
{
    pending_.message = message;
    pending_.isFolderPending = false;
}

bool WindowScanObserver::ConfirmStop()
{
    // A window that closes ends the scan without asking.
    if (IsWindowClosing()) return true;
    Flush();
    return context_.Ask([&prompter = prompter_, window = captions_.window] {
        return prompter.Question(window, QStringLiteral("Do you want to stop the search?"));
    }, true);
}

void WindowScanObserver::FlushWhenDue()
{
    if (Clock::now() - lastFlush_ < kCaptionInterval) return;
    Flush();
}

void WindowScanObserver::Flush()
{
    lastFlush_ = Clock::now();
    const bool isAnyPending = pending_.message || pending_.isFolderPending || pending_.elapsedSeconds ||
                              pending_.totalFiles || pending_.stats;
    if (!isAnyPending) return;
    context_.Report([captions = captions_, texts = TextsOf(pending_)] { Show(captions, texts); });
    // The folder's buffer is kept for the next folder.
    pending_.message.reset();
    pending_.isFolderPending = false;
    pending_.elapsedSeconds.reset();
    pending_.totalFiles.reset();
    pending_.stats.reset();
}

WindowScanObserver::Texts WindowScanObserver::TextsOf(const Pending& pending) const
{
    Texts texts;
    texts.message = pending.message;
    // Paths start with '/', so upper-casing the first character never changes one.
    if (pending.isFolderPending) texts.message = QStringLiteral("Reading folder: ") + PathText(pending.folder);
    if (pending.elapsedSeconds) texts.elapsedTime = QStringLiteral("Elapsed Time: ") + Text(FormatDuration(*pending.elapsedSeconds));
    if (pending.totalFiles) texts.totalFiles = Number(*pending.totalFiles);
    if (!pending.stats) return texts;
    const ComparisonStats& stats = *pending.stats;
    texts.stats = stats;
    texts.timeRemaining = QStringLiteral("Time Remaining: ") + Text(FormatDuration(stats.remainingSeconds));
    // Space Used keeps its "0 MB" until a group has formed.
    texts.spaceUsed = stats.groups == 0 ? QStringLiteral("0 MB")
                                        : Text(FormatSize(static_cast<int64_t>(stats.spaceUsed), decimalSeparator_));
    return texts;
}

void WindowScanObserver::Show(const ScanCaptions& captions, const Texts& texts)
{
    Step2StatusPanel& status = *captions.picStep2Status;
    Step2Panel& panel = *captions.picStep2;
    if (texts.message) status.SetMessage(*texts.message);
    if (texts.elapsedTime) status.SetElapsedTime(*texts.elapsedTime);
    if (texts.timeRemaining) status.SetTimeRemaining(*texts.timeRemaining);
    if (texts.totalFiles) panel.SetTotalFiles(*texts.totalFiles);
    if (!texts.stats) return;
    const ComparisonStats& stats = *texts.stats;
    panel.SetComparisonFigures(Number(stats.filesScanned), Number(stats.duplicates), texts.spaceUsed, Number(stats.groups));
    panel.SetProgress(stats.progress);
}

}  // namespace tallowmere
