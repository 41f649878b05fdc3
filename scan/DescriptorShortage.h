#pragma once
// The comparison's readers that wait for a file descriptor. A shortage is waited out while some
// reader still reads, since it gives its descriptors back; when every reader waits and none holds
// a descriptor, only another part of the process or another process can end the wait, and a wait
// of that kind that lasts is a hard limit: the scan cannot go on.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tallowmere {

class DescriptorShortage {
public:
    // The folder of a file that could not be opened, and why (EMFILE or ENFILE).
    struct Failure {
        std::string folder;
        int error;
    };

    // A reader at work on the runs: counted from its start to its end.
    class Reader {
    public:
        explicit Reader(DescriptorShortage& shortage);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

    private:
        DescriptorShortage& shortage_;
    };

    // A reader that holds no descriptor and waits for one to open the file at path.
    class Wait {
    public:
        Wait(DescriptorShortage& shortage, const std::string& path, int error);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        DescriptorShortage& shortage_;
    };

    // Asked by the thread that waits for the readers, with its clock's tick in milliseconds: the
    // failure once every reader has waited without a descriptor, with no reader opening a file in
    // between, through calls that span at least limitMs; nothing while the comparison moves.
    std::optional<Failure> HardLimit(int64_t now, int64_t limitMs);

private:
    void Update();  // called with the mutex held after a count changed

    std::mutex mutex_;
    std::size_t readers_ = 0;
    std::size_t waiting_ = 0;
    uint64_t stalls_ = 0;  // times every reader came to wait at once
    Failure last_{};       // what the latest reader to wait could not open
    std::optional<uint64_t> seenStall_;
    int64_t seenAt_ = 0;
};

}  // namespace tallowmere
