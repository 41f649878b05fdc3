#include "shell/frmMain.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>

#include "results/FileCommandDialogs.h"
#include "fileops/NotDuplicatesFile.h"
#include "results/FileCommands.h"
#include "results/PicturePixels.h"
#include "results/preview/PreviewLoader.h"
#include "results/ManageMenuRules.h"
#include "results/Step3Panel.h"
#include "shell/Step3CommandHost.h"
#include "cache/CacheFolder.h"
#include "cache/ContentStore.h"
#include "match/PictureDataFinder.h"
#include "match/SimilarComparison.h"
#include "scan/RunScan.h"
#include "setup/IniFile.h"
#include "setup/LoadSettings.h"
#include "setup/Step1Panel.h"
#include "setup/frmSettings.h"
#include "widgets/PictureButton.h"
#include "widgets/ProductPage.h"
#include "widgets/Prompter.h"
#include "widgets/Colours.h"
#include "widgets/HoverKey.h"
#include "widgets/ThreadJobRunner.h"
#include "shell/StatusPanels.h"
#include "shell/Step2Panel.h"
#include "shell/Toolbar.h"
#include "widgets/Twips.h"
#include "shell/WindowScanObserver.h"
#include "shell/frmAbout.h"

namespace tallowmere {

namespace {

// The layout measures the window from its outer edges; the inside is 105 twips narrower and
// 525 twips lower (the frame and the caption bar).
constexpr double kFrameWidth = 105;
constexpr double kFrameHeight = 525;
constexpr double kMinimumWidth = 13080;
constexpr double kMinimumHeight = 9225;
constexpr double kDesignWidth = 12960;
constexpr double kDesignHeight = 8715;

const QString kNoSearchFolder = QStringLiteral("Please Add Folder under the Search Folders before you proceed!");
const QString kNoIncludeFormat = QStringLiteral("Please select the format to be included for search!");

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

frmMain::frmMain(const QString& configHome, Prompter& prompter, QWidget* parent, FileCommandDialogs* fileDialogs,
                 JobRunner* runner)
    : QWidget(parent),
      prompter_(prompter),
      ownRunner_(runner ? nullptr : std::make_unique<ThreadJobRunner>()),
      runner_(runner ? runner : ownRunner_.get()),
      fileDialogs_(fileDialogs),
      settingsFolder_(setLogPath(LocalPath(configHome)))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tallowmere"));
    FillWith(*this, Qt::white);
    CreateFrame();
    CreateMenu();
    ConnectControls();
    ConnectHoverFeedback();
    Load();

