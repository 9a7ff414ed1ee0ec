// Number text for the writers: a double (or a float) as a text that this
// library's own reader, s_to_r8, reads back as the same value, and that
// is written again as itself when read and written once more.
//
// What is written, and nothing else:
//
//   number   = [ "-" ] ( fixed | exponent )
//   fixed    = digits [ "." digits ]          "0"  "-0"  "1200"  "0.1"  "12.5"
//   exponent = mantissa "e" [ "-" ] digits    "1e22"  "15e-8"  "1.5e300"
//   mantissa = digits [ "." digits ]
//
// No "+", no spaces, the exponent letter is always a lowercase "e" and its
// digits have no leading zero.  A whole part is a single "0" or starts
// with a non-zero digit; a value below 1 written fixed starts "0.".  Below
// about 1e-292 the mantissa may start "0." followed by zeros too
// ("0.0000000000000005e-308", the smallest subnormal): s_to_r8 works out
// 10^308 at most, so a smaller value needs digits after the point.
//
// From 1e-5 up to below 1e15, where data lives, the text is fixed
// notation wherever a fixed text that a correctly rounded reader also
// reads back exists; float mode writes a float's text that a second
// conversion writes again as it is.  How each text is chosen, and where a
// correctly rounded reader may read a neighbouring double, is told in
// number_text.cpp.
//
// Finite values only: infinity and NaN have no text here.
#ifndef XYZIO_NUMBERS_NUMBER_TEXT_HPP
#define XYZIO_NUMBERS_NUMBER_TEXT_HPP

namespace xyzio {

// Room the buffer must have for any text written (no terminating zero is
// written).
constexpr int number_text_max = 48;

// Writes value (finite) at out and returns the end of the text.
char *format_double(double value, char *out);
char *format_float(float value, char *out);

} // namespace xyzio

#endif
