#pragma once
// Loads photo previews off the window's thread. The latest request wins: a newer Request makes
// every older one stale, stale requests are never decoded once superseded and never reported, and
// a decode still running for one is ended at once, so a slow photo never holds up the next.
//
// Each file is opened without following links and checked (regular file, the size the scan saw)
// before it is handed on. Nothing is decoded in this process: every photo goes, as the open file,
// to the helper tallowmere-decode, which has a memory limit and is ended and replaced when it
// crashes or runs past the time limit. Every failure is an empty result, never a message.

#include <QImage>
#include <QObject>
#include <QSize>
#include <cstddef>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tallowmere {

class DecodeHelperProcess;

// tallowmere-decode in the helper folder beside the program, and the same command as bytes.
QStringList DefaultHelperCommand();
std::vector<std::string> ToCommand(const QStringList& command);
struct PreviewPicture;

class PreviewLoader : public QObject {
    Q_OBJECT

public:
    // The helper is tallowmere-decode in the helper folder (TALLOWMERE_HELPER_DIR, relative to
    // applicationDirPath()).
    explicit PreviewLoader(QObject* parent = nullptr);
    // helperCommand: the helper program and its arguments; timeLimit: from a request to its
    // picture, after which the helper is ended and the preview stays empty.
    explicit PreviewLoader(const QStringList& helperCommand, QObject* parent = nullptr);
    PreviewLoader(const QStringList& helperCommand, std::chrono::milliseconds timeLimit, QObject* parent = nullptr);
    ~PreviewLoader() override;

    // Asks for the preview of the file at path (exact bytes of its name) that the scan saw with
    // expectedSize bytes, fitted into targetSize. Returns the request's id, which PreviewReady
    // carries. Older requests are dropped.
    quint64 Request(const std::string& path, qint64 expectedSize, QSize targetSize, std::size_t rootLength = 0);
    quint64 Request(const QString& path, qint64 expectedSize, QSize targetSize);

    // Drops every request made so far: none of them is reported.
    void Cancel();

    // The running helper's process id, or -1 (for tests that end it from outside).
    qint64 HelperProcessId() const;

signals:
    // Exactly once for the latest request, on the loader's thread. image is null and photoSize
    // invalid when there is nothing to show; otherwise photoSize is the photo's own width and height
    // after orientation, and image the photo fitted into the requested size.
    void PreviewReady(quint64 requestId, const QImage& image, const QSize& photoSize);

private:
    struct Job {
        quint64 id = 0;
        std::string path;
        qint64 expectedSize = 0;
        QSize targetSize;
        std::size_t rootLength = 0;  // the search root's part of path, opened as named
    };

    void Work();
    // Ends the decode in progress when it is for a request older than id; called under mutex_.
    void EndStaleDecode(quint64 id);
    PreviewPicture Load(const Job& job);
    void Deliver(quint64 id, const PreviewPicture& picture);

    std::unique_ptr<DecodeHelperProcess> helper_;
    const std::chrono::milliseconds timeLimit_;
    std::atomic<quint64> latest_{0};
    quint64 nextId_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    quint64 decoding_ = 0;  // the request the helper works on, 0 for none; guarded by mutex_
    std::optional<Job> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tallowmere
