#pragma once
// Decoding of downloaded pictures (PNG through libpng, JPEG through libjpeg-turbo) into RGBA
// pixels for the engine's sprites. Bytes that are not a valid picture give an error, never a
// crash; pictures larger than the limit are refused before any pixel is allocated.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace campus {

class SpriteAsset;

/// A decoded picture: width × height pixels, 4 bytes each, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

/// The largest width or height accepted.
inline constexpr int kMaxPictureSide = 4096;

/// Decodes PNG or JPEG bytes (told apart by their signature). Nothing, with `error` saying why,
/// when the bytes are neither or are damaged.
std::optional<Picture> DecodePicture(std::string_view bytes, std::string* error = nullptr);

/// Decodes the bytes into a sprite owned by the current engine's assets; nullptr with `error`.
SpriteAsset* DecodeSprite(std::string_view bytes, std::string* error = nullptr);

}  // namespace campus
