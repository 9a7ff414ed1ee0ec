// The error-returning readers and the loading rules: the same data and
// the same messages as the viewers, from files and from text in memory,
// with the file, line and item of every error, and nothing printed.
#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "capture.hpp"
#include "fixture_test.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Runs the point and index readers, then the rules that centre and scale points, on short texts
// whose right answers are written beside them. A reading gives a result holding either data or an
// error, so a test asks ok() before it relies on value() or failure(). The rules give a status
// instead, which is true when something was refused. Points go through the reader, the bounds, the
// flatness check and the search for a normalization, and normalize then changes them in place.
class xyzio_read : public fixture_test {};

struct expected_error {
  const char *title;
  std::string explanation;
  // Counted from 1; 0 when the file could not be opened or read, so that no line was reached.
  long line;
  // Counted from 0, unlike the line; -1 when the error names no item.
  long item;
};

void expect_error(const xyzio::error &got, const expected_error &want, const std::string &file)
{
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(got.explanation, want.explanation);
  EXPECT_EQ(got.file, file);
  EXPECT_EQ(got.line, want.line);
  EXPECT_EQ(got.item, want.item);
}

TEST_F(xyzio_read, points_from_a_file_and_from_memory_are_the_same)
{
  // Three of the eight lines give points: commas and semicolons separate values, text after the
  // third value is ignored, and -1e1, .5 and 2. are all numbers. The last line has no line feed
  // and must add neither a point nor an error.
  const std::string bytes = "# head\n1 2 3\n\n   \n4,5;6 rest\n#7 8 9\n-1e1 .5 2.\nlast 1 2";
  const std::vector<double> want = { 1, 2, 3, 4, 5, 6, -10, 0.5, 2 };
  std::string path = fixture_write(dir, "p.xyz", bytes);
  // A failed ASSERT inside the lambda leaves only the lambda, so the check of the printed text
  // below still runs.
  std::string printed = capture_stdout([&]() {
    xyzio::result<xyzio::point_set> from_file = xyzio::read_points(path);
    ASSERT_TRUE(from_file.ok());
    EXPECT_EQ(from_file.value().xyz, want);
    xyzio::result<xyzio::point_set> from_text =
        xyzio::read_points(xyzio::text_source(bytes, "p.xyz"));
    ASSERT_TRUE(from_text.ok());
    EXPECT_EQ(from_text.value().xyz, want);
    EXPECT_EQ(from_text.value().count(), 3);
  });
  EXPECT_EQ(printed, "");
}

TEST_F(xyzio_read, index_lists_from_memory)
{
  // Items may differ in length: 3, 4 and 1 references give the offsets 0, 3, 7 and 8, one more
  // offset than there are items.
  const std::string bytes = "# faces\n1 2 3\n\n4 5 6 7\n  8\n";
  for (xyzio::index_kind kind : { xyzio::index_kind::faces, xyzio::index_kind::lines }) {
    xyzio::result<xyzio::index_list> list = xyzio::read_index(kind, xyzio::text_source(bytes, "f"));
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value().pointer, (std::vector<int>{ 0, 3, 7, 8 }));
    EXPECT_EQ(list.value().data, (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ(list.value().count(), 3);
  }
}

// The lines a reading notes, with their numbers; the data is what a
// reading without a note gives.
struct noted_line {
  long line;
  std::string text;

  // EXPECT_EQ on two vectors of notes compares them element by element with this.
  bool operator==(const noted_line &other) const
  {
    return line == other.line && text == other.text;
  }
};

std::ostream &operator<<(std::ostream &out, const noted_line &noted)
{
  return out << noted.line << ": \"" << noted.text << "\"";
}

// The returned function keeps a reference to notes, so the vector must outlive every reading that
// uses it.
xyzio::line_note noting(std::vector<noted_line> &notes)
{
  return [&notes](long line, std::string_view text) {
    // The view does not own its characters, so the text is copied to be compared after the reading
    // has ended.
    notes.push_back(noted_line{ line, std::string(text) });
  };
}

TEST_F(xyzio_read, points_note_the_lines_out_of_the_usual_shape)
{
  const std::string bytes = "# head\n1 2 3\n\n4,5;6\n-1 .5 2.\n  \n0.1.2 3\n1e400 0 0\n";
  std::vector<noted_line> notes;
  xyzio::source from = xyzio::text_source(bytes, "p.xyz");
  xyzio::result<xyzio::point_set> got = xyzio::read_points(from, noting(notes));
  ASSERT_TRUE(got.ok());
  // The same source is read a second time, so a reading must not use it up.
  EXPECT_EQ(got.value().xyz, xyzio::read_points(from).value().xyz);
  EXPECT_EQ(notes,
            (std::vector<noted_line>{ { 4, "4,5;6" }, { 7, "0.1.2 3" }, { 8, "1e400 0 0" } }));
}

TEST_F(xyzio_read, index_lists_note_the_lines_the_quick_scan_does_not_take)
{
  const std::string bytes = "1 2 3\n# c\n3,4\n\n1+2 3 4\n  5 6  \n1234567890\n";
  for (xyzio::index_kind kind : { xyzio::index_kind::faces, xyzio::index_kind::lines }) {
    std::vector<noted_line> notes;
    xyzio::source from = xyzio::text_source(bytes, "f");
    xyzio::result<xyzio::index_list> got = xyzio::read_index(kind, from, noting(notes));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value().data, xyzio::read_index(kind, from).value().data);
    EXPECT_EQ(notes,
              (std::vector<noted_line>{ { 3, "3,4" }, { 5, "1+2 3 4" }, { 7, "1234567890" } }));
  }
}

