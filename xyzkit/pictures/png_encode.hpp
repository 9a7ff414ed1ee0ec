// Encoding a picture as a PNG file in memory (libpng).
#ifndef XYZKIT_PNG_ENCODE_HPP
#define XYZKIT_PNG_ENCODE_HPP

#include "base/refusal.hpp"
#include "pictures/rgb_image.hpp"

#include <vector>

// The bytes of an 8-bit RGB PNG file of the image (RGBA when it has
// alpha), in out.
xyzio::status encode_png(const rgb_image &image, std::vector<unsigned char> &out);

#endif
