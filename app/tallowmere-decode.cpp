// tallowmere-decode: the preview's decoder helper. Decodes every photo the window previews apart
// from the window: Qt's formats (JPEG, PNG, GIF, ...), camera RAW (LibRaw), HEIC, HEIF and AVIF
// (libheif), JPEG XL (libjxl), Amiga IFF and the rest (Magick++), so that a decoder that crashes,
// hangs or runs wild, or a picture bomb, ends or swells only this process, which has a memory
// limit. The window starts it with a connected socket as standard input, sends the open photo file
// with each request and ends it after the time limit.

#include <QtGlobal>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "results/preview/DecodeMessages.h"
#include "results/preview/DecodeService.h"
#include "results/preview/HeifDecoder.h"
#include "results/preview/MagickDecoder.h"
#include "results/preview/PreviewLimits.h"

namespace {

void LimitMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the shadow memory alone exceeds any sane address-space limit.
    const rlimit limit{tallowmere::kPreviewHelperMemoryBytes, tallowmere::kPreviewHelperMemoryBytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Decoders never speak: a photo they cannot read is only a preview that stays empty.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main()
{
    // The helper never outlives the window that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    LimitMemory();
    // Relative names inside a photo (a Dr. Halo palette, for example) find nothing.
    if (chdir("/") != 0) return 1;
    qInstallMessageHandler(Silent);
    tallowmere::SetUpMagick();
    tallowmere::SetUpHeif();
    tallowmere::ServeDecodeRequests(tallowmere::kDecodeHelperSocketFd);
    return 0;
}
