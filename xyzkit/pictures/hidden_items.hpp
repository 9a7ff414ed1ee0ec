// The outlines and points of the faces viewer's picture that its faces
// hide: drawn after the faces with the depth test and without blending,
// an outline or point changes no pixel where every fragment it could make
// lies behind the faces' depth, so leaving it out leaves the picture as it
// is.  Mesa draws the smoothed outlines and points on one thread a
// context; on a closed mesh the faces hide about half of them.
#ifndef XYZKIT_HIDDEN_ITEMS_HPP
#define XYZKIT_HIDDEN_ITEMS_HPP

#include "draw/scene_draw_buffers.hpp"
#include "pictures/scene_load.hpp"

#include <cstdint>
#include <vector>

// Each point of the scene in the picture under the current projection
// and model-view matrices: x and y in pixels from the bottom left corner
// of a width x height picture, z the depth from 0 to 1 (not numbers for
// a point behind the eye).
struct window_points {
  std::vector<float> x, y, z;
};

void find_window_points(const scene &shown, int width, int height, window_points &out);

// The faces' depths in rows first to first + count - 1 (the rows drawn),
// each pixel, and those a little beyond, holding the farthest depth drawn
// within reach pixels of it, so that one look at a pixel answers for all
// an item about it might draw; beyond the rows drawn every depth counts as
// nearer than any item.
class faces_depth {
public:
  // Reads the depth buffer of the current context.
  faces_depth(int width, int first, int count, float reach);

  // The farthest depth of the pixels from x0 to x1 and y0 to y1 (picture
  // pixels, x1 and y1 included).
  float farthest(int x0, int x1, int y0, int y1) const;

  float reach() const { return reach_; }

private:
  float reach_;
  int margin_; // pixels beyond the rows drawn
  int x0_ = 0, y0_ = 0, width_ = 0, count_ = 0;
  std::vector<float> far_;
};

// True when the faces hide the item of n corners, an outline's segment
// (2) or a point (1), wherever it could draw.
bool hidden_item(const faces_depth &depth, const window_points &at, const std::uint32_t *corners,
                 int n);

#endif
