// The scene drawn into the current OpenGL context and read back as a
// picture: the look (background, colours, sizes), the camera (azimuth,
// elevation, up axis, then the viewer's turns) and the framing.
#ifndef XYZKIT_PICTURE_HPP
#define XYZKIT_PICTURE_HPP

#include "draw/scene_draw_buffers.hpp"
#include "pictures/colour_text.hpp"
#include "pictures/rgb_image.hpp"
#include "pictures/scene_load.hpp"

#include <GL/gl.h>

#include <optional>

// The up axis: which of +x, -x, +y, -y, +z, -z points up the picture.
struct up_axis {
  int axis = 1; // 0, 1, 2: x, y, z
  int sign = 1; // 1 or -1
};

struct camera {
  double azimuth = 0.0;   // degrees about the up axis, the camera going right
  double elevation = 0.0; // degrees above the horizon
  up_axis up;
};

struct picture_look {
  rgb_colour background{ 255, 255, 255 };
  bool transparent = false;        // the background's alpha is 0
  std::optional<rgb_colour> model; // the faces, or the lines or points alone
  GLfloat point_size = 0.0f;       // 0: the style's own
  GLfloat line_width = 0.0f;       // 0: the style's own
  double zoom = 1.0;               // above 1 closer
  bool whole_turn = false;         // framed so that no turn or camera crops the scene
};

// The camera that sees a model flat along an axis square on: along its
// first flat axis (from above for y, from the side for x); the default
// camera for any other.
camera square_on(const xyzio::bounds &box);

// Whether a GIF turns about the picture's up axis, a turntable (the
// camera going round it), rather than the model's own axis: in the shaded
// style unless an axis is asked for; the viewer style turns as the
// viewers do.
bool turns_about_up(bool shaded, bool axis_chosen);

// Whether some pixel of the picture is not the look's background.
bool shows_anything(const rgb_image &picture, const picture_look &look);

// The parts of scene_buffers a drawing draws.
unsigned parts_of(drawing how);

// The fixed state of the drawing and the projection of a width x height
// picture, in the viewer's order: depth test, its init, its reshape.
void set_up_picture(const scene &shown, const picture_look &look, int width, int height);

// The start of a frame seen by the camera at the viewer's angles theta:
// cleared (within the scissor box when there is one), the model-view
// matrix set.
void begin_frame(const camera &eye, const GLfloat theta[3]);

// The model-view matrix of begin_frame alone.
void look_from(const camera &eye, const GLfloat theta[3]);

// The whole scene, or the faces viewer's picture in two steps: its faces,
// then its outlines and points (the other drawings are whole at the first
// step and have nothing after it).
enum class scene_step { whole, faces, after_faces };

// The scene's parts in the drawing's order and colours.
void draw_scene(const scene &shown, const scene_buffers &buffers, const shaded_light &light,
                const picture_look &look, scene_step step = scene_step::whole);

// One frame seen by the camera at the viewer's angles theta (degrees
// about x, y, z, as the viewer turns), read back.  light is used for the
// shaded drawing.
rgb_image draw_picture(const scene &shown, const scene_buffers &buffers, const shaded_light &light,
                       const picture_look &look, const camera &eye, const GLfloat theta[3],
                       int width, int height);

#endif
