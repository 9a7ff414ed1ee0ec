// Reading the scene a picture draws: any file convert reads (convert's
// read_input), its points whose coordinates are not finite and that
// nothing uses left out, the sets the picture draws kept, the points put
// into the picture's box and given their colours, the faces split for the
// shaded look.  Notes on what was left out, on a flat set, on a dense mesh
// and on faces that are not convex go to a stream the caller gives.
#ifndef XYZKIT_SCENE_LOAD_HPP
#define XYZKIT_SCENE_LOAD_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_rules.hpp"
#include "base/refusal.hpp"
#include "draw/scene_draw_buffers.hpp"
#include "pictures/picture_style.hpp"
#include "sets/point_colours.hpp"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// How the scene looks, once the files are read: the faces viewer's
// picture (faces, outlines and points, or points alone), the lines
// viewer's (points and lines), or lit faces with lines and loose points.
enum class drawing { faces, lines, shaded };

struct scene_request {
  std::string input;
  picture_choice choice = picture_choice::by_files;
  picture_style style = picture_style::viewer;
  // The style is not style but the default for what the file holds
  // (default_style_of), told on the notes when it needs saying.
  bool style_by_data = false;
  bool colours_chosen = false; // colours was asked for, not the default
  colour_source colours = colour_source::style;
  xyzio::colour_columns columns = xyzio::colour_columns::as_said; // of a point file
  bool lines_beside_faces = false; // the viewer style keeps the file's lines too
  // Unless colours are chosen, the file's when it has them, in any style
  // (the page keeps them for its shaded look).
  bool file_colours_kept = false;
  // The faces are split for the shaded look though the scene is the
  // viewer's (the page holds both looks).
  bool shaded_look_too = false;
  // The shaded style lights by each face's slope even where the file has
  // normals (--normals faces).
  bool face_normals = false;
  // The note on a dense mesh in the viewer's picture (a page that opens
  // on the shaded look has no use for it).
  bool dense_note = true;
  // Called now and then while an import runs, with its seconds so far.
  std::function<void(double seconds)> waiting;
};

// The points as floats in the picture's box: the viewer's own for the
// viewer style, within the unit sphere for the shaded one.
struct scene {
  drawing how = drawing::faces;
  std::vector<float> xyz;         // 3 a point
  std::vector<unsigned char> rgb; // 3 a point, or empty: the style's colours
  xyzio::index_list faces;
  xyzio::index_list lines;
  xyzio::bounds box{}; // per axis, of the points as read
  // The faces as the library splits them for the shaded look, 3 point
  // references a triangle (each fan in the order GL_POLYGON draws it),
  // when some face is not convex; else empty, and the fans serve.
  std::vector<int> split;
  // The file's normals, 3 floats a point, that the shaded style lights by
  // (smooth); empty: it lights each face by its slope.
  std::vector<float> normals;

  int point_num() const { return static_cast<int>(xyz.size() / 3); }
  scene_arrays arrays() const;
};

// What a set of input holds that its default style follows (picture_style):
// the faces, or the line segments, the viewer style would draw of it under
// the choice; colours: the file's colours are drawn.
set_shape shape_of_set(const std::string &input, picture_choice choice,
                       const xyzio::index_list &faces, const xyzio::index_list &lines,
                       bool colours);

// How far the points of the picture's box reach from its centre.
double scene_radius(const scene &shown);

xyzio::status load_scene(const scene_request &request, scene &out, std::ostream &notes);

#endif
