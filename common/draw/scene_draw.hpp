// The scene as both viewers draw it, with OpenGL alone (no window system),
// so that a window and an off-screen picture get the same calls: the fixed
// state, the projection, the start of a frame, and the faces, outlines,
// lines and points.  The drawing functions take the scene's arrays.
#ifndef XYZIO_DRAW_SCENE_DRAW_HPP
#define XYZIO_DRAW_SCENE_DRAW_HPP

#include "draw/viewer_look.hpp"

#include <GL/gl.h>

// The colours of the parts, red, green and blue from 0 to 1, as arrays for
// glColor3fv and the buffer drawing (viewer_look.hpp holds the numbers).
inline constexpr GLfloat viewer_face_rgb[3] = { viewer_look::face.red, viewer_look::face.green,
                                                viewer_look::face.blue };
inline constexpr GLfloat viewer_line_rgb[3] = { viewer_look::line.red, viewer_look::line.green,
                                                viewer_look::line.blue };
inline constexpr GLfloat viewer_point_rgb[3] = { viewer_look::point.red, viewer_look::point.green,
                                                 viewer_look::point.blue };

// Fixed state

// Turns the depth test on.
void viewer_depth_test();

// The faces viewer's fixed state: white background, smoothed points and
// lines, blending factors (blending stays off), point size for point_num
// points (6 when few), lines 2 wide.
void viewer_faces_state(int point_num);

// The lines viewer's fixed state: white background, point size for
// point_num points (5 when few).
void viewer_lines_state(int point_num);

// The point size for point_num points: large up to 400, 3 up to 1000,
// else 1.
GLfloat viewer_point_size(int point_num, GLfloat large);

// The shaded look's point size: the faces viewer's, never below
// shaded_look::least_point.
GLfloat shaded_point_size(int point_num);

// Projection

// glOrtho's left, right, bottom and top for a w x h window: the shorter
// side spans -1.05 to 1.05, the longer one proportionally more.  A zero
// side counts as 1, so a minimised window still gets finite bounds.
void viewer_ortho_bounds(int w, int h, double bounds[4]);

// The viewport is the whole w x h picture, the projection that of
// viewer_ortho_bounds with depths -10 to 10; leaves the model-view matrix
// current.
void viewer_projection(int w, int h);

// Frame

// Start of a frame: clears colour and depth, and turns the model-view
// matrix about x, y and z by theta (degrees), in that order.
void viewer_frame_begin(const GLfloat theta[3]);

// The turns of viewer_frame_begin alone, after what the matrix holds.
void viewer_turns(const GLfloat theta[3]);

// Scenes: xyz holds point_num points of stride dim_num; pointer holds
// item_num + 1 offsets into data, the 0-based point indices of each item.

// The faces viewer's scene: the faces filled, their outlines, the points.
void viewer_draw_faces_scene(const double xyz[], int dim_num, int point_num, int face_num,
                             const int face_pointer[], const int face_data[]);

// The lines viewer's scene: the points, then each line as an open strip.
void viewer_draw_lines_scene(const double xyz[], int dim_num, int point_num, int line_num,
                             const int line_pointer[], const int line_data[]);

// The parts of the scenes

// Every face as a filled polygon in light green-grey.
void viewer_draw_faces(const double xyz[], int dim_num, int face_num, const int face_pointer[],
                       const int face_data[]);

// Every face with a corner as a closed blue line strip.
void viewer_draw_outlines(const double xyz[], int dim_num, int face_num, const int face_pointer[],
                          const int face_data[]);

// Every line as an open blue line strip.
void viewer_draw_lines(const double xyz[], int dim_num, int line_num, const int line_pointer[],
                       const int line_data[]);

// Every point in red, one begin/end pair per point.
void viewer_draw_points(const double xyz[], int dim_num, int point_num);

// Sends point k of xyz (stride dim_num) as the nearest floats.
inline void viewer_send_point(const double xyz[], int dim_num, int k)
{
  const double *point = xyz + static_cast<long>(dim_num) * k;
  GLfloat p[3] = { static_cast<GLfloat>(point[0]), static_cast<GLfloat>(point[1]),
                   static_cast<GLfloat>(point[2]) };
  glVertex3fv(p);
}

#endif
