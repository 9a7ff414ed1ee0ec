// What both viewers do with their window: its set-up, the projection that
// keeps the scene's proportions, and sending a point to OpenGL.
#ifndef COMMON_VIEWER_WINDOW_HPP
#define COMMON_VIEWER_WINDOW_HPP

#include <GL/gl.h>

#include <string>

// Initialises GLUT with the command line, opens the 500 x 500 double-
// buffered RGB window with a depth buffer at (0, 0) titled with the prefix,
// registers myReshape and the viewer's display, idle and mouse callbacks,
// and turns the depth test on.  The caller then runs its myinit and the
// event loop.
void viewer_window_open(int &argc, char *argv[], const std::string &title, void (*display)(),
                        void (*idle)(), void (*mouse)(int btn, int state, int x, int y));

// Reshape callback: the viewport is the whole window, and the shorter side
// spans -1.05 to 1.05.
void myReshape(int w, int h);

// glOrtho's left, right, bottom and top for a w x h window: the shorter
// side spans -1.05 to 1.05, the longer one proportionally more.  A zero
// side counts as 1, so a minimised window still gets finite bounds.
void viewer_ortho_bounds(int w, int h, double bounds[4]);

// Start of a frame: clears colour and depth, and turns the model-view
// matrix about x, y and z by theta (degrees), in that order.
void viewer_frame_begin(const GLfloat theta[3]);

// End of a frame: flushes and swaps the buffers.
void viewer_frame_end();

// Every point in red, one begin/end pair per point.
void viewer_draw_points(const double xyz[], int dim_num, int point_num);

// The point size for point_num points: large up to 400, 3 up to 1000,
// else 1.
GLfloat viewer_point_size(int point_num, GLfloat large);

// The angle after one idle step: angle + step in double precision, stored
// as a float, less 360 once when it is above 360.
GLfloat viewer_next_angle(GLfloat angle, double step);

// One idle step of theta[axis], then a request for a redraw.
void viewer_turn(GLfloat theta[3], int axis, double step);

// True for the left, middle or right button going down.
bool viewer_is_press(int btn, int state);

// Sends point k of xyz (stride dim_num) as the nearest floats.
inline void viewer_send_point(const double xyz[], int dim_num, int k)
{
  const double *point = xyz + static_cast<long>(dim_num) * k;
  GLfloat p[3] = { static_cast<GLfloat>(point[0]), static_cast<GLfloat>(point[1]),
                   static_cast<GLfloat>(point[2]) };
  glVertex3fv(p);
}

#endif
