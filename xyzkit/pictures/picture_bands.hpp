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

#include <mutex>
#include <optional>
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

// Whether a painter of bands draws every item of the scene as it stands
// (the whole scene's references, made once for all painters), rather
// than the items it picks each frame: one band, no hidden items.
bool draws_whole(const scene &shown, int bands);

// The buffers that a turn's painters share, made in the first context:
// the points and their colours, and every reference of all when the
// painters draw the whole scene.
void make_shared_buffers(const scene &shown, const scene_references &all, int bands,
                         std::optional<scene_buffers> &out);

// The points of a still's frame in the picture, found once by the first
// of its bands and read by all of them.
struct still_points {
  std::mutex mutex;
  bool found = false;
  window_points at;
};

// What the context of band b of bands keeps from frame to frame: the
// references of the items near its band of the frame last drawn, beside
// the points of whole (made in a context whose objects this one shares)
// or its own copy of them when whole is null, or whole itself when it
// draws the whole scene (draws_whole).  A still's
// bands share its points in the picture (still, null for a turn), and
// drop their copies of the items once the renderer has them.
class band_painter {
public:
  // In the current context, which must outlive the painter; the picture
  // is set up (set_up_picture).
  band_painter(const scene &shown, const scene_references &all, const scene_buffers *whole,
               const picture_look &look, int b, int bands, int width, int height,
               still_points *still = nullptr);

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
  const window_points &points_in_picture();
  void reserve_share(unsigned parts);
  void set_near(const scene_references &near);

  const scene &shown_;
  const scene_references &all_;
  picture_look look_;
  int b_;
  int bands_;
  int width_;
  int height_;
  bool culled_; // the faces hide outlines and points
  std::optional<scene_buffers> own_;
  const scene_buffers *buffers_; // own_, or the whole scene's
  still_points *still_;
  window_points at_;
  scene_references near_;
};

#endif
