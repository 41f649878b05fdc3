#include "picture/decoders/DecodeHelperProgram.h"

#include <QtGlobal>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "picture/DecodeMessages.h"
#include "picture/PreviewLimits.h"
#include "picture/decoders/DecodeService.h"
#include "picture/decoders/HeifDecoder.h"
#include "picture/decoders/MagickDecoder.h"

namespace tallowmere {

namespace {

void LimitMemory()
{
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the shadow memory alone exceeds any sane address-space limit.
    const rlimit limit{kPreviewHelperMemoryBytes, kPreviewHelperMemoryBytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Decoders never speak: a photo they cannot read is only a preview that stays empty.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int RunDecodeHelper()
{
    // The helper never outlives the process that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    LimitMemory();
    // Relative names inside a photo (a Dr. Halo palette, for example) find nothing.
    if (chdir("/") != 0) return 1;
    qInstallMessageHandler(Silent);
    SetUpMagick();
    SetUpHeif();
    ServeDecodeRequests(kDecodeHelperSocketFd);
    return 0;
}

}  // namespace tallowmere
