// libjpeg's error_exit would end the process; ours jumps back to the one
// frame that called into libjpeg, which then returns to DecodeJpeg, where the
// error is thrown in plain C++ code. No C++ object with a destructor lives
// between setjmp and longjmp. The caller's row callback may throw: its
// exception is caught before it can cross libjpeg and is thrown again by
// DecodeJpeg, which releases the decompressor first on every way out.
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <bit>
#include <cstring>
#include <exception>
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

// The callback's rows, or nullptr with its exception kept in failure.
std::uint8_t* CallRows(const TJpegRows& rows, int width, int height, std::size_t& stride,
                       std::exception_ptr& failure) noexcept
{
    try {
        return rows(width, height, stride);
    } catch (...) {
        failure = std::current_exception();
        return nullptr;
    }
}

// Returns false with manager.message filled on any libjpeg error, or with
// failure set when the callback threw. Leaves info for the caller to destroy.
bool Decode(const std::uint8_t* data, std::size_t size, ErrorManager& manager,
            jpeg_decompress_struct& info, const TJpegRows& rows, std::exception_ptr& failure)
{
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = ErrorExit;
    manager.base.output_message = SilentMessage;
    manager.message[0] = '\0';
    if (setjmp(manager.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // 0xffRRGGBB words in the machine's byte order
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    // The size goes to the callback before jpeg_start_decompress, which for a
    // progressive picture allocates a buffer of the whole picture: a picture
    // the callback refuses costs no more than its header.
    jpeg_calc_output_dimensions(&info);
    std::size_t stride = 0;
    std::uint8_t* pixels =
        CallRows(rows, static_cast<int>(info.output_width), static_cast<int>(info.output_height), stride, failure);
    if (pixels == nullptr) {
        if (!failure) std::strcpy(manager.message, "picture too large");
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

void DecodeJpeg(const std::uint8_t* data, std::size_t size, const TJpegRows& rows)
{
    if (data == nullptr || size == 0) throw EJPEGError("JPEG error: empty picture");
    ErrorManager manager{};
    jpeg_decompress_struct info{};
    std::exception_ptr failure;
    const bool decoded = Decode(data, size, manager, info, rows, failure);
    jpeg_destroy_decompress(&info);  // safe on a never-created (all-zero) decompressor too
    if (failure) std::rethrow_exception(failure);
    if (!decoded) throw EJPEGError(std::string("JPEG error: ") + manager.message);
}