// Line numbers count every line from 1, comments and blanks included.
TEST_F(xyzio_read, errors_name_title_file_line_and_item)
{
  using xyzio::index_kind;
  const struct {
    const char *name;
    int format; // 0 points, 1 faces, 2 lines
    std::string bytes;
    expected_error want;
  } cases[] = {
    { "point line short of a value",
      0,
      "0 0 0\n# c\n\n1 2\n",
      { "XYZ_DATA_READ", "S_TO_R8VEC returned error flag.", 4, -1 } },
    { "tab between references",
      1,
      "0 1 2\n\n1\t2\n",
      { "XYZF_DATA_READ", "Error from S_TO_I4VEC.", 3, 1 } },
    { "remark after references",
      2,
      "# lines\n0 1\n1 2 # back\n",
      { "XYZL_DATA_READ", "Error from S_TO_I4VEC.", 3, 1 } },
    { "reference past 32 bits",
      1,
      "0 1 2147483648\n",
      { "XYZF_DATA_READ", "Error from S_TO_I4VEC.", 1, 0 } },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    xyzio::source from = xyzio::text_source(c.bytes, "data.txt");
    if (c.format == 0) {
      xyzio::result<xyzio::point_set> got = xyzio::read_points(from);
      ASSERT_FALSE(got.ok());
      expect_error(got.failure(), c.want, "data.txt");
    } else {
      index_kind kind = c.format == 1 ? index_kind::faces : index_kind::lines;
      xyzio::result<xyzio::index_list> got = xyzio::read_index(kind, from);
      ASSERT_FALSE(got.ok());
      expect_error(got.failure(), c.want, "data.txt");
    }
  }
}

TEST_F(xyzio_read, files_that_cannot_be_read)
{
  std::string missing = dir.path + "/none.xyz";
  xyzio::result<xyzio::point_set> got = xyzio::read_points(missing);
  ASSERT_FALSE(got.ok());
  expect_error(got.failure(),
               { "XYZ_HEADER_READ", "Cannot open the input file \"" + missing + "\".", 0, -1 },
               missing);

  // A folder is there but has no bytes to read, so the message says read where the missing file's
  // says open.
  xyzio::result<xyzio::index_list> folder = xyzio::read_index(xyzio::index_kind::lines, dir.path);
  ASSERT_FALSE(folder.ok());
  expect_error(folder.failure(),
               { "XYZL_HEADER_READ", "Cannot read the input file \"" + dir.path + "\".", 0, -1 },
               dir.path);
}

// The rules in the viewers' order, as the faces viewer would end.
std::string first_refusal(const std::string &bytes, double factor)
{
  // A text that the reader refuses comes back as its explanation too, so a mistyped case shows up
  // as a wrong message.
  xyzio::result<xyzio::point_set> read = xyzio::read_points(xyzio::text_source(bytes, "p.xyz"));
  if (!read.ok())
    return read.failure().explanation;
  xyzio::point_set &points = read.value();
  // Comes before the bounds, which mean nothing without a point.
  if (xyzio::status failure = xyzio::check_has_points(points.count(), "T"))
    return failure->explanation;
  xyzio::bounds box = xyzio::point_bounds(points);
  if (xyzio::status failure = xyzio::check_not_flat(box, "T"))
    return failure->explanation;
  xyzio::result<xyzio::normalization> norm = xyzio::find_normalization(points, box, factor, "T");
  if (!norm.ok())
    return norm.failure().explanation;
  if (xyzio::status failure = xyzio::normalize(points, norm.value(), "T"))
    return failure->explanation;
  return "";
}

