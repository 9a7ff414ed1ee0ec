// What both viewers do with their window through GLUT: its set-up, the
// reshape callback, the end of a frame, the idle step and the mouse.  The
// drawing itself is in scene_draw.
#ifndef XYZIO_VIEWER_VIEWER_WINDOW_HPP
#define XYZIO_VIEWER_VIEWER_WINDOW_HPP

#include <GL/gl.h>

#include <string>

// Initialises GLUT with the command line, opens the 500 x 500 double-
// buffered RGB window with a depth buffer at (0, 0) titled with the prefix,
// registers myReshape and the viewer's display, idle and mouse callbacks,
// and turns the depth test on.  The caller then runs its myinit and the
// event loop.
void viewer_window_open(int &argc, char *argv[], const std::string &title, void (*display)(),
                        void (*idle)(), void (*mouse)(int btn, int state, int x, int y));

// Reshape callback: viewer_projection of the window's size.
void myReshape(int w, int h);

// End of a frame: flushes and swaps the buffers.
void viewer_frame_end();

// The angle after one idle step: angle + step in double precision, stored
// as a float, less 360 once when it is above 360.
GLfloat viewer_next_angle(GLfloat angle, double step);

// One idle step of theta[axis], then a request for a redraw.
void viewer_turn(GLfloat theta[3], int axis, double step);

// True for the left, middle or right button going down.
bool viewer_is_press(int btn, int state);

#endif
