#include "widgets/Prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace tallowmere {

void DialogPrompter::Information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, kProgramTitle, text);
}

void DialogPrompter::Notice(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

bool DialogPrompter::Question(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

QString DialogPrompter::BrowseForFolder(QWidget* parent, const QString& title)
{
    // Opens on the user's home folder, the desktop's place for personal files, with nothing chosen.
    return QFileDialog::getExistingDirectory(parent, title, QDir::homePath(), QFileDialog::ShowDirsOnly);
}

QString DialogPrompter::SaveFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

}  // namespace tallowmere
