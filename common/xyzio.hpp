// The xyzio library in one include: the point (XYZ), face (XYZF) and line
// (XYZL) formats read into owned data with errors as values, the colour
// columns of a point file, the rules the viewers apply to them, the
// writers with their number text, and the replacement of a file whole.
#ifndef XYZIO_HPP
#define XYZIO_HPP

#include "atomic_file.hpp"
#include "point_colours.hpp"
#include "xyzio_data.hpp"
#include "xyzio_error.hpp"
#include "xyzio_number.hpp"
#include "xyzio_read.hpp"
#include "xyzio_rules.hpp"
#include "xyzio_write.hpp"

#endif
