// The XYZF face file and the XYZL line file: line rules, both passes,
// offsets, the fatal messages (also for a file changed between the
// passes) and the printers.
#include "capture.hpp"
#include "fixture_test.hpp"
#include "sets/index_fatal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the counting and the reading pass of the face and line index files through one table of
// entry points, so both sides must give the same results. The counting pass yields item_num and
// data_num; the caller sizes its arrays from them and hands the same numbers to the reading pass,
// which fills offsets and items. Guard entries behind the arrays show a write past the counts.
// Fatal paths are compared as whole printed messages, and the printers are checked last, on fixed
// arrays without a file.
class index_io : public fixture_test {};

// Entries past the counted ones keep this value.
const int untouched = -4242;

// What one side of the family is called, and its entry points.
struct index_side {
  const char *name;
  const char *header_title;
  const char *data_title;
  // The counts come back through the references here and go into data_read by value, so a caller
  // must carry them from one pass to the other unchanged.
  void (*header_read)(std::string, int &, int &);
  void (*data_read)(std::string, int, int, int[], int[]);
};

const index_side sides[] = {
  { "xyzf", "XYZF_HEADER_READ", "XYZF_DATA_READ", xyzf_header_read, xyzf_data_read },
  { "xyzl", "XYZL_HEADER_READ", "XYZL_DATA_READ", xyzl_header_read, xyzl_data_read },
};

// The offsets and items the reading pass stores, with one guard entry
// after each array.
struct index_list {
  // Holds item_num + 1 offsets before the guard: item i takes data[pointer[i]] up to, not
  // including, data[pointer[i + 1]]. The lines "1 2 3" and "1 3 4" give 0, 3, 6.
  std::vector<int> pointer;
  std::vector<int> data;
};

index_list read_index(const index_side &side, const std::string &path, int item_num, int data_num)
{
  // One more offset than items plus the guard makes item_num + 2, so even an empty file gets room
  // for its single offset 0.
  index_list list{ std::vector<int>(item_num + 2, untouched),
                   std::vector<int>(data_num + 1, untouched) };
  side.data_read(path, item_num, data_num, list.pointer.data(), list.data.data());
  return list;
}

// Adds the guard value to the expected entries, so one vector comparison checks contents, length
// and the entry behind them: { 0, 3, 6 } becomes { 0, 3, 6, -4242 }.
std::vector<int> guarded(std::vector<int> v)
{
  v.push_back(untouched);
  return v;
}

TEST_F(index_io, both_passes_follow_the_line_rules)
{
  const struct {
    const char *name;
    std::string bytes;
    // The size of this list also states the expected count, item_num + 1. A tab-only line repeats
    // an offset, as in { 0, 0, 2 }, because it is an item without entries.
    std::vector<int> pointer;
    // The lowest value is spelled -2147483647 - 1 because the literal 2147483648 does not fit a
    // 32-bit int.
    std::vector<int> data;
  } cases[] = {
    { "empty", "", { 0 }, {} },
    { "comments and blanks only", "# faces\n\n    \n#1 2 3\n", { 0 }, {} },
    { "two triangles", "1 2 3\n1 3 4\n", { 0, 3, 6 }, { 1, 2, 3, 1, 3, 4 } },
    { "a face of one item", "7\n", { 0, 1 }, { 7 } },
    { "last line without line feed", "1 2 3\n4 5 6", { 0, 3 }, { 1, 2, 3 } },
    { "only line without line feed", "1 2 3", { 0 }, {} },
    { "tab-only line is a face with no items", "\t\t\n1 2\n", { 0, 0, 2 }, { 1, 2 } },
    { "spaces around the indices", "   1   2  \n", { 0, 2 }, { 1, 2 } },
    { "comment and blank lines take no number",
      "# a\n1 2\n\n  \n# b\n3\n",
      { 0, 2, 3 },
      { 1, 2, 3 } },
    { "values stored as written", "0 -1 99\n+5 007\n", { 0, 3, 5 }, { 0, -1, 99, 5, 7 } },
    { "a comma is part of a word, the scan stops at it", "1,2\n", { 0, 1 }, { 1 } },
    { "carriage return before the line feed", "1 2\r\n", { 0, 2 }, { 1, 2 } },
    { "32-bit limits", "2147483647 -2147483648\n", { 0, 2 }, { 2147483647, -2147483647 - 1 } },
  };
  for (const index_side &side : sides)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(side.name) + ": " + c.name);
      std::string path = fixture_write(dir, "i.idx", c.bytes);
      // Starting at -1 shows that the counting pass itself stores the 0 of an empty file.
      int item_num = -1;
      int data_num = -1;
      side.header_read(path, item_num, data_num);
      // These two stop the test on a mismatch, since the counts size the arrays that the reading
      // pass is about to fill.
      ASSERT_EQ(item_num + 1, static_cast<int>(c.pointer.size()));
      ASSERT_EQ(data_num, static_cast<int>(c.data.size()));
      index_list list = read_index(side, path, item_num, data_num);
      EXPECT_EQ(list.pointer, guarded(c.pointer));
      EXPECT_EQ(list.data, guarded(c.data));
    }
}

