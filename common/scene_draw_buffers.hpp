// The scene drawn from buffer objects, a few calls a frame rather than one
// a vertex: the pictures xyzkit draws without a window.  The parts draw
// the pixels the viewers' own calls of scene_draw.hpp draw, in the same
// colours; the lit style shades each face by its own slope.
#ifndef COMMON_SCENE_DRAW_BUFFERS_HPP
#define COMMON_SCENE_DRAW_BUFFERS_HPP

#include <GL/gl.h>

#include <vector>

// What is drawn: point_num points as float x, y, z one after the other,
// a colour of 3 bytes a point or none (rgb null), and the faces and lines
// as item_num + 1 offsets into their 0-based point references.
struct scene_arrays {
  const float *xyz = nullptr;
  int point_num = 0;
  const unsigned char *rgb = nullptr;
  int face_num = 0;
  const int *face_pointer = nullptr;
  const int *face_data = nullptr;
  int line_num = 0;
  const int *line_pointer = nullptr;
  const int *line_data = nullptr;
};

// Which parts the buffers hold, as bits.
enum scene_part : unsigned {
  part_faces = 1,        // each face as the triangles of its fan
  part_outlines = 2,     // each edge of each face, the closing one included
  part_lines = 4,        // each segment of each line
  part_points = 8,       // every point
  part_loose_points = 16 // the points no face or line uses
};

// Buffer objects of the points, their colours and the references of each
// part asked for; made in the current context and deleted with it still
// current.
class scene_buffers {
public:
  scene_buffers(const scene_arrays &scene, unsigned parts);
  scene_buffers(const scene_buffers &) = delete;
  scene_buffers &operator=(const scene_buffers &) = delete;
  ~scene_buffers();

  bool has_colours() const { return colours_ != 0; }
  bool has_part(unsigned part) const;

  // One part, in the current colour, or in the points' colours when
  // coloured (and the scene has them).
  void draw(unsigned part, bool coloured) const;

private:
  struct range {
    GLsizeiptr offset = 0; // bytes into the references
    GLsizei count = 0;
    GLenum mode = GL_POINTS;
  };
  range &range_of(unsigned part);
  const range *find(unsigned part) const;

  GLuint vertices_ = 0;
  GLuint colours_ = 0;
  GLuint references_ = 0;
  unsigned parts_ = 0;
  range faces_, outlines_, lines_, points_, loose_;
};

// Lit faces: a program that shades each face by the slope of its surface
// towards the eye (found per pixel, so the mesh needs no normals), lit
// from above the eye's left and seen from both sides, in the current
// colour or the points' colours.  Points and lines are drawn unlit.
class shaded_light {
public:
  shaded_light();
  shaded_light(const shaded_light &) = delete;
  shaded_light &operator=(const shaded_light &) = delete;
  ~shaded_light();

  // False when the program did not build (the reason in log()).
  bool ready() const { return program_ != 0; }
  const std::vector<char> &log() const { return log_; }

  void use() const;
  static void stop();

private:
  GLuint program_ = 0;
  std::vector<char> log_;
};

#endif
