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
#ifndef XYZIO_NUMBERS_REAL_TEXT_HPP
#define XYZIO_NUMBERS_REAL_TEXT_HPP

#include <cmath>

namespace xyzio {

enum class real_status { ok, no_number, out_of_range };

struct real_read {
  const char *end; // just past the number; first when there is none
  real_status status;
};

real_read read_real(const char *first, const char *last, double &value);
real_read read_real(const char *first, const char *last, float &value);

// The writers' side: the shortest text that read_real (or any correctly
// rounded reader) reads back as the same value, as std::to_chars writes
// it, in the library's layout: no '+' and no leading zero in the exponent
// ("0.1", "1e-300", "-2.5e17").  The library's number text
// (numbers/number_text.hpp) is tuned to the viewers' own reader, and from a few
// of its texts a correctly rounded reader gets a neighbouring value, so
// the mesh formats, which correctly rounded readers read, are written
// with this one.  Writes at most real_text_max characters at out, no
// terminating zero, and returns the end; NaN and infinity as "nan" and
// "inf".
constexpr int real_text_max = 32;
char *write_real(double value, char *out);
char *write_real(float value, char *out);

// Whether a float holds v, as a writer of floats writes it: finite as a
// float, and not a value other than 0 that a float holds only as 0.
inline bool float_holds(double v)
{
  const float f = static_cast<float>(v);
  return std::isfinite(f) && (f != 0 || v == 0);
}

} // namespace xyzio

#endif
