// The job runner: a job's reports, calls and end reach the window's thread in order; with the
// thread runner the job works on a worker while the window's event loop goes on turning, its
// questions are answered on the window's thread, and a window that goes away cancels it without
// waiting for an answer and hears nothing of it afterwards. The inline runner keeps the order.

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "widgets/InlineJobRunner.h"
#include "widgets/ThreadJobRunner.h"

using namespace tallowmere;

namespace {

std::unique_ptr<JobRunner> MakeRunner(bool isThreaded)
{
    if (isThreaded) return std::make_unique<ThreadJobRunner>();
    return std::make_unique<InlineJobRunner>();
}

bool WaitForEnd(const JobRunner& runner)
{
    return QTest::qWaitFor([&runner] { return !runner.IsRunning(); }, 10000);
}

bool IsWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Waits up to ten seconds for the flag, without processing any event.
bool WaitOnWorker(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

}  // namespace

class JobRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void reportsCallsAndTheEndArriveInOrder_data()
    {
        QTest::addColumn<bool>("isThreaded");
        QTest::newRow("inline") << false;
        QTest::newRow("thread") << true;
    }
    void reportsCallsAndTheEndArriveInOrder()
    {
        QFETCH(bool, isThreaded);
        const std::unique_ptr<JobRunner> runner = MakeRunner(isThreaded);
        QStringList seen;  // touched on the window's thread only
        bool isEveryStepOnTheWindowsThread = true;
        std::atomic<bool> isJobOnTheWindowsThread{true};
        bool isIdleAtTheEnd = false;
        const auto note = [&](const QString& step) {
            isEveryStepOnTheWindowsThread = isEveryStepOnTheWindowsThread && IsWindowThread();
            seen << step;
        };
        const bool isStarted = runner->Start(
            [&](JobContext& context) {
                isJobOnTheWindowsThread = IsWindowThread();
                for (const char* step : {"1", "2", "3"}) context.Report([&note, step] { note(QString::fromLatin1(step)); });
                const bool isCalled = context.Call([&] { note(QStringLiteral("call")); });
                context.Report([&note, isCalled] { note(isCalled ? QStringLiteral("4") : QStringLiteral("no call")); });
            },
            [&] {
                note(QStringLiteral("end"));
                isIdleAtTheEnd = !runner->IsRunning();
            });
        QVERIFY(isStarted);
        QCOMPARE(runner->IsRunning(), isThreaded);
        QVERIFY(WaitForEnd(*runner));
        QCOMPARE(seen, (QStringList{"1", "2", "3", "call", "4", "end"}));
        QVERIFY(isEveryStepOnTheWindowsThread);
        QCOMPARE(bool(isJobOnTheWindowsThread), !isThreaded);
        QVERIFY(isIdleAtTheEnd);
    }

    void runHandsTheResultToTheEnd_data() { reportsCallsAndTheEndArriveInOrder_data(); }
    void runHandsTheResultToTheEnd()
    {
        QFETCH(bool, isThreaded);
        const std::unique_ptr<JobRunner> runner = MakeRunner(isThreaded);
        std::string result;
        runner->Run([](JobContext&) { return std::string(100000, 'x'); }, [&](std::string text) { result = std::move(text); });
        QVERIFY(WaitForEnd(*runner));
        QCOMPARE(result.size(), std::size_t{100000});
    }

    // The job can only finish when the window's event loop turns while it works: a timer of the
    // window's thread lets it go.
    void theWindowsEventLoopTurnsWhileAJobWorks()
    {
        ThreadJobRunner runner;
        std::atomic<bool> isLetGo{false};
        bool didTheJobSeeTheTimer = false;
        QTimer::singleShot(20, [&] { isLetGo = true; });
        runner.Run([&](JobContext&) { return WaitOnWorker(isLetGo); }, [&](bool seen) { didTheJobSeeTheTimer = seen; });
        QVERIFY(WaitForEnd(runner));
        QVERIFY(didTheJobSeeTheTimer);
    }

    void aQuestionIsAnsweredOnTheWindowsThread()
    {
        ThreadJobRunner runner;
        bool wasAskedOnTheWindowsThread = false;
        bool answer = false;
        const auto question = [&] {
            wasAskedOnTheWindowsThread = IsWindowThread();
            return true;
        };
        runner.Run([&](JobContext& context) { return context.Ask(question, false); }, [&](bool given) { answer = given; });
        QVERIFY(WaitForEnd(runner));
        QVERIFY(wasAskedOnTheWindowsThread);
        QVERIFY(answer);
    }

    // The window goes away while its job waits for an answer: the job gets whenGone without the
    // question being asked, ends, and nothing of it (reports, the end) reaches the window.
    void shutdownWhileAQuestionWaitsAsksNothingAndDeliversNothing()
    {
        std::atomic<bool> isAsking{false};
        std::atomic<bool> wasCancelledAfterTheAnswer{false};
        std::atomic<int> answer{-1};
        bool wasAsked = false;
        bool wasShown = false;
        bool isEnded = false;
        {
            ThreadJobRunner runner;
            runner.Start(
                [&](JobContext& context) {
                    context.Report([&] { wasShown = true; });
                    isAsking = true;
                    answer = context.Ask([&] { return wasAsked = true; }, false) ? 1 : 0;
                    wasCancelledAfterTheAnswer = context.IsCancelled();
                    context.Report([&] { wasShown = true; });
                },
                [&] { isEnded = true; });
            QVERIFY(WaitOnWorker(isAsking));
            runner.Shutdown();
            QVERIFY(!runner.IsRunning());
            QCOMPARE(int(answer), 0);
            QVERIFY(wasCancelledAfterTheAnswer);
            QVERIFY(!runner.Start([](JobContext&) {}, {}));
            QTest::qWait(20);
        }
        QTest::qWait(20);
        QVERIFY(!wasAsked);
        QVERIFY(!wasShown);
        QVERIFY(!isEnded);
    }

    void oneJobAtATime_data() { reportsCallsAndTheEndArriveInOrder_data(); }
    void oneJobAtATime()
    {
        QFETCH(bool, isThreaded);
        const std::unique_ptr<JobRunner> runner = MakeRunner(isThreaded);
        bool isSecondRun = false;
        bool wasRefused = false;
        runner->Start([&](JobContext& context) {
            context.Call([&] {
                wasRefused = !runner->Start([&](JobContext&) { isSecondRun = true; }, [&] { isSecondRun = true; });
            });
        }, {});
        QVERIFY(WaitForEnd(*runner));
        QVERIFY(wasRefused);
        QVERIFY(!isSecondRun);
    }
};

QTEST_MAIN(JobRunnerTest)
#include "JobRunnerTest.moc"
