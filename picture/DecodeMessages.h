#pragma once
// The messages between a process and its decoder helper (tallowmere-decode) on one stream
// socket. A request carries the open photo file itself (SCM_RIGHTS), never a path, and says what
// it asks for; the reply says which kind it answers and carries the preview as RGBA bytes or the
// photo's facts, or says the helper could not read the photo.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/PictureFacts.h"
#include "picture/PictureFingerprint.h"
#include "scan/FileReading.h"

namespace tallowmere {

// What a request asks of the helper.
enum class PictureRequestKind : uint32_t {
    Preview = 1,      // the picture fitted into an area, with the photo's own size
    Facts = 2,        // size after orientation, date taken, camera
    Fingerprint = 3,  // perceptual hashes of a reduced decode, with the size after orientation
};

struct DecodeRequest {
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint64_t fileSize = 0;   // the size the scan saw; the helper checks the descriptor against it
    std::string fileName;    // only its extension is sent, to pick a decoder where content cannot
    PictureRequestKind kind = PictureRequestKind::Preview;
};

struct DecodedPicture {
    uint32_t photoWidth = 0;   // the photo's own dimensions after orientation
    uint32_t photoHeight = 0;
    uint32_t width = 0;        // the preview, fitted into the requested area
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom

    bool IsEmpty() const { return width == 0 || height == 0; }
};

// The helper's answer to one request, of the request's kind; the parts of the other kinds stay empty.
struct DecodeReply {
    PictureRequestKind kind = PictureRequestKind::Preview;
    DecodedPicture picture;
    PictureFacts facts;
    PictureFingerprint fingerprint;

    // True when the helper could not read the photo.
    bool IsEmpty() const
    {
        switch (kind) {
        case PictureRequestKind::Preview: return picture.IsEmpty();
        case PictureRequestKind::Facts: return facts.IsEmpty();
        case PictureRequestKind::Fingerprint: return fingerprint.IsEmpty();
        }
        return true;
    }
};

// The first connected socket is the helper's standard input.
inline constexpr int kDecodeHelperSocketFd = 0;

// Asking side. False when the helper is gone.
bool SendDecodeRequest(int socket, int photoFd, const DecodeRequest& request);
// Asking side: waits until deadline for the helper to confirm it has taken the request. False when
// it ended (or hung) before it did: the request never reached a decoder.
bool ReceiveRequestTaken(int socket, std::chrono::steady_clock::time_point deadline);
// Asking side: waits until deadline. Nothing when the helper ended, timed out or sent a reply that
// does not fit the request (another kind, a picture of another size); an empty reply when it could
// not read the photo.
std::optional<DecodeReply> ReceiveDecodeReply(int socket, const DecodeRequest& request,
                                              std::chrono::steady_clock::time_point deadline);
// The same for a preview request: its picture, empty when the helper could not decode the photo.
std::optional<DecodedPicture> ReceiveDecodedPicture(int socket, const DecodeRequest& request,
                                                    std::chrono::steady_clock::time_point deadline);

struct ReceivedRequest {
    DecodeRequest request;
    UniqueFd photo;
};
// Helper side: blocks, then confirms to the asking side that it has taken the request; nothing when the
// asking side closed the socket or sent garbage.
std::optional<ReceivedRequest> ReceiveDecodeRequest(int socket);
// Helper side; an empty reply reports a photo it could not read.
bool SendDecodeReply(int socket, const DecodeReply& reply);
// Helper side, the reply to a preview request; an empty picture reports a failed decode.
bool SendDecodedPicture(int socket, const DecodedPicture& picture);

}  // namespace tallowmere
