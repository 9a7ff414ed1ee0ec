// Encoding a looping GIF animation in memory (giflib), one frame at a
// time, each frame with the exact palette of the colours it holds.
#ifndef XYZKIT_GIF_ENCODE_HPP
#define XYZKIT_GIF_ENCODE_HPP

#include "base/refusal.hpp"
#include "pictures/rgb_image.hpp"

#include <gif_lib.h>

#include <cstdint>
#include <vector>

// A frame as palette indices: the palette holds the frame's colours in
// increasing order of their 0xRRGGBB value, or, for a frame of more than
// 256 colours, the 256 colours of 3 bits of red, 3 of green and 2 of blue.
// A frame with alpha has its pixels of alpha below half in one more slot,
// the transparent one: the last of an exact palette, or 0 of the fixed
// one (whose black then shows as the dark blue of slot 1).
struct indexed_frame {
  std::vector<std::uint32_t> palette; // 0xRRGGBB
  std::vector<GifPixelType> index;    // one a pixel, the top row first
  int transparent = -1;               // the transparent slot, or -1
};

// The frame's pixels as indices into its palette.
indexed_frame index_colours(const rgb_image &frame);

// A GIF89a animation that loops for ever, built in memory.
class gif_animation {
public:
  gif_animation() = default;
  gif_animation(const gif_animation &) = delete;
  gif_animation &operator=(const gif_animation &) = delete;
  ~gif_animation();

  // The screen of width x height and the loop; each frame then shows for
  // delay hundredths of a second.
  xyzio::status start(int width, int height, int delay);
  // One more frame of the screen's size.
  xyzio::status add_frame(const rgb_image &frame);
  // Ends the file and hands over its bytes.
  xyzio::status finish(std::vector<unsigned char> &out);

private:
  GifFileType *gif_ = nullptr;
  std::vector<unsigned char> bytes_;
  int delay_ = 0;
};

#endif
