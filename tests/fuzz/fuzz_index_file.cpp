// The face and line files end to end: counting pass, allocation, reading
// pass, then the viewer's rules (1-based test and shift, range check) on
// text in memory made of the input bytes, against the file's data lines
// and the reference scanner.
#include "api/xyzio_read.hpp"
#include "api/xyzio_rules.hpp"
#include "fuzz_support.hpp"
#include "scan_reference.hpp"
#include "sets/index_fatal.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static const viewer_profile &faces_viewer = meshspin_profile;

static const viewer_profile &lines_viewer = wirespin_profile;

// The items as the readers should store them, or the line that fails.
struct index_expect {
  std::vector<int> pointer;
  std::vector<int> data;
  int bad_line;         // item_num when every line scans
  long bad_line_number; // its line in the file, from 1
  int item_num;         // data lines
  int data_num;         // their words
};

static index_expect expect_index(std::string_view file, const std::vector<std::string_view> &lines)
{
  index_expect e;
  e.pointer.push_back(0);
  e.bad_line = static_cast<int>(lines.size());
  e.item_num = static_cast<int>(lines.size());
  e.data_num = 0;
  e.bad_line_number = 0;
  for (std::string_view line : lines)
    e.data_num += static_cast<int>(fuzz_words(line).size());
  for (std::size_t k = 0; k < lines.size(); k++) {
    std::vector<std::string_view> words = fuzz_words(lines[k]);
    e.pointer.push_back(e.pointer.back() + static_cast<int>(words.size()));
    std::vector<int> values(words.size());
    if (ref::s_to_i4vec(lines[k], static_cast<int>(words.size()), values.data())) {
      e.bad_line = static_cast<int>(k);
      e.bad_line_number = fuzz_line_number(file, lines[k]);
      return e;
    }
    // Words of plain integers between spaces are the values one for one.
    bool plain = lines[k].find_first_not_of(" -0123456789") == std::string_view::npos;
    for (std::string_view word : words)
      plain = plain && fuzz_plain_int(word);
    for (std::size_t w = 0; w < words.size(); w++) {
      if (plain)
        fuzz_check(values[w] == std::atoi(std::string(words[w]).c_str()),
                   "plain integers scan exactly");
      e.data.push_back(values[w]);
    }
  }
  return e;
}

// The reader's own passes from memory: no error on success, else only
// the scan error, naming the file, the line and the face or line.
static void check_reader(const xyzio::index_format &format, const xyzio::source &from,
                         const index_expect &e, std::vector<int> &read)
{
  bool printed = false;
  int item_num = -1;
  int data_num = -1;
  xyzio::status failure;
  std::string out =
      fuzz_run([&] { failure = xyzio::count_index(format, from, item_num, data_num); }, printed);
  fuzz_check(!printed && out.empty() && !failure,
             "the counting pass accepts any readable text, silently");
  fuzz_check(item_num == e.item_num, "item_num counts the data lines");
  fuzz_check(data_num == e.data_num, "data_num counts the words of the data lines");

  int *pointer = new int[item_num + 1]();
  int *data = new int[data_num]();
  out = fuzz_run(
      [&] { failure = xyzio::fill_index(format, from, item_num, data_num, pointer, data); },
      printed);
  fuzz_check(!printed && out.empty(), "the reading pass prints nothing and never ends the run");
  int good = e.bad_line;
  for (int k = 0; k <= good; k++)
    fuzz_check(pointer[k] == e.pointer[k], "offsets step by the word count of each line");
  for (int j = 0; j < e.pointer[good]; j++)
    fuzz_check(data[j] == e.data[j], "items are the line's integers in order");
  if (good < item_num) {
    fuzz_check(failure && failure->title == format.data_title
                   && failure->explanation == "Error from S_TO_I4VEC.",
               "a line that does not scan gives the scan error");
    fuzz_check(failure->file == from.name && failure->line == e.bad_line_number
                   && failure->item == good,
               "the scan error names the file, the line and the item");
  } else {
    fuzz_check(!failure, "a text that scans is read without error");
    fuzz_check(pointer[item_num] == data_num, "the last offset is the item count");
    read.assign(data, data + data_num);
  }
  delete[] pointer;
  delete[] data;
}

// The first reference outside the points, as "Face K refers to point R,
// outside 0 to N-1.", or "" when there is none.
static std::string first_outside(const viewer_profile &viewer, const index_expect &e,
                                 const std::vector<int> &refs, int point_num)
{
  for (std::size_t k = 0; k + 1 < e.pointer.size(); k++)
    for (int j = e.pointer[k]; j < e.pointer[k + 1]; j++)
      if (refs[j] < 0 || refs[j] >= point_num)
        return std::string(viewer.item_word) + " " + std::to_string(k) + " refers to point "
               + std::to_string(refs[j]) + ", outside 0 to " + std::to_string(point_num - 1) + ".";
  return "";
}

// The viewer's rules on what was read: the 1-based test and shift, and
// the refusal of a reference outside the points.
static void check_viewer_rules(const viewer_profile &viewer, int point_num, const index_expect &e,
                               std::vector<int> read)
{
  int n = static_cast<int>(e.data.size());
  bool one_based = n > 0 && *std::min_element(e.data.begin(), e.data.end()) > 0
                   && *std::max_element(e.data.begin(), e.data.end()) == point_num;
  std::vector<int> refs = e.data;
  if (one_based)
    for (int &r : refs)
      r--;
  fuzz_check(xyzio::is_one_based(n, read.data(), point_num) == one_based,
             "the 1-based test follows its rule");
  if (one_based)
    xyzio::make_zero_based(n, read.data());
  fuzz_check(read == refs, "the shift leaves the 0-based references");

  std::string outside = first_outside(viewer, e, refs, point_num);
  xyzio::status failure = xyzio::check_references(e.item_num, e.pointer.data(), read.data(),
                                                  point_num, viewer.item_word, viewer.name);
  fuzz_check(failure.has_value() == !outside.empty(), "a reference outside the points is refused");
  if (failure)
    fuzz_check(failure->title == viewer.name && failure->explanation == outside,
               "the refusal names the first reference outside the points");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
  fuzz_input in = { data, size };
  std::uint8_t steer = fuzz_take_byte(in);
  bool lines_side = steer & 1;
  int point_num = steer >> 1;
  std::size_t pad = fuzz_take_pad(in);
  std::string file =
      fuzz_padded_file(std::string_view(reinterpret_cast<const char *>(in.data), in.size), pad);

  const viewer_profile &viewer = lines_side ? lines_viewer : faces_viewer;
  const xyzio::index_format &format = lines_side ? xyzio::xyzl_format : xyzio::xyzf_format;
  xyzio::source from = xyzio::text_source(file, std::string("fuzz") + viewer.index_suffix);

  std::vector<std::string_view> lines = fuzz_data_lines(file);
  index_expect e = expect_index(file, lines);
  std::vector<int> read;
  check_reader(format, from, e, read);
  if (e.bad_line == e.item_num)
    check_viewer_rules(viewer, point_num, e, read);
  return 0;
}
