// Any bytes as a picture: DecodeJpeg either fills every row it was given
// with opaque pixels or raises EJPEGError with libjpeg's message; never a
// crash, a sanitizer report or a leak. Rows over 4096 x 4096 are refused,
// as a program's picture would be, so a hostile header cannot run the
// fuzzer out of memory. seeds_jpeg/ holds a 48 x 32 cut of a brochure
// picture (jpegtran -crop) as baseline 4:2:0, progressive, arithmetic-coded,
// with restart markers and in grey; a 13 x 11 4:4:4 picture with optimized
// tables (cjpeg), for partial blocks; and the progressive one with a frame
// header claiming 60000 x 60000, which must be refused before libjpeg
// allocates the whole picture's coefficients.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vcl/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int kMaxSide = 4096;
    std::vector<std::uint8_t> pixels;
    int calls = 0;
    try {
        DecodeJpeg(data, size, [&](int width, int height, std::size_t& stride) -> std::uint8_t* {
            ++calls;
            if (width <= 0 || height <= 0) std::abort();  // libjpeg rejects an empty frame itself
            if (width > kMaxSide || height > kMaxSide) return nullptr;
            stride = static_cast<std::size_t>(width) * 4;
            pixels.assign(stride * static_cast<std::size_t>(height), 0);
            return pixels.data();
        });
    } catch (const EJPEGError& e) {
        if (std::strncmp(e.what(), "JPEG error: ", 12) != 0) std::abort();
        if (calls > 1) std::abort();
        return 0;
    }
    if (calls != 1) std::abort();
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        std::uint32_t word;
        std::memcpy(&word, pixels.data() + i, 4);
        if (word >> 24 != 0xFF) std::abort();  // a row left unwritten
    }
    return 0;
}
