// A picture drawn in bands of rows, each band by its own context (on its
// own thread): a band draws only the items that may reach its rows, in
// their order, scissored to them, so that its pixels are those that all
// the items draw there.  Mesa's software renderer runs the stage of its
// smoothed lines and points on one thread a context, and the outlines of
// a dense mesh cost most of the viewer's picture; in bands each context
// pays for its share of them only.
#ifndef XYZKIT_PICTURE_BANDS_HPP
#define XYZKIT_PICTURE_BANDS_HPP

#include "draw/scene_draw_buffers.hpp"
#include "pictures/hidden_items.hpp"
#include "pictures/picture.hpp"
#include "pictures/rgb_image.hpp"
#include "pictures/scene_load.hpp"

#include <vector>

// Rows first to first + count - 1, counted from the bottom as OpenGL
// counts them.
struct picture_band {
  int first = 0;
  int count = 0;
};

// Band b of bands of a picture height rows high, b = 0 the bottom one,
// each holding about as many of the points at rows (find_window_points) as the
// others, and at least a row.  The same rows give the same bands in
// every context.
picture_band band_of(int b, int bands, int height, const std::vector<float> &rows);

// How many rows beyond its corners' an item may draw a pixel under the
// current point size and line width, with a spare one.
float item_reach();

// What the context of band b of bands keeps from frame to frame: its
// scene's buffers hold the items near its band of the frame last drawn,
// or all the items when there is one band.
class band_painter {
public:
  // In the current context, which must outlive the painter; the picture
  // is set up (set_up_picture).
  band_painter(const scene &shown, const scene_references &all, const picture_look &look, int b,
               int bands, int width, int height);

  // The viewer's wide smoothed outlines cost the renderer most memory a
  // queued item, in each band's context: a bounded queue keeps the peak
  // of several bands near that of one.  Measured on a 4M-triangle mesh: a
  // still at the same speed (2.2 s) in half the memory (730 MB against
  // 1390 MB); a turn of 36 frames a fifth slower (29 s against 24 s), so
  // turns keep the queue whole.
  void bound_queue();

  // The band's rows of the frame seen by the camera at the viewer's
  // angles, and which rows they are.
  rgb_image draw(const shaded_light &light, const camera &eye, const GLfloat theta[3],
                 picture_band &band);

private:
  const scene &shown_;
  const scene_references &all_;
  picture_look look_;
  int b_;
  int bands_;
  int width_;
  int height_;
  bool culled_; // the faces hide outlines and points
  scene_buffers buffers_;
  window_points at_;
  scene_references near_;
};

#endif
