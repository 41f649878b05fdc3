#pragma once
// The status bar picbottomStatus and its three status panels, one per step. Each panel lays
// itself out from its own width.

#include <QWidget>

class QLabel;

namespace tallowmere {

class Step1StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step1StatusPanel(QWidget* parent);
    QLabel* lblStep1Message;
    QLabel* lblSoftwareVersion;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class Step2StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step2StatusPanel(QWidget* parent);
    QLabel* lblStep2Message;
    QLabel* lblElapsedTime;
    QLabel* lblTimeRemaining;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class Step3StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit Step3StatusPanel(QWidget* parent);
    QLabel* lblStep3Message;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent);
    Step1StatusPanel* picStep1Status;
    Step2StatusPanel* picStep2Status;
    Step3StatusPanel* picStep3Status;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tallowmere
