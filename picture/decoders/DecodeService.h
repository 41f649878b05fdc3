#pragma once
// The work of the decoder helper: read the photo from the descriptor it was given, pick a
// decoder by the photo's content and answer with the preview or the photo's facts. Runs only
// inside the helper.

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Decodes one photo with Qt's plugins, LibRaw, libheif, libjxl, the IFF reader or Magick++, as its
// content says. No other process decodes a photo: every preview comes from here.
DecodedPicture DecodeInHelper(int photoFd, const DecodeRequest& request);

// The photo's size after orientation, date taken and camera, from its header and EXIF block where
// the format has them; empty when no decoder reads the photo.
PictureFacts FactsInHelper(int photoFd, const DecodeRequest& request);

// The perceptual hashes of the upright picture from a reduced decode only (a JPEG at 1/8, a HEIF's
// stored thumbnail, a RAW's embedded preview), with the photo's size after orientation; empty
// when no decoder reads the photo.
PictureFingerprint FingerprintInHelper(int photoFd, const DecodeRequest& request);

// Answers requests on socket until the asking side closes it. Returns when the socket is gone.
void ServeDecodeRequests(int socket);

}  // namespace tallowmere
