// The scene drawn from buffer objects, a few calls a frame rather than one
// a vertex: the pictures xyzkit draws without a window.  The parts draw
// the pixels the viewers' own calls of scene_draw.hpp draw, in the same
// colours; the lit style shades each face by its own slope.
#ifndef XYZIO_DRAW_SCENE_DRAW_BUFFERS_HPP
#define XYZIO_DRAW_SCENE_DRAW_BUFFERS_HPP

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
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
  // The faces split into triangles, 3 point references each, drawn in
  // their place when given (split_num triangles); else each face is the
  // fan GL_POLYGON draws.
  int split_num = 0;
  const int *split = nullptr;
  // Normals, 3 floats a point, that the lit faces are shaded by (smooth),
  // or none: each face is lit by its own slope.
  const float *normals = nullptr;
};

// Which parts the buffers hold, as bits.
enum scene_part : unsigned {
  part_faces = 1,        // each face as the triangles of its fan, or the split
  part_outlines = 2,     // each edge of each face, the closing one included
  part_lines = 4,        // each segment of each line
  part_points = 8,       // every point
  part_loose_points = 16 // the points no face or line uses
};

// The point references of the parts asked for, one part after the other,
// each part's items in the order they are drawn.
struct scene_references {
  struct range {
    std::size_t first = 0; // into all
    std::size_t count = 0;
    GLenum mode = GL_POINTS;
  };
  unsigned parts = 0;
  std::vector<std::uint32_t> all;
  range faces, outlines, lines, points, loose;

  range &of(unsigned part);
  const range *find(unsigned part) const; // null unless asked for
};

scene_references make_references(const scene_arrays &scene, unsigned parts);

// The items of the parts asked for (bits) of from that keep(corners, n)
// takes, n the corners of an item of the part (3, 2 or 1), in their order;
// the other parts of out are left empty.
template <class Keep>
void select_items(const scene_references &from, unsigned parts, Keep &&keep, scene_references &out)
{
  out.parts = from.parts;
  out.all.clear();
  for (unsigned part = part_faces; part <= part_loose_points; part <<= 1) {
    const scene_references::range *r = from.find(part);
    if (r == nullptr)
      continue;
    scene_references::range &kept = out.of(part);
    kept = scene_references::range{ out.all.size(), 0, r->mode };
    if ((parts & part) == 0)
      continue;
    int n = r->mode == GL_TRIANGLES ? 3 : r->mode == GL_LINES ? 2 : 1;
    const std::uint32_t *item = from.all.data() + r->first;
    const std::uint32_t *end = item + r->count / n * n;
    for (; item != end; item += n)
      if (keep(item, n))
        out.all.insert(out.all.end(), item, item + n);
    kept.count = out.all.size() - kept.first;
  }
}

// Buffer objects of the points, their colours and the references of each
// part asked for; made in the current context and deleted with it still
// current.
class scene_buffers {
public:
  scene_buffers(const scene_arrays &scene, unsigned parts);
  scene_buffers(const scene_arrays &scene, const scene_references &references);
  // The points and their colours of points, whose buffers another context
  // made that shares its objects with the current one (points outlives
  // these), and references of its own.
  scene_buffers(const scene_buffers &points, const scene_references &references);
  scene_buffers(const scene_buffers &) = delete;
  scene_buffers &operator=(const scene_buffers &) = delete;
  ~scene_buffers();

  bool has_colours() const { return colours_ != 0; }
  bool has_normals() const { return normals_ != 0; }

  // Draws the references given from now on, of the same parts.
  void set_references(const scene_references &references);

  // At most about references point references queued at once from now on
  // (0: no bound).  A software renderer holds every queued item's share of
  // the pixels until it is drawn, hundreds of MiB for millions of items.
  void bound_queue(std::size_t references) { queued_ = references; }

  // One part, in the current colour, or in the points' colours when
  // coloured (and the scene has them).
  void draw(unsigned part, bool coloured) const;

private:
  GLuint vertices_ = 0;
  GLuint colours_ = 0;
  GLuint normals_ = 0;
  GLuint references_ = 0;
  bool own_points_ = true;  // vertices_, colours_ and normals_ are deleted with these
  std::size_t stored_ = 0;  // bytes the references' store holds
  scene_references ranges_; // the ranges alone
  std::size_t queued_ = 0;  // references queued at most, 0 for no bound
};

// Lit faces: a program that shades each face by the slope of its surface
// towards the eye (found per pixel, so the mesh needs no normals), or by
// the points' normals where the buffers hold them (use(true): smooth, the
// normal of each pixel between those of its face's corners), lit from
// above the eye's left and seen from both sides, in the current colour or
// the points' colours.  Points and lines are drawn unlit.
class shaded_light {
public:
  shaded_light();
  shaded_light(const shaded_light &) = delete;
  shaded_light &operator=(const shaded_light &) = delete;
  ~shaded_light();

  // False when the program did not build (the reason in log()).
  bool ready() const { return program_ != 0; }
  const std::vector<char> &log() const { return log_; }

  void use(bool by_normals = false) const;
  static void stop();

private:
  GLuint program_ = 0;
  std::vector<char> log_;
};

#endif
