// The choices of a picture: which sets, which style, which colours, and
// the style a file takes when none is asked for.
#ifndef XYZKIT_PICTURE_STYLE_HPP
#define XYZKIT_PICTURE_STYLE_HPP

#include <string>

// Which sets are drawn: as the files say, the faces alone, the lines alone.
enum class picture_choice { by_files, faces, lines };

// viewer: the viewer's own picture (its colours, framing and look);
// shaded: lit faces with their lines and loose points, framed whole.
enum class picture_style { viewer, shaded };

// The colours of the points: the style's own, by height along x, y or z,
// or the file's.
enum class colour_source { style, x, y, z, file };

// The style a picture of IN takes when none is asked for: the viewer's
// own picture for our data sets, lit faces for every other file.
picture_style default_style(const std::string &in);

// The colours a picture takes when none is asked for: the file's in the
// shaded style when the file has them, else the style's own.
colour_source default_colours(picture_style style, bool file_has_colours);

#endif
