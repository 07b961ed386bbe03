// Baseline JPEG decoding with libjpeg: bytes in, 32-bit pixels (0xffRRGGBB,
// as QImage::Format_RGB32 holds them) written straight into rows the caller
// provides. Any libjpeg error becomes an EJPEGError; nothing is printed and
// the program never exits because of a bad picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <functional>

class EJPEGError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called once the size is known, before the picture is decoded; returns the
// first row and sets the distance in bytes between rows (at least width * 4),
// or returns nullptr when it cannot hold the picture. An exception it throws
// comes out of DecodeJpeg as it is.
using TJpegRows = std::function<std::uint8_t*(int width, int height, std::size_t& stride)>;

void DecodeJpeg(const std::uint8_t* data, std::size_t size, const TJpegRows& rows);

// The same decode one row at a time, for a caller that keeps only part of
// the picture: start is told the size first (and may throw to refuse it),
// then row is handed each row in turn, top first, in a buffer that is
// reused for the next.
using TJpegStart = std::function<void(int width, int height)>;
using TJpegRow = std::function<void(int y, const std::uint8_t* pixels)>;

void DecodeJpegRows(const std::uint8_t* data, std::size_t size, const TJpegStart& start, const TJpegRow& row);
