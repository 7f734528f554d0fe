// libFuzzer target for the decoding of downloaded pictures: any bytes, as a server could send
// them for an icon or a banner, must give a picture of the size it claims or an error saying
// why, never a crash, a leak or a hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/web/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<campus::Picture> picture = campus::DecodePicture(bytes, &error);
  if (!picture) {
    if (error.empty()) std::abort();
    return 0;
  }
  const bool sized = picture->width > 0 && picture->height > 0 && picture->width <= campus::kMaxPictureSide &&
                     picture->height <= campus::kMaxPictureSide;
  if (!sized || picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4) std::abort();
  return 0;
}
