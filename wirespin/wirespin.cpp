// wirespin: shows the points of PREFIX.xyz and the polylines of
// PREFIX.xyzl in an OpenGL window, turning slowly about one axis.  Each
// mouse press passes the turning on to the next axis.

#include "draw/scene_draw.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"
#include "viewer/viewer_window.hpp"

#include <GL/glut.h>

#include <string>

// The scene, filled before the event loop and unchanged afterwards.
static const int dim_num = 3;
static int point_num = 0;
static double *xyz = nullptr;
static int line_num = 0;
static int line_data_num = 0;
static int *line_pointer = nullptr;
static int *line_data = nullptr;

// The view: angles about x, y, z in degrees, and which one turns.
static GLfloat theta[3] = { 0.0, 0.0, 0.0 };
static GLint axis = 2;
static const double theta_step = 0.02;

static void myinit()
{
  viewer_lines_state(point_num);
}

static void display()
{
  viewer_frame_begin(theta);
  viewer_draw_lines_scene(xyz, dim_num, point_num, line_num, line_pointer, line_data);
  viewer_frame_end();
}

static void spin_image()
{
  viewer_turn(theta, axis, theta_step);
}

// Any of the three buttons going down passes the turning to the next axis.
static void mouse(int btn, int state, int, int)
{
  if (viewer_is_press(btn, state))
    axis = axis + 1;
  axis = axis % 3;
}

int main(int argc, char *argv[])
{
  viewer_banner(wirespin_profile);
  std::string prefix = viewer_prefix(wirespin_profile, argc, argv);
  viewer_load_points(wirespin_profile, prefix, point_num, xyz);
  viewer_load_index(wirespin_profile, prefix, point_num, line_num, line_data_num, line_pointer,
                    line_data);

  viewer_window_open(argc, argv, prefix, display, spin_image, mouse);
  myinit();
  glutMainLoop();

  delete[] line_data;
  delete[] line_pointer;
  delete[] xyz;
  viewer_closing(wirespin_profile);
  return 0;
}