TEST_F(index_io, a_line_that_does_not_scan_is_fatal_after_being_counted)
{
  const struct {
    const char *name;
    const char *bytes;
    // Words are counted without being checked as numbers: "1 2 3" and "4 5 # six" give 3 + 4 = 7.
    // In "1,2 3" there are two words, but the scan stops at the comma after 1 and so falls one
    // short.
    int items_counted;
  } cases[] = {
    { "remark after the indices", "1 2 3\n4 5 # six\n", 7 },
    { "tabs between the indices", "1\t2\t3\n", 3 },
    { "blank before a hash", "  # 1 2\n", 3 },
    { "a word for an index", "1 two 3\n", 3 },
    { "a decimal point", "1.5 2\n", 2 },
    { "a comma between two indices", "1,2 3\n", 2 },
    { "beyond 32 bits", "1 2147483648\n", 2 },
  };
  for (const index_side &side : sides)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(side.name) + ": " + c.name);
      std::string path = fixture_write(dir, "bad.idx", c.bytes);
      int item_num = 0;
      int data_num = 0;
      // Called outside capture_fatal because the counting pass must accept these lines; the
      // complaint belongs to the reading pass alone.
      side.header_read(path, item_num, data_num);
      EXPECT_EQ(data_num, c.items_counted);
      std::vector<int> pointer(item_num + 1);
      std::vector<int> data(data_num);
      std::string out = capture_fatal(
          [&]() { side.data_read(path, item_num, data_num, pointer.data(), data.data()); });
      EXPECT_EQ(out, std::string("\n") + side.data_title
                         + " - Fatal error!\n  Error from S_TO_I4VEC.\n");
    }
}

TEST_F(index_io, a_file_that_cannot_be_opened_or_read_is_fatal)
{
  // The quotes inside the name show that the message prints the path as it is, without escaping.
  const std::string missing = dir.path + "/missing \"one\".xyzf";
  for (const index_side &side : sides) {
    SCOPED_TRACE(side.name);
    // Values other than 0 make it visible below that a failed open still resets both counts.
    int item_num = 9;
    int data_num = 9;
    std::string out = capture_fatal([&]() { side.header_read(missing, item_num, data_num); });
    EXPECT_EQ(out, std::string("\n") + side.header_title
                       + " - Fatal error!\n  Cannot open the input file \"" + missing + "\".\n");
    EXPECT_EQ(item_num, 0);
    EXPECT_EQ(data_num, 0);

    int pointer[1];
    // With no items one offset is enough and no item array is needed, yet a missing file is still
    // fatal.
    out = capture_fatal([&]() { side.data_read(missing, 0, 0, pointer, nullptr); });
    EXPECT_EQ(out, std::string("\n") + side.data_title
                       + " - Fatal error!\n  Cannot open the input file \"" + missing + "\".\n");

    // A directory can be opened but not read, which must give the second message, "Cannot read",
    // and not the one for a failed open.
    out = capture_fatal([&]() { side.header_read(dir.path, item_num, data_num); });
    EXPECT_EQ(out, std::string("\n") + side.header_title
                       + " - Fatal error!\n  Cannot read the input file \"" + dir.path + "\".\n");
    out = capture_fatal([&]() { side.data_read(dir.path, 1, 1, pointer, nullptr); });
    EXPECT_EQ(out, std::string("\n") + side.data_title
                       + " - Fatal error!\n  Cannot read the input file \"" + dir.path + "\".\n");
  }
}

