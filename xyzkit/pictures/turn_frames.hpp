// The frames of a turn drawn by several painters at once: each a thread
// with its own OpenGL context and copy of the scene's buffers, on one EGL
// display, and every frame handed over in its order.  Each painter draws
// exactly as a single context does, so the frames are the stills'.
#ifndef XYZKIT_TURN_FRAMES_HPP
#define XYZKIT_TURN_FRAMES_HPP

#include "base/refusal.hpp"
#include "pictures/picture.hpp"

#include <functional>

struct turn_request {
  const scene *shown = nullptr;
  picture_look look;
  camera eye;
  int width = 0;
  int height = 0;
  int frames = 0;
  int samples = 1;           // a pixel, each frame multisampled when above 1
  bool samples_most = false; // samples is the most: fewer when the renderer offers fewer
  std::function<void(int k, GLfloat theta[3])> angles; // the viewer's angles of frame k
  // A turntable: frame k's camera goes k times this many degrees further
  // round the up axis than eye.
  double azimuth_step = 0.0;
};

// How a turn is shared out: painters draw frames side by side, and each
// frame is drawn in bands of rows by as many contexts at once.
struct turn_painting {
  int painters = 1;
  int bands = 1;
};

// The sharing for a turn of frames of the scene height rows high on this
// machine, a context a couple of processors, at most 4, and no more than
// about 2 GiB of copies of the scene in the renderer between them: for
// several frames, as many painters as there is room for, each frame in
// bands when contexts are left; for one frame, as many bands.  Only the
// faces viewer's picture of faces is drawn in bands.
turn_painting painting_for(int frames, const scene &shown, int height);

// Calls take with frame 0, 1, ... in the calling thread while the painters
// draw the next ones; the first failure, a painter's or take's, ends it.
xyzio::status draw_turn(const turn_request &request, turn_painting painting,
                        const std::function<xyzio::status(const rgb_image &frame)> &take);

#endif
