// The faces viewer's frame with nothing around it: the same window, the
// same fixed state and, every frame, the same OpenGL calls in the same
// order, written out in one function.  Its frame rate is the yardstick
// for the viewer's.
//
// Usage: frame_bare PREFIX

#include "sets/index_fatal.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <GL/glut.h>

#include <cstdio>
#include <string>

// Loads one set of points and faces into file-level arrays, then redraws it for as long as GLUT is
// idle. main fills the arrays before the window opens, and from then on the callbacks only read
// them. bare_idle turns theta[2] and asks for a redraw, which bare_display draws under the
// projection that bare_reshape left. Face f owns the entries of face_data from face_pointer[f] up
// to face_pointer[f + 1], each a zero-based point number.
static const viewer_profile &bare_faces = meshspin_profile;

static int point_num = 0;
static double *xyz = nullptr;
static int face_num = 0;
static int face_data_num = 0;
static int *face_pointer = nullptr;
static int *face_data = nullptr;
static GLfloat theta[3] = { 0.0, 0.0, 0.0 };

static void bare_vertex(int k)
{
  GLfloat p[3] = { static_cast<GLfloat>(xyz[3 * k]), static_cast<GLfloat>(xyz[3 * k + 1]),
                   static_cast<GLfloat>(xyz[3 * k + 2]) };
  glVertex3fv(p);
}

static void bare_display()
{
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glRotatef(theta[0], 1.0, 0.0, 0.0);
  glRotatef(theta[1], 0.0, 1.0, 0.0);
  glRotatef(theta[2], 0.0, 0.0, 1.0);
  glColor3f(0.8, 0.95, 0.9);
  for (int face = 0; face < face_num; face++) {
    glBegin(GL_POLYGON);
    for (int j = face_pointer[face]; j < face_pointer[face + 1]; j++)
      bare_vertex(face_data[j]);
    glEnd();
  }
  glColor3f(0.0, 0.0, 1.0);
  for (int face = 0; face < face_num; face++) {
    // An empty face has no first corner: the closing vertex below would take the next face's
    // entry, or run past the end of face_data.
    if (face_pointer[face] == face_pointer[face + 1])
      continue;
    glBegin(GL_LINE_STRIP);
    for (int j = face_pointer[face]; j < face_pointer[face + 1]; j++)
      bare_vertex(face_data[j]);
    bare_vertex(face_data[face_pointer[face]]);
    glEnd();
  }
  glColor3f(1.0, 0.0, 0.0);
  for (int k = 0; k < point_num; k++) {
    glBegin(GL_POINTS);
    bare_vertex(k);
    glEnd();
  }
  glFlush();
  glutSwapBuffers();
}

static void bare_reshape(int w, int h)
{
  double width = w > 0 ? w : 1, height = h > 0 ? h : 1;
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The shorter side spans -1.05 to 1.05 and the longer one grows in proportion, so shapes keep
  // their aspect: 1000 x 500 gives 2.1 across and 1.05 up.
  if (width <= height)
    glOrtho(-1.05, 1.05, -1.05 * height / width, 1.05 * height / width, -10.0, 10.0);
  else
    glOrtho(-1.05 * width / height, 1.05 * width / height, -1.05, 1.05, -10.0, 10.0);
  // bare_display resets and rotates whichever matrix is current, so the modelview must be selected
  // again here.
  glMatrixMode(GL_MODELVIEW);
}

static void bare_idle()
{
  theta[2] = static_cast<GLfloat>(theta[2] + 0.02);
  if (theta[2] > 360.0)
    theta[2] = static_cast<GLfloat>(theta[2] - 360.0);
  glutPostRedisplay();
}

static void bare_mouse(int, int, int, int)
{
}

int main(int argc, char *argv[])
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PREFIX\n", argv[0]);
    return 2;
  }
  std::string prefix = argv[1];
  // Must come before the loaders, whose report goes to standard output.
  std::FILE *quiet = std::freopen("/dev/null", "w", stdout);
  viewer_load_points(bare_faces, prefix, point_num, xyz);
  viewer_load_index(bare_faces, prefix, point_num, face_num, face_data_num, face_pointer,
                    face_data);
  (void)quiet;

  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
  glutInitWindowSize(500, 500);
  glutInitWindowPosition(0, 0);
  glutCreateWindow(prefix.c_str());
  glutReshapeFunc(bare_reshape);
  glutDisplayFunc(bare_display);
  glutIdleFunc(bare_idle);
  glutMouseFunc(bare_mouse);
  // OpenGL state belongs to a context, so these calls have to follow glutCreateWindow.
  glEnable(GL_DEPTH_TEST);

  glClearColor(1.0, 1.0, 1.0, 1.0);
  glEnable(GL_POINT_SMOOTH);
  glEnable(GL_LINE_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
  glPointSize(point_num > 1000 ? 1.0 : point_num > 400 ? 3.0 : 6.0);
  glLineWidth(2.0);
  glutMainLoop();
  return 0;
}
