/*
 * Turns downloaded bytes into a tightly packed RGBA buffer and, on request, into a sprite.
 * DecodePicture looks at the leading bytes and hands the whole body to the PNG or the JPEG
 * decoder; both check the size from the header before they allocate pixels. libjpeg reports errors
 * by a jump out of its own calls, which DecodeJpeg turns into the same false result and text that
 * the PNG path gives.
 */
#include "platform/web/picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/engine/engine.h"

namespace campus {

namespace {

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// 4096 on a side passes and 4097 is refused, so a decoded picture takes at most 4096 * 4096 * 4 =
// 67108864 bytes.
bool SizeOk(long long w, long long h, std::string* error) {
  if (w <= 0 || h <= 0) return Fail(error, "picture has no pixels");
  if (w > kMaxPictureSide || h > kMaxPictureSide)
    return Fail(error, "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " +
                           std::to_string(kMaxPictureSide) + " on a side");
  return true;
}

bool DecodePng(std::string_view bytes, Picture& out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return Fail(error, std::string("not a readable PNG: ") + image.message);
  if (!SizeOk(image.width, image.height, error)) {
    // Leaving between begin and finish would otherwise leak the read state libpng holds.
    png_image_free(&image);
    return false;
  }
  // The format comes first because PNG_IMAGE_SIZE depends on it: 3 x 2 pixels in RGBA need 24
  // bytes.
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    std::string why = std::string("damaged PNG: ") + image.message;
    png_image_free(&image);
    return Fail(error, why);
  }
  return true;
}

// `mgr` has to stay the first member: libjpeg knows its address alone, and JpegErrorExit casts
// that back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this handler to return, so it jumps back to DecodeJpeg, keeping the text
// in `message`.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

bool DecodeJpeg(std::string_view bytes, Picture& out, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegSilence;
  err.message[0] = 0;
  // Everything touched after the jump point lives outside this frame's registers.
  static thread_local std::vector<unsigned char>* pixels;
  pixels = &out.rgba;
  // Set before the first libjpeg call that can fail. It yields 0 now and 1 when JpegErrorExit
  // jumps back here.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    pixels->clear();
    return Fail(error, std::string("damaged JPEG: ") + err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(error, "not a readable JPEG");
  }
  if (!SizeOk(cinfo.image_width, cinfo.image_height, error)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Set after the header is read, which picks a default colour space, and before decompression
  // starts, which fixes the output layout.
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
  pixels->assign(stride * cinfo.output_height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels->data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<Picture> DecodePicture(std::string_view bytes, std::string* error) {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Picture out;
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
    if (!DecodePng(bytes, out, error)) return std::nullopt;
    return out;
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF) {
    if (!DecodeJpeg(bytes, out, error)) return std::nullopt;
    return out;
  }
  Fail(error, bytes.empty() ? "no picture: the body is empty" : "not a PNG or JPEG picture");
  return std::nullopt;
}

SpriteAsset* DecodeSprite(std::string_view bytes, std::string* error) {
  std::optional<Picture> p = DecodePicture(bytes, error);
  if (!p) return nullptr;
  return engine().assets.CreateRuntimeSprite(p->width, p->height, std::move(p->rgba));
}

}  // namespace campus
