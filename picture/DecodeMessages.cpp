/*
 * Encodes and decodes the wire format between the asking side and the helper. A request is one
 * fixed RequestHeader, with the photo descriptor attached to its first bytes. The helper answers
 * at once with a single taken byte, then with a ReplyHeader and a payload whose shape depends on
 * the kind. The asking side checks the reply's fields against the request before using them, and
 * its reads stop at the deadline; the helper reads its request with no deadline. Both sides send
 * with MSG_NOSIGNAL, so a vanished peer gives a false return rather than SIGPIPE.
 */
#include "picture/DecodeMessages.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "picture/PhotoKind.h"
#include "picture/PreviewLimits.h"
#include "picture/PreviewScale.h"

namespace tallowmere {

namespace {

constexpr uint32_t kRequestMagic = 0x51444D54;  // "TMDQ"
constexpr uint32_t kReplyMagic = 0x52444D54;    // "TMDR"
// The single byte ReceiveDecodeRequest sends back once a request is parsed; ReceiveRequestTaken
// accepts no other value.
constexpr char kTaken = 'T';
// The facts' texts travel one after the other, each ended by a NUL; they are short.
constexpr uint32_t kMaxFactsTextBytes = 1024;

// Sent as raw bytes, so both sides must share this layout. Six 32-bit fields put fileSize at
// offset 24, so no padding falls before it, and the 48-byte total leaves none after it.
struct RequestHeader {
    uint32_t magic;
    uint32_t kind;
    uint32_t targetWidth;
    uint32_t targetHeight;
    uint32_t extensionLength;
    uint32_t unused;
    uint64_t fileSize;
    // Holds at most 16 bytes of extension with no terminating NUL; extensionLength says how many
    // are used.
    char extension[16];
};

// Eight 32-bit fields, 32 bytes, sent raw like the request header.
struct ReplyHeader {
    uint32_t magic;
    uint32_t kind;
    uint32_t status;  // 0: the answer follows
    uint32_t photoWidth;
    uint32_t photoHeight;
    uint32_t width;  // a preview's size; 0 for facts
    uint32_t height;
    uint32_t payloadLength;  // the RGBA bytes, the facts' texts or the two hashes
};

// Two 64-bit hashes, frequency then layout, in the sender's byte order.
constexpr uint32_t kFingerprintBytes = 16;

// Lets the helper reject a kind read off the socket before it is cast to the enum.
bool IsKnownKind(uint32_t kind)
{
    return kind == static_cast<uint32_t>(PictureRequestKind::Preview) ||
           kind == static_cast<uint32_t>(PictureRequestKind::Facts) ||
           kind == static_cast<uint32_t>(PictureRequestKind::Fingerprint);
}

// One message with room for one descriptor; it points into itself, so it is never copied.
struct RightsMessage {
    iovec part{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};

