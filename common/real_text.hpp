// Reading a real number from the text of a mesh file (OFF, PLY, OBJ, STL):
// correctly rounded, as std::from_chars reads its general format, with a
// leading '+' accepted as those files' writers often put one.
//
// A value whose magnitude is below the smallest subnormal reads as 0, or
// as that subnormal where the text rounds to it (as strtod gives); one
// beyond the largest finite value reads as infinity with the status
// out_of_range, so that a reader can refuse it as not finite.  "nan" and
// "inf" (any case) read as themselves; the reader decides what to make
// of a point that holds one.
//
// Nothing is allocated and nothing past last is read.
#ifndef XYZIO_REAL_TEXT_HPP
#define XYZIO_REAL_TEXT_HPP

namespace xyzio {

enum class real_status { ok, no_number, out_of_range };

struct real_read {
  const char *end; // just past the number; first when there is none
  real_status status;
};

real_read read_real(const char *first, const char *last, double &value);
real_read read_real(const char *first, const char *last, float &value);

} // namespace xyzio

#endif
