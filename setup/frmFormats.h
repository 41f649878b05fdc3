#pragma once
// "Select Photo Formats": the photo formats with check marks, in a scrolling list. OK turns the
// checked ones into the include text and the others into the exclude text, shows both on Step 1
// and saves them.

#include <QDialog>
#include <string>

class QListWidget;
class QPushButton;

namespace tallowmere {

class Prompter;
class Step1Panel;

class frmFormats : public QDialog {
    Q_OBJECT
public:
    frmFormats(Step1Panel& step1, Prompter& prompter, std::string settingsFolder, QWidget* parent = nullptr);

    // Checks the entries whose pattern stands in the include caption of Step 1 (exact letter case).
    void LoadFormatChecks();

    void SelectAllFormats();      // cmdSelectAll
    void SelectNoFormats();       // cmdSelectNone
    void RestoreDefaultFormats(); // cmdDefault
    void ConfirmFormats();        // cmdOK; Cancel and the close box are reject()

private:
    void SetAllChecks(Qt::CheckState state);
    QPushButton* MakeButton(const QString& name, const QString& caption, int leftTwips);
    void FitLeftButtons();

    Step1Panel& step1_;
    Prompter& prompter_;
    std::string settingsFolder_;
    QListWidget* lstFormats = nullptr;
};

}  // namespace tallowmere
