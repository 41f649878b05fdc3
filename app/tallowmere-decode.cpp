// tallowmere-decode: the preview's decoder helper. Decodes camera RAW (LibRaw), HEIC, HEIF and AVIF
// (libheif), JPEG XL (libjxl) and the formats Qt cannot read (Magick++) apart from the window, so
// that a decoder that crashes, hangs or runs wild ends only this process. The window starts it with
// a connected socket as standard input, sends the open photo file with each request and ends it
// after the time limit.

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

}  // namespace

int main()
{
    // The helper never outlives the window that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    LimitMemory();
    // Relative names inside a photo (a Dr. Halo palette, for example) find nothing.
    if (chdir("/") != 0) return 1;
    tallowmere::SetUpMagick();
    tallowmere::SetUpHeif();
    tallowmere::ServeDecodeRequests(tallowmere::kDecodeHelperSocketFd);
    return 0;
}
