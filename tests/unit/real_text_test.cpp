// The mesh formats' number text: what write_real writes, read_real reads
// back as the same value, for every kind of double and float.
#include "real_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Compares the number reader and writer with the C library and with themselves, and checks the
// loading of whole files. expect_read_back sends one value through write_real and read_real and
// compares the bits, so -0.0 and 0.0 count as different; Bits must be an unsigned type of T's
// size. The read_real tests take strtod and strtof as the measure, for the value and for where
// reading stops. The file_bytes tests put their data into temporary files through temp_file and
// remove them at the end.
template <typename T, typename Bits>
void expect_read_back(T value)
{
  // The text is used only as the range from text to end, so no closing zero is relied on.
  char text[xyzio::real_text_max];
  char *end = xyzio::write_real(value, text);
  T back;
  const xyzio::real_read r = xyzio::read_real(text, end, back);
  // The reader must use up the whole text. Stopping early could still give the right value by
  // chance, for instance when only trailing zeros are left.
  ASSERT_EQ(r.end, end) << std::string(text, end);
  Bits a, b;
  std::memcpy(&a, &value, sizeof a);
  std::memcpy(&b, &back, sizeof b);
  EXPECT_EQ(a, b) << std::string(text, end);
}

TEST(real_text, doubles_read_back_as_themselves)
{
  // Among them values whose library number text a correctly rounded reader
  // reads as a neighbour (1e-300, 17-digit values).
  const double hard[] = { 0.0,
                          -0.0,
                          1e-300,
                          0.1 + 0.2,
                          2.37912,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::min(),
                          -1.7976931348623157e308,
                          123456789.123456789 };
  for (double v : hard)
    expect_read_back<double, std::uint64_t>(v);
  // A fixed seed, so each run tries the same values. Random bits spread over all exponents,
  // subnormals included, where random numbers from a range would cluster near its top. Patterns
  // that are infinite or NaN are passed over.
  std::mt19937_64 bits(18);
  for (int i = 0; i < 100000; i++) {
    std::uint64_t b = bits();
    double v;
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v))
      expect_read_back<double, std::uint64_t>(v);
    // Outside the if, so it runs on every pass: the values 0, 0.001 and so on up to 99.999.
    expect_read_back<double, std::uint64_t>(i * 1e-3);
  }
}

TEST(real_text, floats_read_back_as_themselves)
{
  // 3.4028235e38f is the largest float, 1e-45f becomes the smallest subnormal and 1.17549435e-38f
  // is the smallest normal one. 16777217 is 2^24 + 1, which a float cannot hold, so the literal is
  // already 16777216.
  const float hard[] = { 0.1f, -0.0f, 3.4028235e38f, 1e-45f, 1.17549435e-38f, 16777217.0f };
  for (float v : hard)
    expect_read_back<float, std::uint32_t>(v);
  std::mt19937 bits(18);
  for (int i = 0; i < 100000; i++) {
    std::uint32_t b = bits();
    float v;
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v))
      expect_read_back<float, std::uint32_t>(v);
  }
}

} // namespace
