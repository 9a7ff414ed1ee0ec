// The XYZ point file: its line rules, both passes, the fatal messages,
// the printers and the bounds.
#include "capture.hpp"
#include "fixture_test.hpp"
#include "sets/xyz_fatal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Takes point files through a counting pass, which gives point_num, and a reading pass, which
// fills an array of three reals per point that the caller has sized from that count. Arrays are
// filled with a marker value beforehand, so entries the reading pass leaves alone can be told from
// those it stored. Failures are compared as whole fatal messages. The printers and the minimum and
// maximum per axis are tested on arrays in memory.
class xyz_io : public fixture_test {};

// Entries the reading pass does not write keep this value.
const double untouched = -777.25;

// Allocates one point more than asked for, as a guard of three entries. The cast makes the size be
// computed in std::size_t, so point_num must not be negative.
std::vector<double> read_points(const std::string &path, int point_num)
{
  std::vector<double> xyz(3 * static_cast<std::size_t>(point_num) + 3, untouched);
  xyz_data_read(path, point_num, xyz.data());
  return xyz;
}

TEST_F(xyz_io, both_passes_follow_the_line_rules)
{
  const struct {
    const char *name;
    std::string bytes;
    // Three reals for each counted line. Commas and semicolons separate values as blanks do, so
    // "4,5;6" is a point. A last line without its line feed is not counted and never scanned,
    // which is why "not a point" does no harm there.
    std::vector<double> points;
  } cases[] = {
    { "empty", "", {} },
    { "comments and blanks", "# a comment\n\n     \n#1 2 3\n", {} },
    { "only line lacks its line feed", "1 2 3", {} },
    { "last line lacks its line feed", "1 2 3\n4 5 6", { 1, 2, 3 } },
    { "last line without line feed would not scan", "1 2 3\nnot a point", { 1, 2, 3 } },
    { "mixed",
      "# head\n1 2 3\n\n   \n4,5;6\n#7 8 9\n-1e1 .5 2.\n",
      { 1, 2, 3, 4, 5, 6, -10, 0.5, 2 } },
    { "rest of the line ignored", "1 2 3 4\n5 6 7 words here\n", { 1, 2, 3, 5, 6, 7 } },
    { "tabs between the values", "1\t2\t3\n", { 1, 2, 3 } },
    { "carriage return before the line feed", "1 2 3\r\n", { 1, 2, 3 } },
    { "empty line after data", "1 2 3\n\n", { 1, 2, 3 } },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = fixture_write(dir, "p.xyz", c.bytes);
    int point_num = -1;
    xyz_header_read(path, point_num);
    // Also catches a count that was never stored: the starting -1 would give -3, which no list
    // size equals.
    ASSERT_EQ(3 * point_num, static_cast<int>(c.points.size()));
    std::vector<double> xyz = read_points(path, point_num);
    for (std::size_t i = 0; i < c.points.size(); i++)
      EXPECT_EQ(xyz[i], c.points[i]) << "entry " << i;
    for (std::size_t i = c.points.size(); i < xyz.size(); i++)
      EXPECT_EQ(xyz[i], untouched) << "entry " << i << " written past the points";
  }
}

TEST_F(xyz_io, a_line_that_does_not_yield_three_reals_is_fatal)
{
  // A line of tabs is not blank and a hash after a blank does not begin a comment, so both count
  // as data and then fail to give three reals.
  const struct {
    const char *name;
    const char *bytes;
  } cases[] = {
    { "two reals", "1 2 3\n1 2\n" }, { "a word for a real", "1 x 3\n" },
    { "tabs only", "\t\t\n" },       { "blank before a hash", "  # remark\n" },
    { "lone sign", "1 2 +\n" },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = fixture_write(dir, "bad.xyz", c.bytes);
    int point_num = 0;
    xyz_header_read(path, point_num);
    // At least 1 and not an exact number, because the first case has a good line before the bad
    // one and counts 2.
    EXPECT_GE(point_num, 1) << "the counting pass counts the line all the same";
    std::vector<double> xyz(3 * static_cast<std::size_t>(point_num));
    std::string out = capture_fatal([&]() { xyz_data_read(path, point_num, xyz.data()); });
    EXPECT_EQ(out, "\nXYZ_DATA_READ - Fatal error!\n  S_TO_R8VEC returned error flag.\n");
  }
}

TEST_F(xyz_io, a_file_that_cannot_be_opened_or_read_is_fatal)
{
  const std::string missing = dir.path + "/no such \"file\".xyz";
  // A value other than 0 makes it visible below that a failed open resets the count.
  int point_num = 5;
  std::string out = capture_fatal([&]() { xyz_header_read(missing, point_num); });
  EXPECT_EQ(out, "\nXYZ_HEADER_READ - Fatal error!\n  Cannot open the input file \"" + missing
                     + "\".\n");
  EXPECT_EQ(point_num, 0);

  double xyz[3];
  out = capture_fatal([&]() { xyz_data_read(missing, 1, xyz); });
  EXPECT_EQ(out,
            "\nXYZ_DATA_READ - Fatal error!\n  Cannot open the input file \"" + missing + "\".\n");

  // A directory opens, but reading it fails: that must end, not loop.
  out = capture_fatal([&]() { xyz_header_read(dir.path, point_num); });
  EXPECT_EQ(out, "\nXYZ_HEADER_READ - Fatal error!\n  Cannot read the input file \"" + dir.path
                     + "\".\n");
  out = capture_fatal([&]() { xyz_data_read(dir.path, 1, xyz); });
  EXPECT_EQ(out,
            "\nXYZ_DATA_READ - Fatal error!\n  Cannot read the input file \"" + dir.path + "\".\n");
}

