// The face and line files end to end: counting pass, allocation, reading
// pass, then the viewer's loading phase (counts, 1-based test, range
// check) on a file made of the input bytes, against the file's data lines
// and the reference scanner.
#include "fuzz_support.hpp"
#include "index_io.hpp"
#include "scan_reference.hpp"
#include "viewer_load.hpp"
#include "viewer_profiles.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

static const viewer_profile &faces_viewer = meshspin_profile;

static const viewer_profile &lines_viewer = wirespin_profile;

// The items as the readers should store them, or the line that fails.
struct index_expect {
  std::vector<int> pointer;
  std::vector<int> data;
  int bad_line; // item_num when every line scans
  int item_num; // data lines
  int data_num; // their words
};

static index_expect expect_index(const std::vector<std::string_view> &lines)
{
  index_expect e;
  e.pointer.push_back(0);
  e.bad_line = static_cast<int>(lines.size());
  e.item_num = static_cast<int>(lines.size());
  e.data_num = 0;
  for (std::string_view line : lines)
    e.data_num += static_cast<int>(fuzz_words(line).size());
  for (std::size_t k = 0; k < lines.size(); k++) {
    std::vector<std::string_view> words = fuzz_words(lines[k]);
    e.pointer.push_back(e.pointer.back() + static_cast<int>(words.size()));
    std::vector<int> values(words.size());
    if (ref::s_to_i4vec(lines[k], static_cast<int>(words.size()), values.data())) {
      e.bad_line = static_cast<int>(k);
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

// The reader's own pass: silent on success, else only the scan message.
static void check_reader(const index_format &format, const std::string &path, const index_expect &e)
{
  bool fatal = false;
  int item_num = -1;
  int data_num = -1;
  std::string out = fuzz_run([&] { index_header_read(format, path, item_num, data_num); }, fatal);
  fuzz_check(!fatal && out.empty(), "the counting pass accepts any readable file, silently");
  fuzz_check(item_num == e.item_num, "item_num counts the data lines");
  fuzz_check(data_num == e.data_num, "data_num counts the words of the data lines");

  int *pointer = new int[item_num + 1]();
  int *data = new int[data_num]();
  out = fuzz_run([&] { index_data_read(format, path, item_num, data_num, pointer, data); }, fatal);
  int good = e.bad_line;
  for (int k = 0; k <= good; k++)
    fuzz_check(pointer[k] == e.pointer[k], "offsets step by the word count of each line");
  for (int j = 0; j < e.pointer[good]; j++)
    fuzz_check(data[j] == e.data[j], "items are the line's integers in order");
  if (good < item_num) {
    fuzz_check(fatal && out == fuzz_fatal_text(format.data_title, "Error from S_TO_I4VEC."),
               "a line that does not scan writes the scan message and nothing else");
  } else {
    fuzz_check(!fatal && out.empty(), "a file that scans is read silently");
    fuzz_check(pointer[item_num] == data_num, "the last offset is the item count");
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

// The viewer's phase: its report, the conversion, and the refusal of a
// reference outside the points.
static void check_viewer(const viewer_profile &viewer, const index_format &format,
                         const std::string &prefix, int point_num, const index_expect &e)
{
  int item_num = -1;
  int data_num = -1;
  int *pointer = nullptr;
  int *data = nullptr;
  bool fatal = false;
  std::string out = fuzz_run(
      [&] { viewer_load_index(viewer, prefix, point_num, item_num, data_num, pointer, data); },
      fatal);

  std::string expect = "\n" + std::string(viewer.count_line) + std::to_string(e.item_num) + "\n"
                       + viewer.items_line + std::to_string(e.data_num) + "\n";
  if (e.bad_line < e.item_num) {
    expect += fuzz_fatal_text(format.data_title, "Error from S_TO_I4VEC.");
    fuzz_check(fatal && out == expect, "a scan failure follows the count lines");
  } else {
    int n = static_cast<int>(e.data.size());
    bool one_based = n > 0 && *std::min_element(e.data.begin(), e.data.end()) > 0
                     && *std::max_element(e.data.begin(), e.data.end()) == point_num;
    std::vector<int> refs = e.data;
    if (one_based) {
      expect += "\n" + std::string(viewer.convert_line) + "\n";
      for (int &r : refs)
        r--;
    }
    std::string outside = first_outside(viewer, e, refs, point_num);
    if (!outside.empty())
      expect += fuzz_fatal_text(viewer.name, outside);
    fuzz_check(fatal == !outside.empty() && out == expect,
               "the viewer reports, converts and refuses as its rules say");
    if (!fatal)
      for (int j = 0; j < n; j++)
        fuzz_check(data[j] == refs[j], "the viewer keeps the converted references");
  }
  delete[] pointer;
  delete[] data;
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
  const index_format &format = lines_side ? xyzl_format : xyzf_format;
  std::string prefix = fuzz_scratch_name("");
  std::string path = prefix + viewer.index_suffix;
  fuzz_check(fuzz_write_file(path, file), "write the scratch file");

  std::vector<std::string_view> lines = fuzz_data_lines(file);
  index_expect e = expect_index(lines);
  check_reader(format, path, e);
  check_viewer(viewer, format, prefix, point_num, e);
  unlink(path.c_str());
  return 0;
}
