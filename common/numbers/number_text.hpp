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
// whenever a fixed text that both readers below read back exists, the
// shortest such: "0.000123", "1200000", "0.001", not "123e-6", "12e5" or
// "1e-3".  s_to_r8 reads plain fixed text whose digits,
// point left out, make an integer below 2^53 with at most 22 of them after
// the point as one exact integer divided once by an exact power of ten:
// correctly rounded, as strtod does.  So every decimal of at most 15
// significant digits there is read as the double nearest it and written
// again in its own canonical form, its digits without leading or trailing
// zeros ("1.50" and ".5" come back "1.5" and "0.5").  A text with an
// exponent would be read by a division or product of s_to_r8's own, which
// may land on a neighbouring double ("123e-6" reads as
// 1.2299999999999998e-4), and writing that double would move the text.
// A value of 16 or 17 digits there takes the shortest fixed text that
// both readers read back, where one exists (about 9 in 10 at full
// precision); otherwise the search below.
//
// Outside that range, and for the rest, s_to_r8 is not correctly rounded:
// it computes sign * 10^e * digits / 10^fraction_digits in that order,
// 10^e by repeated squaring.  So among the texts it reads back exactly,
// format_double writes the shortest one that a correctly rounded reader
// (strtod) also reads back exactly, when one with at most 17 significant
// digits exists; on equal length fixed first.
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
// Float mode (data that came as 32-bit floats) writes, among the texts
// that give the float, one that a second conversion, which reads it as a
// double and writes that double, writes again as it is: format_double's
// text of a double that gives the float.  From 1e-5 up to below 1e15 that
// is the float's shortest digits (at most 9) in fixed notation, the text
// of the double nearest them (in the rare case where that double gives a
// neighbouring float, another decimal's that names the float); elsewhere
// the shortest such text that a correctly rounded reader reads as the
// same double, and so as the float.  A float source of up to 6
// significant digits keeps its own text there (each such decimal is a
// float's shortest digits).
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
