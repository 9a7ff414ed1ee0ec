/*
 * Sets up and draws a frame with immediate-mode OpenGL, reading the scene from the caller's arrays
 * and keeping no state of its own. What it sets lives in the current GL context, so one must be
 * current before any drawing or state call. The projection leaves the model-view matrix selected,
 * which the start of a frame relies on, and the scene functions then draw under the turns set
 * there.
 */
#include "draw/scene_draw.hpp"

#include "draw/viewer_look.hpp"

// Only stores the colour in the context; it shows at the glClear in viewer_frame_begin.
static void viewer_clear_colour()
{
  const look_colour &c = viewer_look::background;
  glClearColor(c.red, c.green, c.blue, 1.0);
}

void viewer_depth_test()
{
  glEnable(GL_DEPTH_TEST);
}

void viewer_faces_state(int point_num)
{
  viewer_clear_colour();
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  // The factors are set, but blending stays off: the smoothed points and
  // lines are drawn without it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);

  GLfloat point_size = viewer_point_size(point_num, viewer_look::faces_large_point);
  glPointSize(point_size);

  GLfloat line_width = viewer_look::faces_line_width;
  glLineWidth(line_width);
}

// Line width and smoothing are not touched, so they stay as the context has them.
void viewer_lines_state(int point_num)
{
  viewer_clear_colour();
  GLfloat point_size = viewer_point_size(point_num, viewer_look::lines_large_point);
  glPointSize(point_size);
}

GLfloat viewer_point_size(int point_num, GLfloat large)
{
  GLfloat point_size = large;
  // The tests run from the lower limit to the higher, and the later one wins: 1500 points first
  // get 3, then 1.
  if (point_num > viewer_look::few_points)
    point_size = viewer_look::medium_point;
  if (point_num > viewer_look::many_points)
    point_size = viewer_look::small_point;
  return point_size;
}

GLfloat shaded_point_size(int point_num)
{
  GLfloat size = viewer_point_size(point_num, viewer_look::faces_large_point);
  return size > shaded_look::least_point ? size : shaded_look::least_point;
}

void viewer_ortho_bounds(int w, int h, double bounds[4])
{
  // Held as doubles so that the ratios below are not cut to whole numbers: 800 x 400 gives -2.1 to
  // 2.1 across and -1.05 to 1.05 up.
  double width = w > 0 ? w : 1;
  double height = h > 0 ? h : 1;
  if (width <= height) {
    bounds[0] = -viewer_look::ortho_half;
    bounds[1] = viewer_look::ortho_half;
    bounds[2] = -viewer_look::ortho_half * height / width;
    bounds[3] = viewer_look::ortho_half * height / width;
  } else {
    bounds[0] = -viewer_look::ortho_half * width / height;
    bounds[1] = viewer_look::ortho_half * width / height;
    bounds[2] = -viewer_look::ortho_half;
    bounds[3] = viewer_look::ortho_half;
  }
}

void viewer_projection(int w, int h)
{
  double bounds[4];
  viewer_ortho_bounds(w, h, bounds);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  // glOrtho multiplies the current matrix, so without this reset repeated calls would compound.
  glLoadIdentity();
  glOrtho(bounds[0], bounds[1], bounds[2], bounds[3], -viewer_look::depth_half,
          viewer_look::depth_half);
  glMatrixMode(GL_MODELVIEW);
}

void viewer_frame_begin(const GLfloat theta[3])
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Clears the last frame's turns, which would otherwise add up; it acts on whichever matrix is
  // current, hence the GL_MODELVIEW left by viewer_projection.
  glLoadIdentity();
  viewer_turns(theta);
}

void viewer_turns(const GLfloat theta[3])
{
  // Each call multiplies on the right, so a vertex is turned about z first, then y, then x.
  glRotatef(theta[0], 1.0, 0.0, 0.0);
  glRotatef(theta[1], 0.0, 1.0, 0.0);
  glRotatef(theta[2], 0.0, 0.0, 1.0);
}

void viewer_draw_faces_scene(const double xyz[], int dim_num, int point_num, int face_num,
                             const int face_pointer[], const int face_data[])
{
  viewer_draw_faces(xyz, dim_num, face_num, face_pointer, face_data);
  viewer_draw_outlines(xyz, dim_num, face_num, face_pointer, face_data);
  viewer_draw_points(xyz, dim_num, point_num);
}

void viewer_draw_lines_scene(const double xyz[], int dim_num, int point_num, int line_num,
                             const int line_pointer[], const int line_data[])
{
  // With the depth test on and GL's default GL_LESS, a line fragment at exactly a point's depth
  // does not cover the point drawn before it.
  viewer_draw_points(xyz, dim_num, point_num);
  viewer_draw_lines(xyz, dim_num, line_num, line_pointer, line_data);
}

void viewer_draw_faces(const double xyz[], int dim_num, int face_num, const int face_pointer[],
                       const int face_data[])
{
  glColor3f(viewer_face_rgb[0], viewer_face_rgb[1], viewer_face_rgb[2]);
  // Offsets 0, 3, 7 give face 0 the entries 0 to 2 and face 1 the entries 3 to 6.
  for (int face = 0; face < face_num; face++) {
    glBegin(GL_POLYGON);
    for (int j = face_pointer[face]; j < face_pointer[face + 1]; j++)
      viewer_send_point(xyz, dim_num, face_data[j]);
    glEnd();
  }
}

void viewer_draw_outlines(const double xyz[], int dim_num, int face_num, const int face_pointer[],
                          const int face_data[])
{
  glColor3f(viewer_line_rgb[0], viewer_line_rgb[1], viewer_line_rgb[2]);
  for (int face = 0; face < face_num; face++) {
    // An empty face has no first corner: the closing vertex below would read the next face's
    // entry, or past the end of the data.
    if (face_pointer[face] == face_pointer[face + 1])
      continue;
    glBegin(GL_LINE_STRIP);
    for (int j = face_pointer[face]; j < face_pointer[face + 1]; j++)
      viewer_send_point(xyz, dim_num, face_data[j]);
    // GL_LINE_STRIP does not close itself, so corners 4, 7, 9 are sent as 4, 7, 9, 4.
    viewer_send_point(xyz, dim_num, face_data[face_pointer[face]]);
    glEnd();
  }
}

void viewer_draw_lines(const double xyz[], int dim_num, int line_num, const int line_pointer[],
                       const int line_data[])
{
  glColor3f(viewer_line_rgb[0], viewer_line_rgb[1], viewer_line_rgb[2]);
  for (int line = 0; line < line_num; line++) {
    glBegin(GL_LINE_STRIP);
    for (int j = line_pointer[line]; j < line_pointer[line + 1]; j++)
      viewer_send_point(xyz, dim_num, line_data[j]);
    glEnd();
  }
}

void viewer_draw_points(const double xyz[], int dim_num, int point_num)
{
  glColor3f(viewer_point_rgb[0], viewer_point_rgb[1], viewer_point_rgb[2]);
  for (int k = 0; k < point_num; k++) {
    glBegin(GL_POINTS);
    // Three coordinates are read whatever the stride, so dim_num must be at least 3.
    viewer_send_point(xyz, dim_num, k);
    glEnd();
  }
}
