// Number text for the writers: a double (or a float) as the shortest text
// that this library's own reader, s_to_r8, reads back as the same value.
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
// s_to_r8 is not correctly rounded: it computes sign * 10^e * digits /
// 10^fraction_digits in that order, 10^e by repeated squaring.  So among
// the texts it reads back exactly, format_double writes the shortest one
// that a correctly rounded reader (strtod) also reads back exactly, when
// one with at most 17 significant digits exists.  Fixed text whose digits
// spell an integer below 2^53 with at most 22 digits after the point is
// read exactly by both (one exact integer, one correctly rounded division
// by an exact power of ten); that covers data of up to 15 significant
// digits between 1e-7 and 1e15 and most values of 16.
//
// Where no such text exists, the text is the shortest that s_to_r8 reads
// back exactly, and a correctly rounded reader may read a neighbouring
// double from it.  Measured on random decimals (shares of such values):
//   - from 1e-60 to 1e70, none of up to 16 significant digits, about 1 in
//     1000 of those that need 17 (s_to_r8 rounds the 17th digit in);
//   - beyond, with an exponent of ten that s_to_r8 squares up, a share
//     that grows with the exponent: a few per cent near 1e-90 and 1e90,
//     half near 1e-180 and 1e190, nearly all below 1e-290 and above 1e270;
//   - 80 per cent from 1e-310 to 2.2e-308 (the smallest normal); none of
//     the subnormals below 1e-310.
// Above about 1e306 s_to_r8 cannot read some doubles back at all (about 1
// in 10^4 there; only an integer mantissa avoids overflow, and its
// roundings skip them): those are written as std::to_chars writes them, in
// scientific layout, which a correctly rounded reader reads back.
//
// Float mode writes the shortest text for which s_to_r8, followed by a
// conversion to float, gives the same float (at most 9 significant
// digits plus a few where s_to_r8 needs them).
//
// Finite values only: infinity and NaN have no text here.
#ifndef XYZIO_NUMBER_HPP
#define XYZIO_NUMBER_HPP

namespace xyzio {

// Room the buffer must have for any text written (no terminating zero is
// written).
constexpr int number_text_max = 48;

// Writes value (finite) at out and returns the end of the text.
char *format_double(double value, char *out);
char *format_float(float value, char *out);

} // namespace xyzio

#endif
