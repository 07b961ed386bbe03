// Baseline JPEG decoding with libjpeg: bytes in, 32-bit pixels (0xffRRGGBB,
// as QImage::Format_RGB32 holds them) written straight into rows the caller
// provides. Any libjpeg error becomes an EJPEGError; nothing is printed and
// the program never exits because of a bad picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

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
