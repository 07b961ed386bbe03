// DecodeJpeg on its own, without Qt: a picture's bytes go in, its pixels land
// in the rows the callback hands out, and whatever the callback does (hand
// out rows, refuse, throw) comes back out of DecodeJpeg with libjpeg's
// memory released; in the sanitize build LeakSanitizer ends any test that
// leaves some behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "vcl/Jpeg.h"

namespace {

// quadrants.jpg: 16 x 16 pixels, red | green over blue | white, made by
// cjpeg -quality 100 -sample 1x1 from a PPM of exactly those colours.
std::vector<std::uint8_t> Quadrants()
{
    std::ifstream file(SHAFT_JPEG_TEST_DIR "/quadrants.jpg", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool Near(std::uint32_t word, std::uint32_t rgb)
{
    for (int shift : {0, 8, 16}) {
        const int got = static_cast<int>((word >> shift) & 0xFF);
        const int want = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(got - want) > 3) return false;  // colour conversion rounds
    }
    return true;
}

TEST(DecodeJpegTest, WritesOpaqueRgbWordsIntoTheCallersRowsAtItsStride)
{
    const std::vector<std::uint8_t> bytes = Quadrants();
    ASSERT_FALSE(bytes.empty()) << "tests/jpeg/quadrants.jpg not found";
    constexpr std::size_t kStride = 16 * 4 + 8;  // 8 bytes after each row stay untouched
    std::vector<std::uint8_t> buffer(kStride * 16, 0xAB);
    int calls = 0;
    DecodeJpeg(bytes.data(), bytes.size(), [&](int width, int height, std::size_t& stride) {
        ++calls;
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 16);
        stride = kStride;
        return buffer.data();
    });
    EXPECT_EQ(calls, 1);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t rgb = y < 8 ? (x < 8 ? 0xFF0000 : 0x00FF00) : (x < 8 ? 0x0000FF : 0xFFFFFF);
            std::uint32_t word = 0;
            std::memcpy(&word, buffer.data() + kStride * y + 4 * x, 4);
            EXPECT_EQ(word >> 24, 0xFFu) << x << "," << y;
            EXPECT_TRUE(Near(word, rgb)) << std::hex << word << " at " << std::dec << x << "," << y;
        }
        for (std::size_t pad = 16 * 4; pad < kStride; ++pad) EXPECT_EQ(buffer[kStride * y + pad], 0xAB);
    }
}

TEST(DecodeJpegTest, RowsRefusedRaiseTheSizeError)
{
    const std::vector<std::uint8_t> bytes = Quadrants();
    try {
        DecodeJpeg(bytes.data(), bytes.size(), [](int, int, std::size_t&) -> std::uint8_t* { return nullptr; });
        ADD_FAILURE() << "no error";
    } catch (const EJPEGError& e) {
        EXPECT_STREQ(e.what(), "JPEG error: picture too large");
    }
}

// std::bad_alloc, as from a callback that cannot allocate the rows: it must
// come out as itself, not turned into an EJPEGError or lost.
TEST(DecodeJpegTest, AnExceptionFromTheRowsCallbackComesOutUnchanged)
{
    const std::vector<std::uint8_t> bytes = Quadrants();
    EXPECT_THROW(DecodeJpeg(bytes.data(), bytes.size(),
                            [](int, int, std::size_t&) -> std::uint8_t* { throw std::bad_alloc(); }),
                 std::bad_alloc);
}

}  // namespace
