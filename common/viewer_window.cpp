/*
 * Opens a GLUT window and supplies the steps that a viewer's callbacks are built from. The window
 * must be opened first, since the OpenGL calls need its context. Each reshape sets the projection
 * and leaves the model-view matrix current, which the start of a frame relies on. The angles
 * belong to the caller: an idle step advances one and requests the redraw that reads it.
 */
#include "viewer_window.hpp"

#include <GL/glut.h>

#include <cstdio>

void viewer_window_open(int &argc, char *argv[], const std::string &title, void (*display)(),
                        void (*idle)(), void (*mouse)(int btn, int state, int x, int y))
{
  // The report is complete: let it reach a pipe or file now, not only when
  // the process ends inside the event loop.
  std::fflush(stdout);
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowSize(500, 500);
  glutInitWindowPosition(0, 0);
  glutCreateWindow(title.c_str());
  // Callbacks attach to the current window, so they are registered only after it is created.
  glutReshapeFunc(myReshape);
  glutDisplayFunc(display);
  glutIdleFunc(idle);
  glutMouseFunc(mouse);
  glEnable(GL_DEPTH_TEST);
}

void viewer_ortho_bounds(int w, int h, double bounds[4])
{
  double width = w > 0 ? w : 1;
  double height = h > 0 ? h : 1;
  if (width <= height) {
    bounds[0] = -1.05;
    bounds[1] = 1.05;
    // A 500 x 1000 window gets -2.1 to 2.1 here.
    bounds[2] = -1.05 * height / width;
    bounds[3] = 1.05 * height / width;
  } else {
    bounds[0] = -1.05 * width / height;
    bounds[1] = 1.05 * width / height;
    bounds[2] = -1.05;
    bounds[3] = 1.05;
  }
}

void myReshape(int w, int h)
{
  double bounds[4];
  viewer_ortho_bounds(w, h, bounds);
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(bounds[0], bounds[1], bounds[2], bounds[3], -10.0, 10.0);
  // viewer_frame_begin resets whichever matrix is current; left on projection, it would wipe these
  // bounds.
  glMatrixMode(GL_MODELVIEW);
}

void viewer_frame_begin(const GLfloat theta[3])
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  // OpenGL multiplies on the right, so a vertex is turned about z first and x last.
  glRotatef(theta[0], 1.0, 0.0, 0.0);
  glRotatef(theta[1], 0.0, 1.0, 0.0);
  glRotatef(theta[2], 0.0, 0.0, 1.0);
}

void viewer_frame_end()
{
  glFlush();
  glutSwapBuffers();
}

void viewer_draw_points(const double xyz[], int dim_num, int point_num)
{
  glColor3f(1.0, 0.0, 0.0);
  for (int k = 0; k < point_num; k++) {
    glBegin(GL_POINTS);
    viewer_send_point(xyz, dim_num, k);
    glEnd();
  }
}

GLfloat viewer_point_size(int point_num, GLfloat large)
{
  GLfloat point_size = large;
  if (point_num > 400)
    point_size = 3.0;
  // Tested second so that it overrides the 3.0 set above 400.
  if (point_num > 1000)
    point_size = 1.0;
  return point_size;
}

GLfloat viewer_next_angle(GLfloat angle, double step)
{
  angle = static_cast<GLfloat>(angle + step);
  // Exactly 360 stays, and negative angles are not wrapped.
  if (angle > 360.0)
    angle = static_cast<GLfloat>(angle - 360.0);
  return angle;
}

void viewer_turn(GLfloat theta[3], int axis, double step)
{
  theta[axis] = viewer_next_angle(theta[axis], step);
  glutPostRedisplay();
}

bool viewer_is_press(int btn, int state)
{
  return state == GLUT_DOWN
         && (btn == GLUT_LEFT_BUTTON || btn == GLUT_MIDDLE_BUTTON || btn == GLUT_RIGHT_BUTTON);
}