    RightsMessage(void* data, std::size_t length)
    {
        part = {data, length};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        // msg_controllen starts at the whole buffer. For sendmsg, CMSG_FIRSTHDR needs it to find
        // room; for recvmsg, it limits the kernel to space for one descriptor, and anything more
        // is cut and flagged MSG_CTRUNC.
        message.msg_controllen = sizeof control;
    }
    RightsMessage(const RightsMessage&) = delete;
    RightsMessage& operator=(const RightsMessage&) = delete;
};

std::string FactsText(const PictureFacts& facts)
{
    std::string text;
    for (const std::string* part : {&facts.dateTaken, &facts.cameraMake, &facts.cameraModel}) {
        // Each text is cut at its first NUL, so an embedded NUL cannot shift the split on the
        // other side. Example: texts "a", "" and "X" become "a\0\0X\0", 5 bytes.
        text += part->substr(0, part->find('\0'));
        text += '\0';
    }
    // A total over kMaxFactsTextBytes is replaced by three empty texts, which ReadFactsText still
    // accepts on the asking side.
    return text.size() <= kMaxFactsTextBytes ? text : std::string(3, '\0');
}

// Splits the texts FactsText made; false unless there are exactly three.
bool ReadFactsText(std::string_view text, PictureFacts& facts)
{
    for (std::string* part : {&facts.dateTaken, &facts.cameraMake, &facts.cameraModel}) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) return false;
        *part = std::string(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // Bytes left after the third NUL make the whole text invalid.
    return text.empty();
}

bool SendAll(int socket, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const char*>(data);
    // The loop is needed because send on a stream socket may write fewer bytes than asked. A
    // return of 0, or any error other than EINTR, ends it with false.
    while (length > 0) {
        const ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads exactly length bytes, waiting at most until deadline (no deadline when it is max()).
bool ReceiveAll(int socket, void* data, std::size_t length, std::chrono::steady_clock::time_point deadline)
{
    auto* bytes = static_cast<char*>(data);
    while (length > 0) {
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd waiting{socket, POLLIN, 0};
            // The time left is rounded down to whole milliseconds, and the added millisecond makes
            // up the cut fraction, so the wait does not end before the deadline.
            const int ready = poll(&waiting, 1, static_cast<int>(left.count()) + 1);
            if (ready < 0 && errno == EINTR) continue;
            // A result of 0 is a timeout. After readiness, recv below tells data from end of
            // stream.
            if (ready <= 0) return false;
        }
        const ssize_t got = recv(socket, bytes, length, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool SendDecodeRequest(int socket, int photoFd, const DecodeRequest& request)
{
    RequestHeader header{};
    header.magic = kRequestMagic;
    header.kind = static_cast<uint32_t>(request.kind);
    header.targetWidth = request.targetWidth;
    header.targetHeight = request.targetHeight;
    header.fileSize = request.fileSize;
    // Only the extension, cut to the header's 16 bytes, leaves this process; the rest of the file
    // name is never sent.
    const std::string extension = LowerExtension(request.fileName).substr(0, sizeof header.extension);
    header.extensionLength = static_cast<uint32_t>(extension.size());
    std::memcpy(header.extension, extension.data(), extension.size());

    RightsMessage sending(&header, sizeof header);
    msghdr& message = sending.message;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    // The descriptor travels as SCM_RIGHTS ancillary data, and the kernel installs a new
    // descriptor for the same open file in the helper.
    std::memcpy(CMSG_DATA(rights), &photoFd, sizeof(int));

    ssize_t sent = -1;
    // EINTR is retried so that a signal does not lose the message carrying the descriptor.
    do {
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent <= 0) return false;
    // The descriptor went with the first bytes; the rest of the header follows plainly.
    return SendAll(socket, reinterpret_cast<const char*>(&header) + sent, sizeof header - static_cast<std::size_t>(sent));
}

std::optional<ReceivedRequest> ReceiveDecodeRequest(int socket)
{
    RequestHeader header{};
    RightsMessage receiving(&header, sizeof header);
    msghdr& message = receiving.message;
    ssize_t got = -1;
    do {
        // MSG_CMSG_CLOEXEC marks the received descriptor close-on-exec, so programs the helper
        // starts do not inherit the photo.
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return std::nullopt;

    ReceivedRequest received;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        // Only a well-formed control block holding one descriptor is taken; other blocks are
        // skipped, and if several match, the last is kept.
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(sizeof(int))) continue;
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        received.photo = UniqueFd(fd);
    }
    // A truncated control block, or no descriptor at all, rejects the request, since the photo
    // cannot be read without one.
    if ((message.msg_flags & MSG_CTRUNC) || !received.photo.IsOpen()) return std::nullopt;
    const auto forever = std::chrono::steady_clock::time_point::max();
    // The rest of the header is read with no deadline, because the helper has nothing else to do
    // until the asking side sends or closes.
    if (!ReceiveAll(socket, reinterpret_cast<char*>(&header) + got, sizeof header - static_cast<std::size_t>(got), forever))
        return std::nullopt;
    // The extension length is checked against the 16-byte field so that the string built below
    // stays inside it.
    if (header.magic != kRequestMagic || !IsKnownKind(header.kind) || header.extensionLength > sizeof header.extension)
        return std::nullopt;

    received.request.targetWidth = header.targetWidth;
    received.request.targetHeight = header.targetHeight;
    received.request.fileSize = header.fileSize;
    // The helper sees only "photo." plus the extension.
    received.request.fileName = "photo." + std::string(header.extension, header.extensionLength);
    received.request.kind = static_cast<PictureRequestKind>(header.kind);
    // The taken byte goes out only after the whole request has parsed. From then on, Exchange
    // blames a helper crash on the photo.
    if (!SendAll(socket, &kTaken, 1)) return std::nullopt;
    return received;
}

bool SendDecodeReply(int socket, const DecodeReply& reply)
{
    // Status 1 tells the asking side that the photo could not be read; the header is then sent
    // alone, with every size field zero.
    ReplyHeader header{kReplyMagic, static_cast<uint32_t>(reply.kind), reply.IsEmpty() ? 1u : 0u, 0, 0, 0, 0, 0};
    if (reply.IsEmpty()) return SendAll(socket, &header, sizeof header);
    if (reply.kind == PictureRequestKind::Facts) {
        const std::string text = FactsText(reply.facts);
        header.photoWidth = reply.facts.width;
        header.photoHeight = reply.facts.height;
        header.payloadLength = static_cast<uint32_t>(text.size());
        return SendAll(socket, &header, sizeof header) && SendAll(socket, text.data(), text.size());
    }
    if (reply.kind == PictureRequestKind::Fingerprint) {
        const PictureFingerprint& fingerprint = reply.fingerprint;
        header.photoWidth = fingerprint.width;
        header.photoHeight = fingerprint.height;
        header.payloadLength = kFingerprintBytes;
        // The hashes go as raw 64-bit values, so both ends rely on the same byte order, which the
        // two processes on one AF_UNIX socket share.
        const uint64_t hashes[2] = {fingerprint.hashes.frequency, fingerprint.hashes.layout};
        return SendAll(socket, &header, sizeof header) && SendAll(socket, hashes, sizeof hashes);
    }
    const DecodedPicture& picture = reply.picture;
    header.photoWidth = picture.photoWidth;
    header.photoHeight = picture.photoHeight;
    header.width = picture.width;
    header.height = picture.height;
    // The asking side rejects any payloadLength other than width * height * 4.
    header.payloadLength = static_cast<uint32_t>(picture.rgba.size());
    return SendAll(socket, &header, sizeof header) && SendAll(socket, picture.rgba.data(), picture.rgba.size());
}

bool SendDecodedPicture(int socket, const DecodedPicture& picture)
{
    return SendDecodeReply(socket, DecodeReply{PictureRequestKind::Preview, picture, {}, {}});
}

bool ReceiveRequestTaken(int socket, std::chrono::steady_clock::time_point deadline)
{
    char taken = 0;
    // End of stream, a timeout or any other byte means the helper never took the request.
    return ReceiveAll(socket, &taken, 1, deadline) && taken == kTaken;
}

namespace {

std::optional<DecodeReply> ReceiveFacts(int socket, const ReplyHeader& header,
                                        std::chrono::steady_clock::time_point deadline)
{
    // A facts reply needs a nonzero photo size, no preview size and at most kMaxFactsTextBytes of
    // text, so the helper cannot make this side allocate more than that.
    if (header.photoWidth == 0 || header.photoHeight == 0 || header.width != 0 || header.height != 0 ||
        header.payloadLength > kMaxFactsTextBytes)
        return std::nullopt;
    std::string text(header.payloadLength, '\0');
    DecodeReply reply{PictureRequestKind::Facts, {}, {header.photoWidth, header.photoHeight, {}, {}, {}}, {}};
    if (!ReceiveAll(socket, text.data(), text.size(), deadline) || !ReadFactsText(text, reply.facts))
        return std::nullopt;
    return reply;
}

std::optional<DecodeReply> ReceiveFingerprint(int socket, const ReplyHeader& header,
                                              std::chrono::steady_clock::time_point deadline)
{
    // Exactly 16 payload bytes and a nonzero photo size are required.
    if (header.photoWidth == 0 || header.photoHeight == 0 || header.width != 0 || header.height != 0 ||
        header.payloadLength != kFingerprintBytes)
        return std::nullopt;
    uint64_t hashes[2] = {};
    if (!ReceiveAll(socket, hashes, sizeof hashes, deadline)) return std::nullopt;
    DecodeReply reply{PictureRequestKind::Fingerprint, {}, {}, {}};
    reply.fingerprint = {{hashes[0], hashes[1]}, header.photoWidth, header.photoHeight};
    return reply;
}

std::optional<DecodeReply> ReceivePicture(int socket, const ReplyHeader& header, const DecodeRequest& request,
                                          std::chrono::steady_clock::time_point deadline)
{
    // The helper is not trusted: the preview must be the photo fitted into the requested area.
    const auto expected = FitWithin(header.photoWidth, header.photoHeight, request.targetWidth, request.targetHeight);
    // The claimed photo size must pass IsWithinPixelLimit, the preview must equal FitWithin's
    // result for that photo and the requested area, and the payload must be exactly width * height
    // * 4 bytes. For example, 400x300 needs 480000 bytes. The product is taken in 64 bits, so it
    // cannot wrap.
    if (!IsWithinPixelLimit(header.photoWidth, header.photoHeight) || expected.first != header.width ||
        expected.second != header.height || header.payloadLength != uint64_t{header.width} * header.height * 4)
        return std::nullopt;

    DecodeReply reply;
    DecodedPicture& picture = reply.picture;
    picture.photoWidth = header.photoWidth;
    picture.photoHeight = header.photoHeight;
    picture.width = header.width;
    picture.height = header.height;
    // The buffer is allocated only after all the checks above have passed.
    picture.rgba.resize(header.payloadLength);
    if (!ReceiveAll(socket, picture.rgba.data(), picture.rgba.size(), deadline)) return std::nullopt;
    return reply;
}

}  // namespace

std::optional<DecodeReply> ReceiveDecodeReply(int socket, const DecodeRequest& request,
                                              std::chrono::steady_clock::time_point deadline)
{
    ReplyHeader header{};
    // A reply of another kind than the one asked for is rejected, so a helper cannot answer the
    // wrong request.
    if (!ReceiveAll(socket, &header, sizeof header, deadline) || header.magic != kReplyMagic ||
        header.kind != static_cast<uint32_t>(request.kind))
        return std::nullopt;
    // A nonzero status is the helper's answer that it could not read the photo: an empty reply of
    // the asked kind, with no payload read.
    if (header.status != 0) return DecodeReply{request.kind, {}, {}, {}};
    if (request.kind == PictureRequestKind::Facts) return ReceiveFacts(socket, header, deadline);
    if (request.kind == PictureRequestKind::Fingerprint) return ReceiveFingerprint(socket, header, deadline);
    return ReceivePicture(socket, header, request, deadline);
}

std::optional<DecodedPicture> ReceiveDecodedPicture(int socket, const DecodeRequest& request,
                                                    std::chrono::steady_clock::time_point deadline)
{
    if (request.kind != PictureRequestKind::Preview) return std::nullopt;
    std::optional<DecodeReply> reply = ReceiveDecodeReply(socket, request, deadline);
    if (!reply) return std::nullopt;
    return std::move(reply->picture);
}

}  // namespace tallowmere
