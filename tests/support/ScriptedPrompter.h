#pragma once
// Answers the program's message boxes and pickers from a script and records what was asked.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "widgets/Prompter.h"

namespace tallowmere::testing {

class ScriptedPrompter final : public Prompter {
public:
    QStringList informations;  // texts of information boxes, in order
    QStringList notices;       // texts of boxes without icon
    QStringList questions;     // texts of Yes/No questions
    QStringList pickerTitles;  // titles of folder pickers and save dialogs
    std::deque<bool> answers;  // answers to questions; No when empty
    std::deque<QString> folders;    // picked folders; "" (cancel) when empty
    std::deque<QString> saveNames;  // save-dialog names; "" (cancel) when empty
    // Runs while a question is open (for example to check what the window shows meanwhile).
    std::function<void(const QString&)> onQuestion;

    void Information(QWidget*, const QString& text) override { informations << text; }
    void Notice(QWidget*, const QString& text) override { notices << text; }
    bool Question(QWidget*, const QString& text) override
    {
        questions << text;
        if (onQuestion) onQuestion(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString BrowseForFolder(QWidget*, const QString& title) override
    {
        pickerTitles << title;
        return Take(folders);
    }
    QString SaveFileName(QWidget*, const QString& title, const QString&) override
    {
        pickerTitles << title;
        return Take(saveNames);
    }

private:
    static QString Take(std::deque<QString>& queue)
    {
        if (queue.empty()) return {};
        QString value = queue.front();
        queue.pop_front();
        return value;
    }
};

}  // namespace tallowmere::testing
