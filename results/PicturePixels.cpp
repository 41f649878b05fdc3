/*
 * Counts a scanned photo's pixels by asking a decoder pool for the image's facts. The pool is
 * created from the helper command on the first Count call and is then shared by every later call;
 * a file that cannot be opened or answered counts as 0.
 */
#include "results/PicturePixels.h"

#include <chrono>

#include "picture/DecoderPool.h"
#include "picture/PreviewFile.h"

namespace tallowmere {

namespace {

constexpr std::chrono::seconds kFactsTimeLimit{15};

}  // namespace

PicturePixels::PicturePixels(std::vector<std::string> helperCommand) : helperCommand_(std::move(helperCommand)) {}

PicturePixels::~PicturePixels() = default;

uint64_t PicturePixels::Count(const ScannedFile& file)
{
    // call_once creates the pool exactly once, even when several threads make their first call at
    // the same moment.
    std::call_once(started_, [this] { pool_ = std::make_unique<DecoderPool>(helperCommand_, 0, kFactsTimeLimit); });
    const UniqueFd photo = OpenPreviewFile(file.path, file.size, file.rootLength);
    if (!photo.IsOpen()) return 0;
    DecodeRequest request;
    request.fileSize = file.size;
    // When the path has no '/', rfind returns npos, and npos + 1 wraps to 0, so the whole path is
    // used as the name.
    request.fileName = file.path.substr(file.path.rfind('/') + 1);
    request.kind = PictureRequestKind::Facts;
    const PictureAnswer answer = pool_->Ask(photo.Get(), request);
    if (answer.outcome != PictureOutcome::Answered) return 0;
    // The width is widened to 64 bits before multiplying, so large dimensions do not overflow a
    // narrower product.
    return static_cast<uint64_t>(answer.reply.facts.width) * answer.reply.facts.height;
}

}  // namespace tallowmere
