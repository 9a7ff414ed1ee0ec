/*
 * Draws a scene as faces, lines or shaded into the current OpenGL context and reads it back.
 * set_up_picture comes first and leaves the sizes, clear colour and projection in the context,
 * where they serve the frames that follow. A frame then clears, builds the model-view matrix from
 * the camera and the turns, and draws parts of the scene's buffers. draw_picture does this in one
 * call; begin_frame and draw_scene can also be called apart, so that the faces are drawn before
 * the caller picks the outlines and points.
 */
#include "pictures/picture.hpp"

#include "draw/scene_draw.hpp"
#include "draw/viewer_look.hpp"
#include "pictures/offscreen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr GLfloat shaded_face_rgb[3] = { shaded_look::face.red, shaded_look::face.green,
                                         shaded_look::face.blue };
constexpr GLfloat shaded_line_rgb[3] = { shaded_look::line.red, shaded_look::line.green,
                                         shaded_look::line.blue };

void colour(const GLfloat rgb[3])
{
  glColor3f(rgb[0], rgb[1], rgb[2]);
}

void colour(const rgb_colour &c)
{
  glColor3ub(c.red, c.green, c.blue);
}

// The colour of one part: the model's colour when given for it, else the
// style's own.
void part_colour(const std::optional<rgb_colour> &model, const GLfloat own[3])
{
  if (model)
    colour(*model);
  else
    colour(own);
}

void projection(const scene &shown, const picture_look &look, int width, int height)
{
  double bounds[4];
  viewer_ortho_bounds(width, height, bounds);
  // The viewer's picture is its own box; a whole turn of it, and the
  // shaded picture, frame the sphere that holds the points with the
  // shaded look's margin.
  // The bounds span ortho_half on the shorter side: reach scales them.
  double reach = 1.0;
  if (shown.how == drawing::shaded)
    reach = shaded_look::margin / viewer_look::ortho_half;
  else if (look.whole_turn)
    reach = std::max(reach, scene_radius(shown) * shaded_look::margin / viewer_look::ortho_half);
  // A smaller box makes a larger scene: zoom 2 halves both sides, and things look twice as big.
  reach /= look.zoom;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(bounds[0] * reach, bounds[1] * reach, bounds[2] * reach, bounds[3] * reach, -10.0, 10.0);
  // look_from loads the identity into whichever matrix is selected, so the model-view one must be
  // left selected here.
  glMatrixMode(GL_MODELVIEW);
}

// The rotation that takes the up axis to the picture's y and keeps the
// frame right-handed.
void turn_up(const up_axis &up)
{
  GLfloat m[16] = { 0 };
  m[15] = 1.0f;
  // Columns: where x, y and z of the model go on the screen.
  auto set = [&m](int model_axis, int screen_axis, float sign) {
    m[4 * model_axis + screen_axis] = sign;
  };
  // The sign goes into two columns at once, which keeps the determinant 1: a single flipped axis
  // would mirror the model. For +z up, z goes to the screen's y, y to its -z and x stays.
  float s = static_cast<float>(up.sign);
  if (up.axis == 1) {
    set(0, 0, s);
    set(1, 1, s);
    set(2, 2, 1.0f);
  } else if (up.axis == 2) {
    set(0, 0, 1.0f);
    set(2, 1, s);
    set(1, 2, -s);
  } else {
    set(0, 1, s);
    set(1, 0, -s);
    set(2, 2, 1.0f);
  }
  glMultMatrixf(m);
}

// The faces viewer's order: faces, outlines, points; lines first the
// points, then the lines.  The style's colours, unless the points have
// their own or the model is given one.
void draw_viewer(const scene &shown, const scene_buffers &b, const picture_look &look,
                 scene_step step)
{
  const bool own = !shown.rgb.empty();
  if (shown.how == drawing::faces) {
    const bool faces = shown.faces.count() > 0;
    if (step != scene_step::after_faces) {
      part_colour(look.model, viewer_face_rgb);
      b.draw(part_faces, own);
    }
    if (step == scene_step::faces)
      return;
    colour(viewer_line_rgb);
    b.draw(part_outlines, false);
    // The model's colour has gone to the faces when there are any; a scene of points alone takes
    // it here.
    part_colour(faces ? std::nullopt : look.model, viewer_point_rgb);
    b.draw(part_points, own);
  } else if (step != scene_step::after_faces) {
    colour(viewer_point_rgb);
    b.draw(part_points, own);
    part_colour(look.model, viewer_line_rgb);
    b.draw(part_lines, own);
  }
}

