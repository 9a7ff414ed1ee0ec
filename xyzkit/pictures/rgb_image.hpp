// A picture as 8-bit red, green and blue samples, and alpha when it has
// one, the top row first.
#ifndef XYZKIT_RGB_IMAGE_HPP
#define XYZKIT_RGB_IMAGE_HPP

#include <vector>

struct rgb_image {
  int width = 0;
  int height = 0;
  int channels = 3;               // 3: red, green, blue; 4: and alpha
  std::vector<unsigned char> rgb; // width * height * channels samples
};

#endif
