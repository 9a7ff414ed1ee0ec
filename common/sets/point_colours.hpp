// The colour columns of a point file.
//
// A point file holds colours only when it says so: its first comment
// line, before any data line, is
//
//   # x y z red green blue
//
// (the words apart by spaces or tabs, in any case).  Then the 4th, 5th and
// 6th numbers of each data line are the point's red, green and blue, each
// an integer from 0 to 255.  A caller that knows the file holds them
// without that line (the usual XYZRGB text of scanners) says so with
// colour_columns::xyzrgb.  Nothing is guessed from the numbers: a file of
// x y z nx ny nz normals holds no colours.
//
// The viewers and the point readers (xyzio_read.hpp) read only the first
// three numbers of a line and skip comments, so a file with colours loads
// in them as it is.  The writers (xyzio_write.hpp) write the line and the
// columns when they are given colours.
#ifndef XYZIO_SETS_POINT_COLOURS_HPP
#define XYZIO_SETS_POINT_COLOURS_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_read.hpp"

#include <string_view>

namespace xyzio {

// Where the colours of a point file come from: the file's first comment
// line (none when it does not say so); nowhere, the points alone whatever
// the file says; or the 4th to 6th numbers of every data line whatever the
// file says.
enum class colour_columns { as_said, xyz, xyzrgb };

// The comment line that says a point file holds colours, as written.
extern const char colour_line[]; // "# x y z red green blue"

// Whether a line of text is that comment line.
bool is_colour_line(std::string_view text);

// The colours of a point file, kind bytes with one for each data line (as
// many as read_points gives points), or kind none when the file holds
// none.  A data line without its three colours, or with one that is not
// an integer from 0 to 255, is an error naming the file and its line.
result<point_colours> read_point_colours(const source &from,
                                         colour_columns columns = colour_columns::as_said);

// A colour value as the byte a point file holds: a byte as it is, a real
// from 0 to 1 as the nearest byte (below 0 as 0, above 1 as 255).
int colour_byte(colour_kind kind, double value);

} // namespace xyzio

#endif