    setMinimumSize(TwipsToPixels(kMinimumWidth - kFrameWidth), TwipsToPixels(kMinimumHeight - kFrameHeight));
    resize(TwipsToPixels(kDesignWidth - kFrameWidth), TwipsToPixels(kDesignHeight - kFrameHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

frmMain::~frmMain()
{
    // A scan still running ends at its next checkpoint without asking; nothing of the job reaches
    // the window afterwards.
    session_->isWindowClosing = true;
    session_->control.isStopRequested = true;
    runner_->Shutdown();
}

void frmMain::CreateFrame()
{
    picToolbar = new Toolbar(images_, this);

    picStep1 = new Step1Panel(images_, prompter_, settingsFolder_, this);
    picStep1->setObjectName(QStringLiteral("picStep1"));
    picStep2 = new Step2Panel(images_, this);
    picStep3 = new Step3Panel(images_, LocaleDecimalSeparator(), this);
    picStep3->SetTotalFilesSource([this] { return picStep2->TotalFilesText(); });
    picStep2->hide();
    picStep3->hide();

    picbottom = new QWidget(this);
    picbottom->setObjectName(QStringLiteral("picbottom"));
    FillWith(*picbottom, kToolbarBlue);

    picbottomStatus = new StatusBar(this);
    CreateFileCommands();
}

void frmMain::CreateFileCommands()
{
    if (!fileDialogs_) {
        windowDialogs_ = std::make_unique<WindowFileCommandDialogs>(images_, prompter_);
        fileDialogs_ = windowDialogs_.get();
    }
    commandHost_ = std::make_unique<Step3CommandHost>(*this, *picStep3, picbottomStatus->Step3());
    fileCommands_ = std::make_unique<FileCommands>(picStep3->Model(), prompter_, *fileDialogs_, *commandHost_, *runner_);
    connect(picStep3, &Step3Panel::fileCommand, this, &frmMain::RunFileCommand);
    picStep3->SetProtectedFoldersSource([this] { return picStep1->ProtectedFolders(); });
    // The pixel counts of "The Largest Picture" come from the decoder helpers, started when first asked.
    picturePixels_ = std::make_unique<PicturePixels>(ToCommand(DefaultHelperCommand()));
    fileCommands_->SetPixelCounter([pixels = picturePixels_.get()](const ScannedFile& file) { return pixels->Count(file); });
}

void frmMain::RunFileCommand(int item)
{
    FileCommands& commands = *fileCommands_;
    switch (static_cast<ManageItem>(item)) {
    case ManageItem::mnuOpenFolderFile: commands.OpenContainingFolder(); break;
    case ManageItem::mnuRenameFile: commands.RenameThisFile(); break;
    case ManageItem::mnuDeleteFile: commands.DeleteThisFile(); break;
    case ManageItem::mnuExportClipboard: commands.ExportToClipboard(); break;
    case ManageItem::mnuExportTxt: commands.ExportToFile(); break;
    case ManageItem::mnuCopySelectedFiles: commands.CopySelectedFiles(); break;
    case ManageItem::mnuMoveSelectedFilesFolder: commands.MoveSelectedFiles(); break;
    case ManageItem::mnuDeleteSelectedFiles: commands.DeleteSelectedFiles(); break;
    case ManageItem::mnuKeepOldest: commands.SelectDuplicatesKeeping(KeepRule::Oldest); break;
    case ManageItem::mnuKeepNewest: commands.SelectDuplicatesKeeping(KeepRule::Newest); break;
    case ManageItem::mnuKeepLargestPicture: commands.SelectDuplicatesKeeping(KeepRule::LargestPicture); break;
    case ManageItem::mnuKeepLargestFile: commands.SelectDuplicatesKeeping(KeepRule::LargestFile); break;
    case ManageItem::mnuKeepShortestPath: commands.SelectDuplicatesKeeping(KeepRule::ShortestPath); break;
    case ManageItem::mnuReplaceWithHardLinks: commands.ReplaceSelectedWithHardLinks(); break;
    case ManageItem::mnuRestoreDeleted: commands.RestoreLastDeletedFiles(); break;
    case ManageItem::mnuMarkNotDuplicates: commands.MarkGroupNotDuplicates(); break;
    default: break;
    }
}

void frmMain::CreateMenu()
{
    mnuMenu = new QMenu(this);
    mnuMenu->setObjectName(QStringLiteral("mnuMenu"));
    const auto addItem = [this](const QString& name, const QString& caption) {
        QAction* action = mnuMenu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    mnuSettings = addItem(QStringLiteral("mnuSettings"), QStringLiteral("&Settings..."));
    mnuMenu->addSeparator()->setObjectName(QStringLiteral("mnuDash1"));
    mnuAbout = addItem(QStringLiteral("mnuAbout"), QStringLiteral("&About"));
    mnuNewVersion = addItem(QStringLiteral("mnuNewVersion"), QStringLiteral("Check for &New Version"));
    mnuTutorials = addItem(QStringLiteral("mnuTutorials"), QStringLiteral("Online Tutorials"));
    mnuMenu->addSeparator()->setObjectName(QStringLiteral("mnuDash3"));
    mnuExit = addItem(QStringLiteral("mnuExit"), QStringLiteral("E&xit"));
}

void frmMain::ConnectControls()
{
    connect(picToolbar, &Toolbar::stepClicked, this, &frmMain::OnStepClicked);
    connect(picToolbar, &Toolbar::menuPressed, this, &frmMain::PopUpMenu);
    connect(mnuMenu, &QMenu::aboutToHide, picToolbar, &Toolbar::ResetMenuButton);

    connect(mnuSettings, &QAction::triggered, this, &frmMain::OpenSettings);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::OpenAbout);
    connect(mnuNewVersion, &QAction::triggered, this, &OpenProductPage);
    connect(mnuTutorials, &QAction::triggered, this, &OpenProductPage);
    connect(mnuExit, &QAction::triggered, this, &frmMain::Exit);

    connect(picStep1, &Step1Panel::scanClicked, this, &frmMain::OnScanClicked);
    connect(picStep2, &Step2Panel::stopClicked, this, &frmMain::RequestStop);
    connect(picStep2, &Step2Panel::fixClicked, this, &frmMain::Fix);
    connect(picStep3, &Step3Panel::messageChanged, &picbottomStatus->Step3(), &Step3StatusPanel::SetMessage);
    connect(picStep2, &Step2Panel::rescanClicked, this, &frmMain::ShowStep1);
    connect(picStep2, &Step2Panel::bannerClicked, this, &OpenProductPage);
}

void frmMain::ConnectHoverFeedback()
{
    hoverKey_ = new HoverKey(this);
    hoverKey_->setObjectName(QStringLiteral("hoverKey"));
    // The buttons that light under the pointer, with their keys, in the order the reset compares them.
    static constexpr std::pair<const char*, const char*> kLitButtons[] = {
        {"imgMenu", "menu"},
        {"picAddFolderSmall", "add icon"},
        {"picRemoveFolderSmall", "remove icon"},
        {"imgScan", "scan"},
        {"cmdAddFolder", "add folder"},
        {"cmdAddFolderEx", "add folderex"},
        {"cmdRemoveFolder", "remove folder"},
        {"cmdRemoveFolderEx", "remove folderex"},
        {"cmdClearFolder", "clear folder"},
        {"cmdClearFolderEx", "clear folderex"},
        {"imgSelectFolder", "select folder label"},
        {"imgFormatInclude", "select format label"},
        {"imgFormatExclude", "select formatex label"},
        {"imgStop", "stop"},
        {"imgFix", "fix"},
        {"imgRescan", "rescan"},
        {"imgRescanBig", "rescanbig"},
        {"imgManage", "manage"},
    };
    for (const auto& [name, key] : kLitButtons) {
        if (auto* button = findChild<PictureButton*>(QString::fromLatin1(name))) hoverKey_->AddButton(*button, QString::fromLatin1(key));
    }
    // The surfaces over which the pointer puts the lit button back.
    hoverKey_->AddBackground(*this);
    static constexpr const char* kBackgrounds[] = {"picToolbar", "picbottom", "picbottomStatus", "picStep1", "picStep2",
                                                   "picStep3", "imgStep1", "imgStep2", "imgStep3", "txtFolderPatch",
                                                   "fraExcludeFolders"};
    for (const char* name : kBackgrounds) {
        if (auto* surface = findChild<QWidget*>(QString::fromLatin1(name))) hoverKey_->AddBackground(*surface);
    }
    if (auto* list = findChild<QAbstractScrollArea*>(QStringLiteral("lstFolders"))) {
        hoverKey_->AddBackground(*list);
        hoverKey_->AddBackground(*list->viewport());
    }
}

void frmMain::leaveEvent(QEvent*)
{
    // A button must not stay lit while the pointer is outside the window.
    hoverKey_->Reset();
}

void frmMain::Load()
{
    // The settings folder exists already (the constructor fixed it); the dialog starts hidden.
    settingsDialog = new frmSettings(settingsFolder_, session_->optionVariables, this);
    settingsDialog->SetForget([] { ForgetContents(DefaultCacheFolder()); });
    settingsDialog->setObjectName(QStringLiteral("frmSettings"));
    settingsDialog->hide();
    LoadSettings(*settingsDialog, *picStep1, settingsFolder_, session_->optionVariables);
    picStep1->LoadSubFolderSwitch();
    picStep1->RemoveListBorders();
    picStep3->SetupResultColumns();
}

void frmMain::ShowStep1() { ShowStep(1); }
void frmMain::ShowStep2() { ShowStep(2); }
void frmMain::ShowStep3() { ShowStep(3); }

void frmMain::ShowStep(int step)
{
    // Steps switch only when no scan runs: the step buttons are off then, and no other caller
    // may move the window away from the scan either.
    if (session_->isRunning) return;
    currentStep_ = step;
    picToolbar->MarkCurrentStep(step);
    picStep1->setVisible(step == 1);
    picStep2->setVisible(step == 2);
    picStep3->setVisible(step == 3);
    picbottomStatus->ShowStep(step);
}

void frmMain::OnStepClicked(int step)
{
    ShowStep(step);
    // The Step 3 button loads the results of a completed scan that are not loaded yet.
    if (step == 3 && picStep2->IsFixOffered() && !picStep3->HasRecords()) Fix();
}

void frmMain::Fix()
{
    if (runner_->IsRunning()) return;
    ShowStep3();
    picStep3->RefreshStep3Message();
    DisableStep3Commands();
    // No scan can start while the list is built, so the worker reads the scan's list in place.
    picStep3->LoadResults(session_->state.duplicates, session_->state.parameters, *runner_, [this] {
        EnableStep3Commands();
        CloseIfPending();
    });
}

void frmMain::DisableStep3Commands()
{
    picStep3->SetCommandsEnabled(false);
    mnuSettings->setEnabled(false);
    mnuExit->setEnabled(false);
    picToolbar->SetStepButtonEnabled(1, false);
    picToolbar->SetStepButtonEnabled(2, false);
}

void frmMain::EnableStep3Commands()
{
    picStep3->SetCommandsEnabled(true);
    mnuSettings->setEnabled(true);
    mnuExit->setEnabled(true);
    picToolbar->SetStepButtonEnabled(1, true);
    picToolbar->SetStepButtonEnabled(2, true);
}

void frmMain::PopUpMenu()
{
    // A mouse press opens the menu at the pointer; Space or Enter open it below the button.
    const bool byMouse = QGuiApplication::mouseButtons() != Qt::NoButton;
    const QPoint place = byMouse ? QCursor::pos() : picToolbar->MenuPlace();
    mnuMenu->popup(place);
}

bool frmMain::IsScanRunning() const { return session_->isRunning; }

void frmMain::Exit()
{
    if (IsScanRunning()) {
        RequestStop();
        return;
    }
    if (runner_->IsRunning()) return;
    close();
}

void frmMain::RequestStop()
{
    session_->control.isStopRequested = true;
    mnuSettings->setEnabled(true);
}

void frmMain::OpenSettings()
{
    if (!mnuSettings->isEnabled() || settingsDialog->isVisible()) return;
    LoadSettings(*settingsDialog, *picStep1, settingsFolder_, session_->optionVariables);
    settingsDialog->exec();
}

void frmMain::OpenAbout()
{
    frmAbout about(images_, this);
    about.exec();
}

void frmMain::OnScanClicked()
{
    if (runner_->IsRunning()) return;
    if (picStep1->SearchFolders().empty()) {
        prompter_.Information(this, kNoSearchFolder);
        return;
    }
    if (picStep1->IncludeText().isEmpty()) {
        prompter_.Information(this, kNoIncludeFormat);
        return;
    }
    StartScan();
}

void frmMain::StartScan()
{
    picStep2->ShowRunning();
    session_->control.isAborted = false;
    picStep3->EmptyResults();
    mnuSettings->setEnabled(false);
    Step2StatusPanel& status = picbottomStatus->Step2();
    status.SetElapsedTime(QStringLiteral("Elapsed Time: 00:00:00"));
    status.SetTimeRemaining(QStringLiteral("Time Remaining: Calculating..."));
    status.SetMessage(QStringLiteral("Step 2. Scan Summary"));
    ShowStep2();
    RunScanInWindow();
}

void frmMain::RunScanInWindow()
{
    const ScanOptions options = settingsDialog->Options();
    // "Same picture" compares picture data, which the memory of byte digests cannot stand for.
    const bool isPicture = options.matchMode == MatchMode::Picture;
    std::shared_ptr<ContentMemory> memory;
    if (options.chkRemember && !isPicture) memory = std::make_shared<ContentStore>(DefaultCacheFolder());
    std::shared_ptr<PhotoComparison> similarPhotos;
    if (options.matchMode == MatchMode::Similar) {
        similarPhotos = std::make_shared<SimilarComparison>(ToCommand(DefaultHelperCommand()));
    }
    std::shared_ptr<const PictureDataSource> pictures;
    if (isPicture) pictures = std::make_shared<PictureDataFinder>();
    const ScanSetup setup{picStep1->SearchFolders(), picStep1->ExcludeFolders(), picStep1->IsCheckSubFolders(),
                          picStep1->IncludeText().toStdString(), options, std::move(memory),
                          ReadNotDuplicates(NotDuplicatesPath()), std::move(similarPhotos), std::move(pictures)};
    // The option variables take the dialog's options here, as the scan's start does on its own
    // copy: the settings dialog may change them while the scan runs.
    ReadScanOptions(setup.options, session_->optionVariables);
    const ScanCaptions captions{picStep2, &picbottomStatus->Step2(), this};
    const char decimalSeparator = LocaleDecimalSeparator();

    picToolbar->SetStepButtonsEnabled(false);
    mnuSettings->setEnabled(false);
    session_->isRunning = true;
    auto scan = [setup, captions, decimalSeparator, &prompter = prompter_, session = session_,
                       optionVariables = session_->optionVariables](JobContext& context) mutable {
        WindowScanObserver observer(captions, prompter, session, decimalSeparator, context);
        RunScan(setup, optionVariables, session->state, session->control, observer, session->clock);
        observer.Flush();
    };
    runner_->Start(std::move(scan), [this] {
        session_->isRunning = false;
        session_->isWindowClosing = false;
        EndScan();
        CloseIfPending();
    });
}

void frmMain::EndScan()
{
    const bool isAborted = session_->control.isAborted;
    picToolbar->SetStepButtonsEnabled(true);
    mnuSettings->setEnabled(true);
    picStep2->ShowFinished(isAborted);
    Step2StatusPanel& status = picbottomStatus->Step2();
    status.SetTimeRemaining(QStringLiteral("Time Remaining: 00:00:00"));
    status.SetMessage(isAborted ? QStringLiteral("Search aborted. Click on Rescan to start a new scan.")
                                : QStringLiteral("Scan completed. Click on Step 3 to fix the duplicates."));
}

void frmMain::CloseIfPending()
{
    if (!isClosePending_) return;
    isClosePending_ = false;
    close();
}

void frmMain::resizeEvent(QResizeEvent*) { LayOutWindow(); }

void frmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A size that changed while minimised is laid out when the window comes back.
    if (event->type() == QEvent::WindowStateChange) LayOutWindow();
}

void frmMain::LayOutWindow()
{
    // A minimised window keeps every control where it was.
    if (isMinimized()) return;
    const double outerWidth = PixelsToTwips(width()) + kFrameWidth;
    const double outerHeight = PixelsToTwips(height()) + kFrameHeight;
    const double frameWidth = outerWidth - 105;
    PlaceControl(*picToolbar, TwipsRect(0, 0, frameWidth, 810));
    PlaceControl(*picbottom, TwipsRect(0, outerHeight - 1515, frameWidth, 210));
    PlaceControl(*picbottomStatus, TwipsRect(0, outerHeight - 1305, frameWidth, 780));
    const QRect stepPlace = TwipsRect(120, 960, outerWidth - 345, outerHeight - 2610);
    for (QWidget* panel : std::initializer_list<QWidget*>{picStep1, picStep2, picStep3}) {
        PlaceControl(*panel, stepPlace);
    }
    // The shown panel laid itself out on its resize event; a hidden one gets that event only when
    // it is shown, so it is laid out now.
    if (picStep1->isHidden()) picStep1->ApplyLayout();
    if (picStep2->isHidden()) picStep2->ApplyLayout();
    if (picStep3->isHidden()) picStep3->ApplyLayout();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (fileCommands_->IsBusy()) {
        // A file command is under way: closing now would leave its files half done.
        event->ignore();
        return;
    }
    if (runner_->IsRunning()) {
        // A scan ends at its next checkpoint without asking; a list being built is finished. The
        // window closes when the job has ended.
        if (session_->isRunning) {
            session_->isWindowClosing = true;
            session_->control.isStopRequested = true;
        }
        isClosePending_ = true;
        event->ignore();
        return;
    }
    picStep3->ClearPreview();
    event->accept();
    emit unloaded();
}

}  // namespace tallowmere
