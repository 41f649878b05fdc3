// Stands in for tallowmere-decode in tests, misbehaving on purpose:
//   hang                    takes a request and never answers
//   crash                   takes a request and dies
//   garbage                 answers with a picture that does not fit the request
//   die-once MARKER HELPER  dies on its first request ever (MARKER records it), later runs HELPER
//   hang-once MARKER HELPER takes its first request ever, creates MARKER and never answers; later
//                           runs HELPER
//   record LOG              appends each request's file name and size to LOG, answers "no picture"
//   answer SIZE FOLDER      answers facts of width = the file's size at once, but on a file of SIZE
//                           bytes creates FOLDER/<its pid> and never answers

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "picture/DecodeMessages.h"

using namespace tallowmere;

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "die-once" && argc > 3) {
        const int marker = open(argv[2], O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (marker < 0) {
            execl(argv[3], argv[3], static_cast<char*>(nullptr));
            return 1;
        }
        close(marker);
    }
    if (mode == "hang-once" && argc > 3 && access(argv[2], F_OK) == 0) {
        execl(argv[3], argv[3], static_cast<char*>(nullptr));
        return 1;
    }
    while (std::optional<ReceivedRequest> received = ReceiveDecodeRequest(kDecodeHelperSocketFd)) {
        if (mode == "hang-once" && argc > 3) {
            close(open(argv[2], O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            while (true) pause();
        }
        if (mode == "hang") {
            while (true) pause();
        }
        if (mode == "record" && argc > 2) {
            std::ofstream(argv[2], std::ios::app) << received->request.fileName << ' ' << received->request.fileSize << '\n';
            if (!SendDecodedPicture(kDecodeHelperSocketFd, DecodedPicture{})) return 1;
            continue;
        }
        if (mode == "answer" && argc > 3) {
            if (received->request.fileSize == std::stoull(argv[2])) {
                close(open((std::string(argv[3]) + "/" + std::to_string(getpid())).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
                while (true) pause();
            }
            const auto size = static_cast<uint32_t>(received->request.fileSize);
            const PictureFacts facts{size, 1, {}, "Fake", {}};
            // A fingerprint that equals for files of one size.
            const PictureFingerprint fingerprint{{size, size}, size, 1};
            if (!SendDecodeReply(kDecodeHelperSocketFd, DecodeReply{received->request.kind, {}, facts, fingerprint})) return 1;
            continue;
        }
        if (mode == "garbage") {
            const uint32_t width = received->request.targetWidth + 1;
            const DecodedPicture wrong{width, 1, width, 1, std::vector<uint8_t>(width * 4)};
            if (!SendDecodedPicture(kDecodeHelperSocketFd, wrong)) return 1;
            continue;
        }
        raise(SIGKILL);  // crash and die-once
    }
    return 0;
}
