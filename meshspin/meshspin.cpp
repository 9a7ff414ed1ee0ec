// meshspin: shows the points of PREFIX.xyz and the faces of PREFIX.xyzf
// in an OpenGL window, turning slowly about one axis.  A mouse press stops
// the turning; the next press restarts it about the next axis.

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
static int face_num = 0;
static int face_data_num = 0;
static int *face_pointer = nullptr;
static int *face_data = nullptr;

// The view: angles about x, y, z in degrees, and which one turns.
static GLfloat theta[3] = { 0.0, 0.0, 0.0 };
static GLint axis = 2;
bool spinning = true;
double theta_speed = 0.02;

static void myinit()
{
  viewer_faces_state(point_num);
}

static void display()
{
  viewer_frame_begin(theta);
  viewer_draw_faces_scene(xyz, dim_num, point_num, face_num, face_pointer, face_data);
  viewer_frame_end();
}

static void spin_image()
{
  viewer_turn(theta, axis, theta_speed);
}

// Any of the three buttons going down stops the turning, or restarts it
// about the next axis.
static void mouse(int btn, int state, int, int)
{
  if (viewer_is_press(btn, state)) {
    if (spinning) {
      spinning = false;
      theta_speed = 0.0;
    } else {
      spinning = true;
      theta_speed = 0.02;
      axis = axis + 1;
    }
  }
  axis = axis % 3;
}

int main(int argc, char *argv[])
{
  viewer_banner(meshspin_profile);
  std::string prefix = viewer_prefix(meshspin_profile, argc, argv);
  viewer_load_points(meshspin_profile, prefix, point_num, xyz);
  viewer_load_index(meshspin_profile, prefix, point_num, face_num, face_data_num, face_pointer,
                    face_data);

  viewer_window_open(argc, argv, prefix, display, spin_image, mouse);
  myinit();
  glutMainLoop();

  delete[] face_data;
  delete[] face_pointer;
  delete[] xyz;
  viewer_closing(meshspin_profile);
  return 0;
}
