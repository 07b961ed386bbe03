// libjpeg's error_exit would end the process; ours jumps back to the one
// frame that called into libjpeg, which then returns to DecodeJpeg, where the
// error is thrown in plain C++ code. No C++ object with a destructor lives
// between setjmp and longjmp. The caller's row callback may throw: its
// exception is caught before it can cross libjpeg and is thrown again once
// the decompressor has been released, on every way out.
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

// Where the decoder writes rows: straight into the caller's picture. Its
// calls never throw: an exception from the caller is kept in failure, to be
// thrown once libjpeg has been left.
struct RowSink {
    const TJpegRows* rows = nullptr;
    std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
    std::exception_ptr failure;

    bool Begin(int width, int height) noexcept
    {
        try {
            pixels = (*rows)(width, height, stride);
            return pixels != nullptr;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }
    std::uint8_t* Row(JDIMENSION y) const noexcept { return pixels + stride * y; }
};

// Returns false with manager.message filled on any libjpeg error, or with
// the sink's failure set when the caller threw. Leaves info for the caller
// to destroy.
bool Decode(const std::uint8_t* data, std::size_t size, ErrorManager& manager, jpeg_decompress_struct& info,
            RowSink& sink)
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
    // The size goes to the caller before jpeg_start_decompress, which for a
    // progressive picture allocates a buffer of the whole picture: a picture
    // the caller refuses costs no more than its header.
    jpeg_calc_output_dimensions(&info);
    if (!sink.Begin(static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        if (!sink.failure) std::strcpy(manager.message, "picture too large");
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW at = sink.Row(y);
        jpeg_read_scanlines(&info, &at, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

void Run(const std::uint8_t* data, std::size_t size, RowSink& sink)
{
    if (data == nullptr || size == 0) throw EJPEGError("JPEG error: empty picture");
    ErrorManager manager{};
    jpeg_decompress_struct info{};
    const bool decoded = Decode(data, size, manager, info, sink);
    jpeg_destroy_decompress(&info);  // safe on a never-created (all-zero) decompressor too
    if (sink.failure) std::rethrow_exception(sink.failure);
    if (!decoded) throw EJPEGError(std::string("JPEG error: ") + manager.message);
}

}  // namespace

void DecodeJpeg(const std::uint8_t* data, std::size_t size, const TJpegRows& rows)
{
    RowSink sink;
    sink.rows = &rows;
    Run(data, size, sink);
}
