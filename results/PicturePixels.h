#pragma once
// The pixel count of a listed photo, for "The Largest Picture": its width and height after
// orientation, read by the decoder helpers (a pool shared by the threads that ask), never in the
// window's process. The pool starts at the first question. Any thread may ask.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileops/FileOutcome.h"

namespace tallowmere {

class DecoderPool;

class PicturePixels {
public:
    explicit PicturePixels(std::vector<std::string> helperCommand);
    ~PicturePixels();
    PicturePixels(const PicturePixels&) = delete;
    PicturePixels& operator=(const PicturePixels&) = delete;

    // Width times height; 0 when the file is not the one the scan saw or its facts cannot be read.
    uint64_t Count(const ScannedFile& file);

private:
    std::vector<std::string> helperCommand_;
    std::once_flag started_;
    std::unique_ptr<DecoderPool> pool_;
};

}  // namespace tallowmere
