#pragma once
// Step 3, picStep3: the results list with its progress bar and busy pictures, the preview of the
// focused photo, and the Manage button with its menu. The window calls it by intent (load the
// last scan, empty it, lock the commands) and hears the status line and the file commands from it.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "results/ManageMenuRules.h"
#include "results/ResultRow.h"
#include "scan/ScanTypes.h"

class QLabel;
class QProgressBar;
class QTextEdit;

namespace tallowmere {

class JobRunner;
class ManageMenu;
class PhotoPreview;
class PhotoViewer;
class PictureButton;
class ResultListView;
class ResultTableModel;
class frmImage;

class Step3Panel : public QWidget {
    Q_OBJECT
public:
    // decimalSeparator: the locale's, for the sizes of the list and the status line.
    Step3Panel(const frmImage& images, char decimalSeparator, QWidget* parent);
    ~Step3Panel() override;

    // Places the panel's controls for its current size; also while the panel is hidden.
    void ApplyLayout();

    // F of the status line: the Step 2 figure of collected files as the scan left it.
    void SetTotalFilesSource(std::function<QString()> source) { totalFiles_ = std::move(source); }

    // The protected folders, each ending with '/': no selection command ticks their files.
    void SetProtectedFoldersSource(std::function<std::vector<std::string>()> source)
    {
        protectedFolders_ = std::move(source);
    }
    std::vector<std::string> ProtectedFolders() const { return protectedFolders_ ? protectedFolders_() : std::vector<std::string>(); }

    void SetupResultColumns();
    // LoadResults of the Fix command: the rows of the last scan, ordered, banded and ticked, with
    // the scan's accuracy. They are built on the runner's worker, which reads duplicates until
    // the end; the list is hidden meanwhile and the progress shown. loaded runs after the list is in.
    void LoadResults(const std::vector<DuplicateEntry>& duplicates, const ScanParameters& parameters,
                     JobRunner& runner, std::function<void()> loaded);
    // A new scan starts: no rows, no photo, no preview texts.
    void EmptyResults();
    bool HasRecords() const;

    void RefreshStep3Message();
    int64_t CountSelectedFiles() const;
    void SelectAll();
    void SelectNone();
    void SelectAllDuplicates();
    void ClearResolved();

    // ClearPreview: the viewer empty and any photo on its way dropped; the texts stay.
    void ClearPreview();
    // The photo of the focused row into the viewer, its size into lblDimension.
    void SetSelectedPhotoDetails();

    // The block switch of the thirteen Manage items around long work. While they are switched
    // off, neither the Manage button nor a click on the list switches them on again.
    void SetCommandsEnabled(bool isEnabled);

    // Long file work: the list hidden behind a busy picture ("imgDeletingFiles", "imgCopying",
    // "imgMovingFiles") with the progress bar under it at 0; then the list back again.
    void ShowBusyPicture(const QString& pictureName);
    void SetBusyProgress(double percent);
    void HideBusyPicture();

    // The rows, for the file commands.
    ResultTableModel& Model() const { return *model_; }

signals:
    // The Step 3 status line changed.
    void messageChanged(const QString& text);
    // A file command of the Manage menu (open folder, rename, delete, export, copy, move); item
    // is its ManageItem value.
    void fileCommand(int item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnFocusedRowChanged(int row);
    void OnListMouseButton(Qt::MouseButton button, QPoint globalPosition);
    void OnListMenuKey(QPoint globalPosition);
    void OnListDeleteKey();
    void OnManageClicked();
    void OnManageItem(int chosen);
    // Opens the compare view over the focused file and the first file of its group.
    void CompareWithFirst();
    void OnPhotoLoaded(const QImage& picture, QSize dimensions);
    void OnPhotoFailed();
    void SetLoadProgress(double value);
    void ShowLoadedList(ResultList list);
    void ShowBusy(QLabel* picture);
    void EmptyPreviewTexts();
    void SyncFocusedRow();
    void UntickProtected();

    ResultTableModel* model_;
    ResultListView* rptDuplicate;
    QProgressBar* ProgressBarList;
    QLabel* imgCreatingList;
    QLabel* imgDeletingFiles;
    QLabel* imgMovingFiles;
    QLabel* imgCopying;
    QWidget* picPreviewFile;
    QLabel* lblPreview;
    PhotoViewer* GdViewer1;
    QTextEdit* lblFile;
    QLabel* lblDimension;
    QLabel* lblModified;
    PictureButton* imgManage;
    ManageMenu* mnuManage;
    PhotoPreview* preview_;
    std::function<QString()> totalFiles_;
    std::function<std::vector<std::string>()> protectedFolders_;
    char decimalSeparator_;
    bool areCommandsLocked_ = false;
};

}  // namespace tallowmere
