#include "results/preview/DecodeService.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "results/preview/HeifDecoder.h"
#include "results/preview/IlbmDecoder.h"
#include "results/preview/JxlDecoder.h"
#include "results/preview/MagickDecoder.h"
#include "results/preview/MappedPhoto.h"
#include "results/preview/PhotoKind.h"
#include "results/preview/PreviewLimits.h"
#include "results/preview/RawDecoder.h"

namespace tallowmere {

namespace {

DecodedPicture DecodeBytes(std::string_view bytes, const DecodeRequest& request)
{
    const PhotoKind kind = DetectPhotoKind(bytes.substr(0, kPhotoKindHeadBytes), request.fileName);
    switch (kind.decoder) {
    case PreviewDecoder::Raw: return DecodeRaw(bytes, request.targetWidth, request.targetHeight);
    case PreviewDecoder::Magick: return DecodeWithMagick(bytes, kind.format, request.targetWidth, request.targetHeight);
    case PreviewDecoder::Heif: return DecodeHeif(bytes, request.targetWidth, request.targetHeight);
    case PreviewDecoder::Jxl: return DecodeJxl(bytes, request.targetWidth, request.targetHeight);
    case PreviewDecoder::Ilbm: return DecodeIlbm(bytes, request.targetWidth, request.targetHeight);
    case PreviewDecoder::Qt: return DecodeWithMagick(bytes, kind.fallback, request.targetWidth, request.targetHeight);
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
