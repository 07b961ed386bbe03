// Baseline JPEG decoding with libjpeg: bytes in, 24-bit RGB rows out.
// Any libjpeg error becomes an EJPEGError; nothing is printed and the
// program never exits because of a bad picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

class EJPEGError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDecodedJpeg {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * 3 bytes per row, top row first
};

TDecodedJpeg DecodeJpeg(const std::uint8_t* data, std::size_t size);
