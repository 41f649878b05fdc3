#pragma once
// The work of the decoder helper: read the photo from the descriptor it was given, pick a
// decoder by the photo's content and answer with the preview. Runs only inside the helper.

#include "picture/DecodeMessages.h"

namespace tallowmere {

// Decodes one photo with Qt's plugins, LibRaw, libheif, libjxl, the IFF reader or Magick++, as its
// content says. The window decodes nothing itself: every preview comes from here.
DecodedPicture DecodeInHelper(int photoFd, const DecodeRequest& request);

// Answers requests on socket until the window closes it. Returns when the socket is gone.
void ServeDecodeRequests(int socket);

}  // namespace tallowmere
