#pragma once
// Step 1: the search and exclude folder lists, the typed path, the sub-directories switch, the
// two format captions and the Scan button. Lays itself out from its own size.

#include <QWidget>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;

namespace tallowmere {

class frmImage;
class Prompter;
class PictureButton;
class FormatCaptionLabel;

class Step1Panel : public QWidget {
    Q_OBJECT
public:
    // settingsFolder: where settings.ini lives (the switch and the formats dialog write to it).
    Step1Panel(const frmImage& images, Prompter& prompter, std::string settingsFolder, QWidget* parent = nullptr);

    // Places the panel's controls for its current size; also while the panel is hidden.
    void ApplyLayout();

    // Read access for the scan: the entries as stored (raw bytes, each ending with '/').
    std::vector<std::string> SearchFolders() const;
    std::vector<std::string> ExcludeFolders() const;
    bool IsCheckSubFolders() const { return isCheckSubFolders_; }
    // The protected folders, each ending with '/': no command deletes, moves or replaces their files.
    const std::vector<std::string>& ProtectedFolders() const { return protectedFolders_; }

    // The include and exclude texts ("*.JPG;*.PNG;"), the captions of the two labels.
    QString IncludeText() const;
    QString ExcludeText() const;
    void SetFormatTexts(const QString& includeText, const QString& excludeText);

    // Start-up steps.
    void LoadSubFolderSwitch();
    // [Protected] Folders= from the settings file, when the key is there.
    void LoadProtectedFolders();
    void RemoveListBorders();

    // Operations of the folder lists.
    void AddSearchFolder();
    void AddExcludeFolder();
    void AddTypedFolder();
    void ResetTypedPath();
    void RemoveSelectedFolders(QListWidget* list);
    void ClearFolders(QListWidget* list);
    void ToggleSubFolderSwitch();
    // Protects the search list's selected (else current) folder, or releases it; saved at once.
    void ToggleProtection();

    // The formats dialog, modal, for both format buttons.
    void OpenFormatsDialog();

    // The text of the typed-path box at start and after its reset button.
    static const QString kTypedPathPrompt;

signals:
    void scanClicked();  // imgScan

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateFolderRow();
    void CreateFolderFrames();
    void CreateSwitch();
    void CreateFormatRows();
    void CreateMenus();
    void ConnectList(QListWidget* list, QMenu* menu);
    void AppendFolder(QListWidget* list, const std::string& folder);
    void ShowSwitch(bool isOn);
    void ShowProtection(QListWidgetItem& item) const;
    void ShowProtectionItems();
    QListWidgetItem* ProtectionTarget() const;
    PictureButton* MakeButton(QWidget* parent, const QString& name, const QString& normalPicture,
                              const QString& litPicture, const QString& toolTip);

    const frmImage& images_;
    Prompter& prompter_;
    std::string settingsFolder_;
    bool isCheckSubFolders_ = false;
    std::vector<std::string> protectedFolders_;

    PictureButton* imgSelectFolder = nullptr;
    QLineEdit* txtFolderPatch = nullptr;
    PictureButton* picAddFolderSmall = nullptr;
    PictureButton* picRemoveFolderSmall = nullptr;

    QGroupBox* fraSearchFolders = nullptr;
    PictureButton* cmdAddFolder = nullptr;
    PictureButton* cmdRemoveFolder = nullptr;
    PictureButton* cmdClearFolder = nullptr;
    QListWidget* lstFolders = nullptr;

    QGroupBox* fraExcludeFolders = nullptr;
    PictureButton* cmdAddFolderEx = nullptr;
    PictureButton* cmdRemoveFolderEx = nullptr;
    PictureButton* cmdClearFolderEx = nullptr;
    QListWidget* lstFoldersEx = nullptr;

    PictureButton* imgCheckSubFolders = nullptr;
    QLabel* lblSubFolder = nullptr;

    QLabel* imgImageFormats = nullptr;
    QLabel* lblInclude = nullptr;
    QWidget* picIncludeFormat = nullptr;
    FormatCaptionLabel* lblIncludeFormats = nullptr;
    PictureButton* imgFormatInclude = nullptr;
    QLabel* lblExclude = nullptr;
    QWidget* picExcludeFormat = nullptr;
    FormatCaptionLabel* lblExcludeFormats = nullptr;
    PictureButton* imgFormatExclude = nullptr;

    PictureButton* imgScan = nullptr;

    QMenu* mnuFolders = nullptr;
    QAction* mnuProtectFolder = nullptr;
    QAction* mnuReleaseFolder = nullptr;
    QMenu* mnuExcludeFolders = nullptr;
};

}  // namespace tallowmere
