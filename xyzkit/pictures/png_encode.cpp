/*
 * Encodes an image as PNG bytes in two passes over the same pixels, one to learn the size and one
 * to write; a failure in either empties the output and returns libpng's message.
 */
#include "pictures/png_encode.hpp"

#include <png.h>

#include <string>

// libpng's simplified interface, which reports errors in the image record
// rather than through longjmp.
xyzio::status encode_png(const rgb_image &image, std::vector<unsigned char> &out)
{
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Positive, so libpng takes the first row as the top one, as rgb_image stores it.
  png_int_32 stride = image.width * image.channels;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(png, size, 0, image.rgb.data(), stride, nullptr)) {
    out.resize(size);
    if (png_image_write_to_memory(&png, out.data(), &size, 0, image.rgb.data(), stride, nullptr)) {
      out.resize(size);
      return std::nullopt;
    }
  }
  xyzio::error failed =
      xyzkit::refusal(std::string("cannot encode the PNG picture: ") + png.message);
  png_image_free(&png);
  out.clear();
  return failed;
}