void draw_shaded(const scene &shown, const scene_buffers &b, const shaded_light &light,
                 const picture_look &look)
{
  const bool own = !shown.rgb.empty();
  part_colour(look.model, shaded_face_rgb);
  // The light is on for the faces only: it is stopped before the lines and loose points, which are
  // drawn in their plain colours.
  light.use(b.has_normals());
  b.draw(part_faces, own);
  shaded_light::stop();
  part_colour(look.model, shaded_line_rgb);
  b.draw(part_lines, own);
  b.draw(part_loose_points, own);
}

} // namespace

camera square_on(const xyzio::bounds &box)
{
  camera eye;
  int flat = -1;
  // Counting down lets the lowest flat axis win: a box flat in x and y ends with 0. Flat in z
  // alone, it keeps the default camera, as one flat nowhere does.
  for (int k = 2; k >= 0; k--)
    if (box.range[k] == 0.0)
      flat = k;
  if (flat == 0)
    eye.azimuth = 90.0;
  else if (flat == 1)
    eye.elevation = 90.0;
  return eye;
}

bool turns_about_up(bool shaded, bool axis_chosen)
{
  return shaded && !axis_chosen;
}

bool shows_anything(const rgb_image &picture, const picture_look &look)
{
  const unsigned char bg[4] = { look.background.red, look.background.green, look.background.blue,
                                static_cast<unsigned char>(look.transparent ? 0 : 255) };
  const std::size_t channels = static_cast<std::size_t>(picture.channels);
  for (std::size_t i = 0; i < picture.rgb.size(); i += channels)
    if (std::memcmp(picture.rgb.data() + i, bg, channels) != 0)
      return true;
  return false;
}

unsigned parts_of(drawing how)
{
  if (how == drawing::faces)
    return part_faces | part_outlines | part_points;
  if (how == drawing::lines)
    return part_points | part_lines;
  return part_faces | part_lines | part_loose_points;
}

void set_up_picture(const scene &shown, const picture_look &look, int width, int height)
{
  viewer_depth_test();
  if (shown.how == drawing::faces) {
    viewer_faces_state(shown.point_num());
  } else if (shown.how == drawing::lines) {
    viewer_lines_state(shown.point_num());
  } else {
    glPointSize(shaded_point_size(shown.point_num()));
    glLineWidth(shaded_look::line_width);
    glEnable(GL_POINT_SMOOTH);
  }
  // After the style's state, so that a size asked for replaces the style's.
  if (look.point_size > 0.0f)
    glPointSize(look.point_size);
  if (look.line_width > 0.0f)
    glLineWidth(look.line_width);
  const rgb_colour &bg = look.background;
  glClearColor(bg.red / 255.0f, bg.green / 255.0f, bg.blue / 255.0f,
               look.transparent ? 0.0f : 1.0f);
  projection(shown, look, width, height);
}

void begin_frame(const camera &eye, const GLfloat theta[3])
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  look_from(eye, theta);
}

void look_from(const camera &eye, const GLfloat theta[3])
{
  glLoadIdentity();
  // OpenGL applies the last call to a point first: the viewer's turns, then the up axis, the
  // azimuth and the elevation. Another order would tilt the model about the wrong axis.
  glRotatef(static_cast<GLfloat>(eye.elevation), 1.0f, 0.0f, 0.0f);
  // Negated because the scene is turned, not the camera: the camera going right is the scene going
  // left.
  glRotatef(static_cast<GLfloat>(-eye.azimuth), 0.0f, 1.0f, 0.0f);
  turn_up(eye.up);
  viewer_turns(theta);
}

void draw_scene(const scene &shown, const scene_buffers &buffers, const shaded_light &light,
                const picture_look &look, scene_step step)
{
  if (shown.how != drawing::shaded)
    draw_viewer(shown, buffers, look, step);
  else if (step != scene_step::after_faces)
    draw_shaded(shown, buffers, light, look);
}

// Needs set_up_picture done for the same scene, look and size, and a framebuffer at least that
// large bound.
rgb_image draw_picture(const scene &shown, const scene_buffers &buffers, const shaded_light &light,
                       const picture_look &look, const camera &eye, const GLfloat theta[3],
                       int width, int height)
{
  begin_frame(eye, theta);
  draw_scene(shown, buffers, light, look);
  glFlush();
  // Alpha is read only for a transparent background; otherwise the picture has 3 channels.
  return read_picture(width, height, look.transparent);
}
