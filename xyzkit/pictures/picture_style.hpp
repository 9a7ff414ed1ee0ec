// The choices of a picture: which sets, which style, which colours, and
// the style a file takes when none is asked for.
#ifndef XYZKIT_PICTURE_STYLE_HPP
#define XYZKIT_PICTURE_STYLE_HPP

#include <cstdint>
#include <string>

// Which sets are drawn: as the files say, the faces alone, the lines alone.
enum class picture_choice { by_files, faces, lines };

// viewer: the viewer's own picture (its colours, framing and look);
// shaded: lit faces with their lines and loose points, framed whole.
enum class picture_style { viewer, shaded };

// The colours of the points: the style's own, by height along x, y or z,
// or the file's.
enum class colour_source { style, x, y, z, file };

// A set of more faces than this hides its shape under its outlines in the
// viewer's picture; so does a set of more line segments.
constexpr int dense_faces = 100000;

// What a set holds that its default style follows: the faces and the
// line segments (a line of n points has n - 1) the viewer style would
// draw, after the choice of --faces or --lines.
struct set_shape {
  bool ours = false; // our data set
  std::int64_t faces = 0;
  std::int64_t segments = 0;
  bool colours = false; // the file gives the points colours
};

// The style a picture takes when none is asked for, with the line that
// tells why and how to get the other one (empty when nothing needs
// saying): the viewer's own picture for our sets of faces or lines that
// are not dense; lit faces for points alone, dense sets and other files.
struct style_default {
  picture_style style = picture_style::viewer;
  std::string why;
};
style_default default_style_of(const set_shape &shape);

// The colours a picture takes when none is asked for: the file's in the
// shaded style when the file has them, else the style's own.
colour_source default_colours(picture_style style, bool file_has_colours);

#endif