// The counting pass sees one file, the reading pass another.
TEST_F(index_io, a_file_changed_between_the_passes)
{
  const char *changed = "The input file changed while it was read.";
  const char *ended = "Unexpected end of information.";
  const struct {
    const char *name;
    const char *counted;
    const char *read;
    // A wrong number of words gives the first message, too few data lines the second. Only the
    // totals count: "1 2", "3" turned into "1", "2 3" still has two lines and three words, so it
    // is read with the new offsets 0, 1, 3.
    const char *message; // nullptr: read without complaint
    std::vector<int> pointer;
    std::vector<int> data;
  } cases[] = {
    { "a line gained words", "1 2 3\n", "1 2 3 4 5 6 7 8\n", changed, {}, {} },
    { "a later line gained words", "1 2\n3\n", "1 2\n3 4\n", changed, {}, {} },
    { "a line lost words", "1 2 3\n", "1 2\n", changed, {}, {} },
    { "lines lost", "1 2\n3 4\n5 6\n", "1 2\n", ended, {}, {} },
    { "the last line lost its line feed", "1\n2\n", "1\n2", ended, {}, {} },
    { "a data line became a comment", "1\n2\n", "1\n#2\n", ended, {}, {} },
    { "lines added after the counted ones", "1 2\n", "1 2\n3 4 5\n", nullptr, { 0, 2 }, { 1, 2 } },
    { "words moved between lines", "1 2\n3\n", "1\n2 3\n", nullptr, { 0, 1, 3 }, { 1, 2, 3 } },
  };
  for (const index_side &side : sides)
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(side.name) + ": " + c.name);
      std::string path = fixture_write(dir, "moving.idx", c.counted);
      int item_num = 0;
      int data_num = 0;
      side.header_read(path, item_num, data_num);
      // Replaces the file under the same name, so path now leads to other bytes while item_num and
      // data_num still describe the old ones.
      fixture_write(dir, "moving.idx", c.read);

      index_list list{ std::vector<int>(item_num + 2, untouched),
                       std::vector<int>(data_num + 1, untouched) };
      // Kept as a lambda so that the same call can run under either capture function, depending on
      // the expected outcome.
      auto read = [&]() {
        side.data_read(path, item_num, data_num, list.pointer.data(), list.data.data());
      };
      if (c.message == nullptr) {
        EXPECT_EQ(capture_stdout(read), "");
        EXPECT_EQ(list.pointer, guarded(c.pointer));
        EXPECT_EQ(list.data, guarded(c.data));
      } else {
        EXPECT_EQ(capture_fatal(read),
                  std::string("\n") + side.data_title + " - Fatal error!\n  " + c.message + "\n");
      }
      // Checked after a fatal end as well: when "3" has become "3 4", the fourth word would land
      // exactly on this guard, so the pass must refuse it before storing it.
      EXPECT_EQ(list.data.back(), untouched) << "written past data_num items";
      EXPECT_EQ(list.pointer.back(), untouched) << "written past item_num + 1 offsets";
    }
}

TEST_F(index_io, a_line_of_many_indices)
{
  // The numbers 1 to 200000 with a space after each make one line of more than a million
  // characters, which no modest line buffer could hold.
  const int n = 200000;
  std::string line;
  for (int i = 1; i <= n; i++)
    line += std::to_string(i) + " ";
  // The short line behind the wide one shows that reading goes on at the right place afterwards.
  std::string path = fixture_write(dir, "wide.xyzf", "# one wide face\n" + line + "\n9\n");
  int item_num = 0;
  int data_num = 0;
  xyzf_header_read(path, item_num, data_num);
  ASSERT_EQ(item_num, 2);
  ASSERT_EQ(data_num, n + 1);
  index_list list = read_index(sides[0], path, item_num, data_num);
  EXPECT_EQ(list.pointer[1], n);
  EXPECT_EQ(list.pointer[2], n + 1);
  EXPECT_EQ(list.data[0], 1);
  EXPECT_EQ(list.data[n - 1], n);
  EXPECT_EQ(list.data[n], 9);
}

TEST(index_print, header_lines)
{
  EXPECT_EQ(capture_stdout([]() { xyzf_header_print(8, 6, 24); }), "\n"
                                                                   "  Number of points     = 8\n"
                                                                   "  Number of faces      = 6\n"
                                                                   "  Number of face items = 24\n");
  EXPECT_EQ(capture_stdout([]() { xyzl_header_print(3, 2, 5); }), "\n"
                                                                  "  Number of points     = 3\n"
                                                                  "  Number of lines      = 2\n"
                                                                  "  Number of line items = 5\n");
}

TEST(index_print, extent_and_item_tables)
{
  // A triangle, a face with no items, and items wider than their field.
  const int pointer[] = { 0, 3, 3, 5 };
  // In the extent table the last column is the next offset minus 1, so the empty item 1 starts at
  // 3 and ends at 2. In the item table 123456 is wider than its field of four and is printed
  // whole, pushing the rest of the row to the right.
  const int data[] = { 1, 2, 3, 123456, -7 };
  const std::string expected = "\n"
                               "     0           0         2\n"
                               "     1           3         2\n"
                               "     2           3         4\n"
                               "\n"
                               "     0       1     2     3\n"
                               "     1  \n"
                               "     2    123456    -7\n";
  EXPECT_EQ(capture_stdout([&]() { xyzf_data_print(0, 3, 5, pointer, data); }), expected);
  EXPECT_EQ(capture_stdout([&]() { xyzl_data_print(0, 3, 5, pointer, data); }), expected);
  // With no items only the line feed before each of the two tables remains, whatever the arrays
  // hold.
  EXPECT_EQ(capture_stdout([&]() { xyzf_data_print(0, 0, 0, pointer, data); }), "\n\n");
}

} // namespace
