#pragma once
// PNG pictures made in memory for the tests of picture downloads and decoding.

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace testpictures {

/// The PNG file of a w × h picture with the given pixels (4 bytes each, rows top to bottom).
inline std::string EncodePng(int w, int h, const std::vector<unsigned char>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

}  // namespace testpictures
