/*
 * Sets up the GLUT window and supplies the steps the viewers' callbacks share. viewer_turn changes
 * an angle and only requests a redraw; GLUT then calls the registered display function.
 */
#include "viewer/viewer_window.hpp"

#include "draw/scene_draw.hpp"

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
  // GLUT ties these callbacks to the current window, so they follow its creation, as does the
  // depth test, which needs its OpenGL context.
  glutReshapeFunc(myReshape);
  glutDisplayFunc(display);
  glutIdleFunc(idle);
  glutMouseFunc(mouse);
  viewer_depth_test();
}

void myReshape(int w, int h)
{
  viewer_projection(w, h);
}

void viewer_frame_end()
{
  glFlush();
  glutSwapBuffers();
}

GLfloat viewer_next_angle(GLfloat angle, double step)
{
  angle = static_cast<GLfloat>(angle + step);
  // 359.5 plus 1 gives 360.5 and so 0.5, while exactly 360 stays.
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