TEST_F(xyzio_read, point_rules_in_order)
{
  // Flatness is checked before finiteness, so 1e400 in X still gives the message about Y, where 5
  // - 5 is 0. From -1e308 to 1e308 the range is 2e308, past the largest double. For 9e307 and
  // 1.7e308 the range fits but their sum does not, so the centre fails. In the last case the range
  // is the smallest positive double, and half of it rounds to 0.
  const struct {
    const char *bytes;
    const char *refusal;
  } cases[] = {
    { "1 2 3\n3 6 11\n", "" },
    { "# none\n", "The point file holds no points." },
    { "1 5 0\n1 5 2\n", "The X data range is 0." },
    { "1e400 5 0\n1 5 1\n", "The Y data range is 0." },
    { "0e400 0 0\n1 1 1\n", "The X coordinate of point 0 is not finite." },
    { "0 0 0\n1 1 1\n0 0e999 0\n", "The Y coordinate of point 2 is not finite." },
    { "0 0 0\n1 1 1\n2 2 -1e400\n", "The Z coordinate of point 2 is not finite." },
    { "-1e308 0 0\n1e308 1 1\n", "The data scale is not finite." },
    { "0 9000e304 0\n1 17000e304 1\n", "The Y data centre is not finite." },
    { "0 0 0\n0.000000000000000000000005e-300 0.000000000000000000000005e-300 "
      "0.000000000000000000000005e-300\n",
      "The data scale is 0." },
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    // Each case must end the same way with either factor.
    EXPECT_EQ(first_refusal(c.bytes, 1.0), c.refusal);
    EXPECT_EQ(first_refusal(c.bytes, 1.7320508075688772), c.refusal);
  }
}

TEST_F(xyzio_read, normalized_points)
{
  // Two points, (1, 2, 3) and (3, 6, 11). The scale is half the largest range, 8 / 2 = 4, so the
  // first point becomes (1 - 2) / 4, (2 - 4) / 4 and (3 - 7) / 4. All of these are exact in
  // binary, which lets the test compare with ==.
  xyzio::point_set points{ { 1, 2, 3, 3, 6, 11 } };
  xyzio::bounds box = xyzio::point_bounds(points);
  EXPECT_EQ(std::vector<double>(box.range, box.range + 3), (std::vector<double>{ 2, 4, 8 }));
  xyzio::result<xyzio::normalization> norm = xyzio::find_normalization(points, box, 1.0, "T");
  ASSERT_TRUE(norm.ok());
  EXPECT_EQ(std::vector<double>(norm.value().center, norm.value().center + 3),
            (std::vector<double>{ 2, 4, 7 }));
  EXPECT_EQ(norm.value().scale, 4.0);
  EXPECT_FALSE(xyzio::normalize(points, norm.value(), "T"));
  EXPECT_EQ(points.xyz, (std::vector<double>{ -0.25, -0.5, -1, 0.25, 0.5, 1 }));
}

TEST_F(xyzio_read, reference_rules)
{
  xyzio::index_list one_based{ { 0, 3, 6 }, { 1, 2, 3, 1, 3, 4 } };
  // The references run from 1 to 4, which fits 4 points counted from 1. With 5 points the largest
  // reference would have to be 5, so the list is taken as it stands.
  EXPECT_TRUE(xyzio::is_one_based(one_based, 4));
  EXPECT_FALSE(xyzio::is_one_based(one_based, 5));
  xyzio::make_zero_based(one_based);
  EXPECT_EQ(one_based.data, (std::vector<int>{ 0, 1, 2, 0, 2, 3 }));
  EXPECT_FALSE(xyzio::check_references(one_based, 4, "Face", "MESHSPIN"));

  // The first bad reference is the one named: in the last case the 9 after it is out of range too.
  // That case writes the smallest int as a subtraction because 2147483648 alone does not fit an
  // int.
  const struct {
    std::vector<int> data;
    std::string explanation;
    long item;
  } cases[] = {
    { { 0, 1, 2, 0, 2, 4 }, "Line 1 refers to point 4, outside 0 to 3.", 1 },
    { { 0, -1, 2, 0, 2, 3 }, "Line 0 refers to point -1, outside 0 to 3.", 0 },
    { { 0, 1, 2, -2147483647 - 1, 2, 9 },
      "Line 1 refers to point -2147483648, outside 0 to 3.",
      1 },
  };
  for (const auto &c : cases) {
    // The offsets make data 0 to 2 item 0 and data 3 to 5 item 1.
    xyzio::index_list list{ { 0, 3, 6 }, c.data };
    xyzio::status failure = xyzio::check_references(list, 4, "Line", "WIRESPIN");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "WIRESPIN");
    EXPECT_EQ(failure->explanation, c.explanation);
    EXPECT_EQ(failure->item, c.item);
  }
}

} // namespace
