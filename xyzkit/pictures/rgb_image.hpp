// A picture as 8-bit red, green and blue samples, the top row first.
#ifndef XYZKIT_RGB_IMAGE_HPP
#define XYZKIT_RGB_IMAGE_HPP

#include <vector>

struct rgb_image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb; // width * height * 3 samples
};

#endif
