#pragma once
// The messages between the window and the decoder helper (tallowmere-decode) on one stream
// socket. A request carries the open photo file itself (SCM_RIGHTS), never a path; the reply
// carries the photo's own dimensions and the preview as RGBA bytes, or says the decode failed.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/FileReading.h"

namespace tallowmere {

struct DecodeRequest {
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint64_t fileSize = 0;   // the size the scan saw; the helper checks the descriptor against it
    std::string fileName;    // only its extension is sent, to pick a decoder where content cannot
};

struct DecodedPicture {
    uint32_t photoWidth = 0;   // the photo's own dimensions after orientation
    uint32_t photoHeight = 0;
    uint32_t width = 0;        // the preview, fitted into the requested area
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

    bool IsEmpty() const { return width == 0 || height == 0; }
};

// The first connected socket is the helper's standard input.
inline constexpr int kDecodeHelperSocketFd = 0;

// Window side. False when the helper is gone.
bool SendDecodeRequest(int socket, int photoFd, const DecodeRequest& request);
// Window side: waits until deadline for the helper to confirm it has taken the request. False when
// it ended (or hung) before it did: the request never reached a decoder.
bool ReceiveRequestTaken(int socket, std::chrono::steady_clock::time_point deadline);
// Window side: waits until deadline. Nothing when the helper ended, timed out or sent a reply that
// does not fit the request; an empty picture when it could not decode the photo.
std::optional<DecodedPicture> ReceiveDecodedPicture(int socket, const DecodeRequest& request,
                                                    std::chrono::steady_clock::time_point deadline);

struct ReceivedRequest {
    DecodeRequest request;
    UniqueFd photo;
};
// Helper side: blocks, then confirms to the window that it has taken the request; nothing when the
// window closed the socket or sent garbage.
std::optional<ReceivedRequest> ReceiveDecodeRequest(int socket);
// Helper side; an empty picture reports a failed decode.
bool SendDecodedPicture(int socket, const DecodedPicture& picture);

}  // namespace tallowmere