TEST_F(xyz_io, reading_pass_stops_at_point_num_or_at_the_end)
{
  std::string path = fixture_write(dir, "p.xyz", "1 1 1\n2 2 2\n3 3 3\n");
  int point_num = 0;
  xyz_header_read(path, point_num);
  ASSERT_EQ(point_num, 3);

  // Fewer points asked for than the file holds.
  std::vector<double> xyz = read_points(path, 2);
  // With two points asked for, entry 5 is the last one stored and entry 6, the x of the third
  // point, must keep the marker.
  EXPECT_EQ(xyz[5], 2.0);
  EXPECT_EQ(xyz[6], untouched);

  // The file lost lines since it was counted: no message, and the
  // points it no longer holds are left as they were.
  fixture_write(dir, "p.xyz", "# now\n1 1 1\n");
  std::string out;
  // The array is assigned inside the captured call, so it can be examined afterwards along with
  // the proof that nothing was printed. The index files' reading pass, by contrast, ends fatally
  // when lines are missing.
  out = capture_stdout([&]() { xyz = read_points(path, point_num); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(xyz[2], 1.0);
  // Entries 3 to 8 belong to the two points that are gone; a caller cannot learn from the pass
  // that they were not filled.
  for (int i = 3; i < 9; i++)
    EXPECT_EQ(xyz[i], untouched) << "entry " << i;
}

TEST_F(xyz_io, long_lines_and_many_lines)
{
  // A data line far longer than one read block, then a short one.
  std::string bytes = "1 2 3 " + std::string(600000, ' ') + "x\n4 5 6\n";
  for (int i = 0; i < 20000; i++)
    bytes += "7 8 9\n";
  std::string path = fixture_write(dir, "long.xyz", bytes);
  int point_num = 0;
  xyz_header_read(path, point_num);
  ASSERT_EQ(point_num, 20002);
  std::vector<double> xyz = read_points(path, point_num);
  EXPECT_EQ(xyz[2], 3.0);
  EXPECT_EQ(xyz[3], 4.0);
  // The z of the last point: 20002 points have the indices 0 to 20001.
  EXPECT_EQ(xyz[3 * 20001 + 2], 9.0);
}

TEST(xyz_print, header_and_points_in_their_fields)
{
  EXPECT_EQ(capture_stdout([]() { xyz_header_print(12); }), "\n  Number of points = 12\n");
  EXPECT_EQ(capture_stdout([]() { xyz_header_print(0); }), "\n  Number of points = 0\n");

  // Values are printed with six significant digits in fields of ten, two blanks apart. 1234567
  // becomes 1.23457e+06, which has eleven characters and is printed whole, widening its row.
  const double xyz[] = { 1, -0.5, 1234567, 1e-05, 0.1, -1.234567e300 };
  EXPECT_EQ(capture_stdout([&]() { xyz_data_print(2, xyz); }),
            "\n"
            "         1        -0.5  1.23457e+06\n"
            "     1e-05         0.1  -1.23457e+300\n");
  EXPECT_EQ(capture_stdout([&]() { xyz_data_print(0, xyz); }), "\n");
}

TEST(r83vec, bounds_per_axis)
{
  // Zero or fewer points give a null pointer without touching the array, so callers must check the
  // result before they index it.
  EXPECT_EQ(r83vec_min(0, nullptr), nullptr);
  EXPECT_EQ(r83vec_max(0, nullptr), nullptr);
  EXPECT_EQ(r83vec_max(-3, nullptr), nullptr);

  const struct {
    const char *name;
    int n;
    // May hold more points than n: in the last case n is 1 and the 9s behind the first point must
    // not reach the maximum. In the third case the extremes of x, y and z come from different
    // points.
    std::vector<double> a;
    double min[3], max[3];
  } cases[] = {
    { "single point", 1, { 1, 2, 3 }, { 1, 2, 3 }, { 1, 2, 3 } },
    { "two points", 2, { 1, 2, 3, 3, 6, 11 }, { 1, 2, 3 }, { 3, 6, 11 } },
    { "each axis on its own", 3, { 5, -1, 0, -2, 7, 0, 0, 0, 9 }, { -2, -1, 0 }, { 5, 7, 9 } },
    { "n bounds the points", 1, { 1, 1, 1, 9, 9, 9 }, { 1, 1, 1 }, { 1, 1, 1 } },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each call returns a new array of three that the caller must delete[].
    double *amin = r83vec_min(c.n, c.a.data());
    double *amax = r83vec_max(c.n, c.a.data());
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(amin[i], c.min[i]) << "axis " << i;
      EXPECT_EQ(amax[i], c.max[i]) << "axis " << i;
    }
    delete[] amin;
    delete[] amax;
  }
}

// Only a strictly smaller (larger) value replaces the current extreme, so
// of -0 and 0 the first one stays.
TEST(r83vec, equal_values_keep_the_first)
{
  // The x values are -0 then 0, the y values 0 then -0, so both orders are covered.
  const double a[] = { -0.0, 0.0, 1, 0.0, -0.0, 2 };
  double *amin = r83vec_min(2, a);
  double *amax = r83vec_max(2, a);
  // The sign bit is tested because -0.0 == 0.0 holds, and a plain comparison could not tell which
  // of the two was kept.
  EXPECT_TRUE(std::signbit(amin[0]));
  EXPECT_TRUE(std::signbit(amax[0]));
  EXPECT_FALSE(std::signbit(amin[1]));
  EXPECT_FALSE(std::signbit(amax[1]));
  delete[] amin;
  delete[] amax;
}

} // namespace
