// RGB pictures to and from PNG files (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_file {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3 bytes, rows from the top
};

// Writes `image` as an 8-bit RGB PNG; throws std::runtime_error naming the
// file when it cannot be written.
void Write(const std::string& path, const Image& image);

// Reads any PNG as 8-bit RGB; throws std::runtime_error naming the file
// when it cannot be read.
Image Read(const std::string& path);

}  // namespace png_file
