// The scene drawn with the viewers' own calls into the current OpenGL
// context, and read back as a picture.
#ifndef XYZKIT_PICTURE_HPP
#define XYZKIT_PICTURE_HPP

#include "rgb_image.hpp"
#include "scene_load.hpp"

#include <GL/gl.h>

enum class drawing { faces, lines, shaded_faces };

// The fixed state of the drawing and the projection of a width x height
// picture, in the viewer's order: depth test, its init, its reshape.
void set_up_picture(drawing how, int point_num, int width, int height);

// One frame at the angles theta (degrees about x, y, z, as the viewer
// turns), read back.
rgb_image draw_picture(drawing how, const scene &shown, const GLfloat theta[3], int width,
                       int height);

#endif
