// The xyzio library in one include: the point (XYZ), face (XYZF) and line
// (XYZL) formats read into owned data with errors as values, the rules
// the viewers apply to them, and the writers.
#ifndef XYZIO_HPP
#define XYZIO_HPP

#include "xyzio_data.hpp"
#include "xyzio_error.hpp"
#include "xyzio_read.hpp"
#include "xyzio_rules.hpp"

#endif
