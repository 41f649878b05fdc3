#pragma once
// Every message box, question and picker of the program goes through this seam, so that tests
// answer them without a window. All boxes carry the title "Tallowmere".

#include <QString>

class QWidget;

namespace tallowmere {

class Prompter {
public:
    virtual ~Prompter() = default;
    // Information icon, one OK button.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // No icon, one OK button.
    virtual void Notice(QWidget* parent, const QString& text) = 0;
    // Yes and No, no icon; true for Yes.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // A folder path, or "" when the user cancels.
    virtual QString BrowseForFolder(QWidget* parent, const QString& title) = 0;
    // A file name to save to, or "" when the user cancels.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) = 0;
};

// The real boxes and pickers.
class DialogPrompter final : public Prompter {
public:
    void Information(QWidget* parent, const QString& text) override;
    void Notice(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    QString BrowseForFolder(QWidget* parent, const QString& title) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& filter) override;
};

inline const QString kProgramTitle = QStringLiteral("Tallowmere");

}  // namespace tallowmere
