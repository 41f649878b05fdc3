#include "picture/decoders/DecodeService.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "picture/ExifReader.h"
#include "picture/MappedPhoto.h"
#include "picture/PerceptualHash.h"
#include "picture/PhotoKind.h"
#include "picture/PreviewLimits.h"
#include "picture/RgbaPreview.h"
#include "picture/decoders/HeifDecoder.h"
#include "picture/decoders/IlbmDecoder.h"
#include "picture/decoders/JxlDecoder.h"
#include "picture/decoders/MagickDecoder.h"
#include "picture/decoders/QtPhotoDecoder.h"
#include "picture/decoders/RawDecoder.h"
#include "picture/decoders/ScaledJpegDecoder.h"

namespace tallowmere {

namespace {

// Qt's plugin first; where it fails, the format's ImageMagick coder when it has one.
DecodedPicture DecodeWithQtOrMagick(std::string_view bytes, const PhotoKind& kind, uint32_t width, uint32_t height)
{
    DecodedPicture picture = DecodeWithQt(bytes, kind.format, width, height);
    if (!picture.IsEmpty() || kind.fallback.empty()) return picture;
    return DecodeWithMagick(bytes, kind.fallback, width, height);
}

DecodedPicture DecodeBytes(std::string_view bytes, const DecodeRequest& request)
{
    const PhotoKind kind = DetectPhotoKind(bytes.substr(0, kPhotoKindHeadBytes), request.fileName);
    const uint32_t width = request.targetWidth, height = request.targetHeight;
    switch (kind.decoder) {
    case PreviewDecoder::Qt: return DecodeWithQtOrMagick(bytes, kind, width, height);
    case PreviewDecoder::Raw: return DecodeRaw(bytes, width, height);
    case PreviewDecoder::Magick: return DecodeWithMagick(bytes, kind.format, width, height);
    case PreviewDecoder::Heif: return DecodeHeif(bytes, width, height);
    case PreviewDecoder::Jxl: return DecodeJxl(bytes, width, height);
    case PreviewDecoder::Ilbm: return DecodeIlbm(bytes, width, height);
    case PreviewDecoder::None: return {};
    }
    return {};
}

PictureFacts QtFacts(std::string_view bytes, const PhotoKind& kind, const ExifFields& exif)
{
    const QtPhotoSize size = ReadSizeWithQt(bytes, kind.format);
    if (size.width == 0) return {};
    // Qt turns by the EXIF orientation of the formats it knows it for; the EXIF block of the others
    // (a PNG's eXIf, say) turns them the same way.
    const bool turned = size.isTurned || SwapsSides(exif.orientation);
    PictureFacts facts{size.width, size.height, DateTaken(exif), exif.make, exif.model};
    if (turned) std::swap(facts.width, facts.height);
    return facts;
}

// For the formats without a reader of their size alone: the size the preview reports.
PictureFacts PreviewFacts(std::string_view bytes, const DecodeRequest& request, const ExifFields& exif)
{
    DecodeRequest smallest = request;
    smallest.targetWidth = 1;
    smallest.targetHeight = 1;
    const DecodedPicture picture = DecodeBytes(bytes, smallest);
    if (picture.IsEmpty()) return {};
    return {picture.photoWidth, picture.photoHeight, DateTaken(exif), exif.make, exif.model};
}

PictureFacts FactsOfBytes(std::string_view bytes, const DecodeRequest& request)
{
    const PhotoKind kind = DetectPhotoKind(bytes.substr(0, kPhotoKindHeadBytes), request.fileName);
    const ExifFields exif = ReadExif(FindExifBlock(bytes));
    switch (kind.decoder) {
    case PreviewDecoder::Qt: {
        PictureFacts facts = QtFacts(bytes, kind, exif);
        return facts.IsEmpty() ? PreviewFacts(bytes, request, exif) : facts;
    }
    case PreviewDecoder::Raw: {
        PictureFacts facts = RawFacts(bytes);
        // A TIFF-based RAW keeps the sub-seconds that LibRaw's timestamp drops.
        if (!facts.IsEmpty() && !exif.dateTimeOriginal.empty()) facts.dateTaken = DateTaken(exif);
        return facts;
    }
    case PreviewDecoder::Heif: return HeifFacts(bytes);
    case PreviewDecoder::Magick:
    case PreviewDecoder::Jxl:
    case PreviewDecoder::Ilbm: return PreviewFacts(bytes, request, exif);
    case PreviewDecoder::None: return {};
    }
    return {};
}

// The reduced decode a fingerprint reads when the photo is not a JPEG: HEIF's stored thumbnail when
// it is this large, RAW's embedded preview, the other decoders fitted into this area.
constexpr uint32_t kFingerprintArea = 256;

// A JPEG's hashes from its 1/8 decode, turned by its EXIF orientation.
PictureFingerprint JpegFingerprint(std::string_view bytes)
{
    const ScaledLuminance picture = DecodeScaledJpeg(bytes);
    if (picture.IsEmpty()) return {};
    const int orientation = ReadExif(FindExifBlock(bytes)).orientation;
    const PerceptualHashes stored = HashLuminance(picture.luma.data(), picture.width, picture.height, picture.width);
    PictureFingerprint fingerprint{Turned(stored, orientation > 0 ? orientation - 1 : 0), picture.photoWidth,
                                   picture.photoHeight};
    if (SwapsSides(orientation)) std::swap(fingerprint.width, fingerprint.height);
    return fingerprint;
}

PictureFingerprint FingerprintOfBytes(std::string_view bytes, const DecodeRequest& request)
{
    const PhotoKind kind = DetectPhotoKind(bytes.substr(0, kPhotoKindHeadBytes), request.fileName);
    if (kind.decoder == PreviewDecoder::Qt && kind.format == "jpeg") {
        PictureFingerprint fingerprint = JpegFingerprint(bytes);
        if (!fingerprint.IsEmpty()) return fingerprint;
    }
    DecodeRequest reduced = request;
    reduced.targetWidth = kFingerprintArea;
    reduced.targetHeight = kFingerprintArea;
    // The decoders turn the picture upright themselves.
    const DecodedPicture picture = DecodeBytes(bytes, reduced);
    if (picture.IsEmpty()) return {};
    return {HashRgba(picture.rgba.data(), picture.width, picture.height), picture.photoWidth, picture.photoHeight};
}

// Reads the photo through a read-only mapping and hands its bytes to read; what read gives back,
// or an empty answer when the file is no longer the one asked about or memory runs out.
template <typename Answer, typename Read>
Answer WithMappedPhoto(int photoFd, const DecodeRequest& request, Read read)
{
    // A file cut short under the mapping ends this process with SIGBUS: the asking side sees a crash.
    const MappedPhoto photo(photoFd, request.fileSize, kPreviewMaxFileBytes);
    if (!photo.IsMapped()) return {};
    try {
        return read(photo.Bytes(), request);
    } catch (const std::exception&) {
        return {};  // out of memory, most likely
    }
}

}  // namespace

PictureFacts FactsInHelper(int photoFd, const DecodeRequest& request)
{
    return WithMappedPhoto<PictureFacts>(photoFd, request, FactsOfBytes);
}

PictureFingerprint FingerprintInHelper(int photoFd, const DecodeRequest& request)
{
    return WithMappedPhoto<PictureFingerprint>(photoFd, request, FingerprintOfBytes);
}

DecodedPicture DecodeInHelper(int photoFd, const DecodeRequest& request)
{
    return WithMappedPhoto<DecodedPicture>(photoFd, request, DecodeBytes);
}

void ServeDecodeRequests(int socket)
{
    while (std::optional<ReceivedRequest> received = ReceiveDecodeRequest(socket)) {
        const DecodeRequest& request = received->request;
        DecodeReply reply{request.kind, {}, {}, {}};
        if (request.kind == PictureRequestKind::Facts) {
            reply.facts = FactsInHelper(received->photo.Get(), request);
        } else if (request.kind == PictureRequestKind::Fingerprint) {
            reply.fingerprint = FingerprintInHelper(received->photo.Get(), request);
        } else {
            reply.picture = DecodeInHelper(received->photo.Get(), request);
        }
        received->photo.Reset();
        if (!SendDecodeReply(socket, reply)) return;
    }
}

}  // namespace tallowmere
