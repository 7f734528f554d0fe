/*
 * Feeds PNG and JPEG bytes built in memory to DecodePicture and DecodeSprite, then checks the size
 * and RGBA bytes, or the reason given for a refusal. MakePng and MakeJpeg supply the valid
 * pictures, and most of the refused inputs are cut or altered copies of them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/engine/engine.h"
#include "platform/web/picture.h"
#include "support/pictures.h"

using campus::DecodePicture;

namespace {

/// A w × h PNG whose pixel (x, y) is (x, y, 7, 255).
std::string MakePng(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
      // A byte holds 0 to 255, so coordinates from 256 on would wrap round.
      p[0] = static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y);
      p[2] = 7;
      p[3] = 255;
    }
  return testpictures::EncodePng(w, h, rgba);
}

/// A w × h grey JPEG.
std::string MakeJpeg(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // Must be set before jpeg_create_compress, which already reports errors through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  // Three channels are stored, and the picture is grey because each of them is 128.
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w * 3), 128);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // buf and size are final only after jpeg_finish_compress.
  std::string out(reinterpret_cast<char*>(buf), size);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest allocated this buffer with malloc, and destroying the compressor does not free
  // it.
  std::free(buf);
  return out;
}

TEST(Picture, DecodesPngAndJpegToRgba) {
  auto png = DecodePicture(MakePng(5, 3));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 5);
  EXPECT_EQ(png->height, 3);
  ASSERT_EQ(png->rgba.size(), 5u * 3 * 4);
  // The pixel starts at byte (2 * 5 + 4) * 4 = 56.
  const unsigned char* p = &png->rgba[(2 * 5 + 4) * 4];  // pixel (4, 2)
  EXPECT_EQ(p[0], 4);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 7);

  auto jpg = DecodePicture(MakeJpeg(16, 9));
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->width, 16);
  EXPECT_EQ(jpg->height, 9);
  ASSERT_EQ(jpg->rgba.size(), 16u * 9 * 4);
  // JPEG is lossy, so the grey may be off by a little.
  EXPECT_NEAR(jpg->rgba[0], 128, 3);
  // JPEG has no alpha, so the decoder has to fill in opaque.
  EXPECT_EQ(jpg->rgba[3], 255);
}

// Whatever comes instead of a picture is refused with a reason, never a crash.
TEST(Picture, RefusesWhatIsNotAValidPicture) {
  const std::string png = MakePng(8, 8);
  const std::string jpg = MakeJpeg(8, 8);
  // A PNG header that claims 100000 × 100000 pixels (checksum mended so only the size is wrong).
  std::string giant = png;
  const unsigned char side[4] = {0x00, 0x01, 0x86, 0xA0};
  // In a PNG the width is at byte 16 and the height at byte 20, both big-endian.
  std::memcpy(&giant[16], side, 4);
  std::memcpy(&giant[20], side, 4);
  // The checksum covers the chunk type and its 13 data bytes, 17 in all from byte 12, and is
  // stored at byte 29, highest byte first.
  const unsigned long crc = crc32(0, reinterpret_cast<const unsigned char*>(&giant[12]), 17);
  for (int i = 0; i < 4; ++i) giant[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);

  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "no picture"},
      {"html", "<html>not found</html>", "not a PNG or JPEG"},
      {"png cut short", png.substr(0, png.size() / 2), "PNG"},
      {"png signature only", png.substr(0, 8), "PNG"},
      {"jpeg cut short", jpg.substr(0, 40), "JPEG"},
      {"jpeg signature only", jpg.substr(0, 3), "JPEG"},
      {"png too large", giant, "larger than"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(DecodePicture(c.bytes, &why));
    // Each reason is only a fragment that the message must contain.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST(Picture, DecodedSpritesBelongToTheEngine) {
  campus::Engine engine;
  campus::SpriteAsset* s = campus::DecodeSprite(MakePng(4, 2));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size.x, 4);
  EXPECT_EQ(s->size.y, 2);
  EXPECT_EQ(s->rgba.size(), 4u * 2 * 4);
  std::string why;
  EXPECT_EQ(campus::DecodeSprite("garbage", &why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
