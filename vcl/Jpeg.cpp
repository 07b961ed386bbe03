// libjpeg's error_exit would end the process; ours jumps back to the one
// frame that called into libjpeg, which then throws in plain C++ code. No
// C++ object with a destructor lives between setjmp and longjmp.
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <bit>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void SilentMessage(j_common_ptr) {}

// Returns false with manager.message filled on any libjpeg error.
bool Decode(const std::uint8_t* data, std::size_t size, ErrorManager& manager,
            jpeg_decompress_struct& info, const TJpegRows& rows)
{
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = ErrorExit;
    manager.base.output_message = SilentMessage;
    manager.message[0] = '\0';
    if (setjmp(manager.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // 0xffRRGGBB words in the machine's byte order
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&info);
    std::size_t stride = 0;
    std::uint8_t* pixels = rows(static_cast<int>(info.output_width), static_cast<int>(info.output_height), stride);
    if (pixels == nullptr) {
        std::strcpy(manager.message, "picture too large");
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

void DecodeJpeg(const std::uint8_t* data, std::size_t size, const TJpegRows& rows)
{
    if (data == nullptr || size == 0) throw EJPEGError("JPEG error: empty picture");
    ErrorManager manager{};
    jpeg_decompress_struct info{};
    if (!Decode(data, size, manager, info, rows)) {
        throw EJPEGError(std::string("JPEG error: ") + manager.message);
    }
}
