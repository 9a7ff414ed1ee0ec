// The xyzio library in one include: the point (XYZ), face (XYZF) and line
// (XYZL) formats read into owned data with errors as values, the colour
// columns of a point file, the rules the viewers apply to them, the
// writers with their number text, and the replacement of a file whole.
#ifndef XYZIO_HPP
#define XYZIO_HPP

#include "api/xyzio_data.hpp"
#include "api/xyzio_error.hpp"
#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "api/xyzio_write.hpp"
#include "files/atomic_file.hpp"
#include "numbers/number_text.hpp"
#include "sets/point_colours.hpp"

#endif
