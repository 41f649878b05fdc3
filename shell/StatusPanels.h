#pragma once
// The status bar picbottomStatus and its three status panels, one per step. Each panel lays
// itself out from its own width.

#include <QString>
#include <QWidget>

class QLabel;

namespace tallowmere {

class ElidedLabel;
class FittedLabel;

class Step1StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step1StatusPanel(QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* lblStep1Message;
    QLabel* lblSoftwareVersion;
};

class Step2StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step2StatusPanel(QWidget* parent);

    void SetMessage(const QString& text);
    void SetElapsedTime(const QString& text);
    void SetTimeRemaining(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ElidedLabel* lblStep2Message;
    QLabel* lblElapsedTime;
    QLabel* lblTimeRemaining;
};

class Step3StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step3StatusPanel(QWidget* parent);

    void SetMessage(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FittedLabel* lblStep3Message;
};

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent);

    // Shows the status panel of step 1, 2 or 3.
    void ShowStep(int step);
    Step2StatusPanel& Step2() const { return *picStep2Status; }
    Step3StatusPanel& Step3() const { return *picStep3Status; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Step1StatusPanel* picStep1Status;
    Step2StatusPanel* picStep2Status;
    Step3StatusPanel* picStep3Status;
};

}  // namespace tallowmere
