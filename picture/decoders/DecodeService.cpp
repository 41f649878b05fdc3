#include "picture/decoders/DecodeService.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "picture/decoders/HeifDecoder.h"
#include "picture/decoders/IlbmDecoder.h"
#include "picture/decoders/JxlDecoder.h"
#include "picture/decoders/MagickDecoder.h"
#include "picture/MappedPhoto.h"
#include "picture/PhotoKind.h"
#include "picture/PreviewLimits.h"
#include "picture/decoders/QtPhotoDecoder.h"
#include "picture/decoders/RawDecoder.h"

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

}  // namespace

DecodedPicture DecodeInHelper(int photoFd, const DecodeRequest& request)
{
    // A file cut short under the mapping ends this process with SIGBUS: the window sees a crash.
    const MappedPhoto photo(photoFd, request.fileSize, kPreviewMaxFileBytes);
    if (!photo.IsMapped()) return {};
    try {
        return DecodeBytes(photo.Bytes(), request);
    } catch (const std::exception&) {
        return {};  // out of memory, most likely: no preview
    }
}

void ServeDecodeRequests(int socket)
{
    while (std::optional<ReceivedRequest> received = ReceiveDecodeRequest(socket)) {
        const DecodedPicture picture = DecodeInHelper(received->photo.Get(), received->request);
        received->photo.Reset();
        if (!SendDecodedPicture(socket, picture)) return;
    }
}

}  // namespace tallowmere
