#include "viewer_load.hpp"

#include "fatal.hpp"
#include "numeric.hpp"
#include "timestamp.hpp"
#include "xyz_io.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

void viewer_banner(const viewer_profile &viewer)
{
  std::printf("\n");
  timestamp();
  std::printf("\n");
  std::printf("%s:\n", viewer.name);
  std::printf("  C++ version\n");
  std::printf("\n");
  std::printf("  Compiled on %s at %s.\n", __DATE__, __TIME__);
  std::printf("\n");
  std::printf("  This is a program which uses OpenGL\n");
  std::printf("%s\n", viewer.purpose_line);
}

// One word: leading white space skipped, then up to the next white space
// or the end of the input, which stays unread.
static std::string viewer_read_word(std::FILE *input)
{
  std::string word;
  // The result stays an int so that EOF differs from every byte, and isspace gets a value in the
  // range it accepts.
  int c = std::getc(input);
  while (c != EOF && std::isspace(c))
    c = std::getc(input);
  while (c != EOF && !std::isspace(c)) {
    word += static_cast<char>(c);
    c = std::getc(input);
  }
  if (c != EOF)
    std::ungetc(c, input);
  return word;
}

// An argument is taken whole, spaces included, while a typed prefix ends at the first white space.
// Input that ends before any word gives an empty prefix.
std::string viewer_prefix(const viewer_profile &viewer, int argc, char *argv[])
{
  std::string prefix;
  if (argc > 1) {
    prefix = argv[1];
    return prefix;
  }
  std::printf("\n%s:\n%s\n", viewer.name, viewer.prompt_line);
  // Without the flush a buffered prompt could stay unseen while the program waits for input.
  std::fflush(stdout);
  return viewer_read_word(stdin);
}

// Fresh memory costs a page fault per page when it is first touched; for
// arrays of several MiB the system is asked for 2 MiB pages, one fault
// where 4 KiB pages take 512.  A refusal only costs speed.
static void viewer_prefer_huge_pages(void *start, std::size_t bytes)
{
  const std::size_t big = 4 * 1024 * 1024;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
  std::uintptr_t lo = (first + page - 1) & ~(page - 1);
  std::uintptr_t hi = (first + bytes) & ~(page - 1);
  if (bytes >= big && hi > lo)
    madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
}

// The bounds of the points as read.  Like the points they stay until the
// process ends, reachable, also when a fatal error ends it early.
static double *xyz_min = nullptr;
static double *xyz_max = nullptr;

template <typename T>
static T *viewer_allocate(const viewer_profile &viewer, std::size_t n, const char *what)
{
  T *array = new (std::nothrow) T[n];
  if (array == nullptr)
    fatal(viewer.name, std::string("Not enough memory for the ") + what + ".");
  viewer_prefer_huge_pages(array, n * sizeof(T));
  return array;
}

// The point reader leaves the points that a file shrinking under us no
// longer supplies as they were, so they start as 0 rather than whatever
// the heap had.  The index readers fill every entry or end the program.
static double *viewer_allocate_points(const viewer_profile &viewer, std::size_t n)
{
  double *xyz = viewer_allocate<double>(viewer, n, "points");
  std::fill(xyz, xyz + n, 0.0);
  return xyz;
}

static void viewer_print_bounds(const double xyz_min[], const double xyz_max[],
                                const double xyz_range[])
{
  std::printf("\n");
  std::printf("  Minimum: %g  %g  %g\n", xyz_min[0], xyz_min[1], xyz_min[2]);
  std::printf("  Maximum: %g  %g  %g\n", xyz_max[0], xyz_max[1], xyz_max[2]);
  std::printf("  Range:   %g  %g  %g\n", xyz_range[0], xyz_range[1], xyz_range[2]);
}

static void viewer_refuse_flat(const viewer_profile &viewer, const double xyz_range[])
{
  static const char axis_name[3] = { 'X', 'Y', 'Z' };
  for (int k = 0; k < 3; k++)
    if (xyz_range[k] == 0.0)
      fatal(viewer.name, std::string("The ") + axis_name[k] + " data range is 0.");
}

// Moves the bounding box's centre to the origin and divides by the
// largest half-range (times the viewer's factor).
static void viewer_normalize(const viewer_profile &viewer, int point_num, double xyz[],
                             const double xyz_min[], const double xyz_max[])
{
  const int dim_num = 3;
  double xyz_center[3] = { 0.0, 0.0, 0.0 };
  double xyz_scale = 0.0;
  for (int dim = 0; dim < dim_num; dim++) {
    xyz_center[dim] = (xyz_min[dim] + xyz_max[dim]) / 2.0;
    xyz_scale = r8_max(xyz_scale, (xyz_max[dim] - xyz_min[dim]) / 2.0);
  }
  xyz_scale = xyz_scale * viewer.scale_factor;

  for (int point = 0; point < point_num; point++)
    for (int dim = 0; dim < dim_num; dim++) {
      double &value = xyz[static_cast<std::size_t>(point) * dim_num + dim];
      value = (value - xyz_center[dim]) / xyz_scale;
    }
}

void viewer_load_points(const viewer_profile &viewer, const std::string &prefix, int &point_num,
                        double *&xyz)
{
  std::string xyz_filename = prefix + ".xyz";
  xyz_header_read(xyz_filename, point_num);
  std::printf("\n  The number of points POINT_NUM = %d\n", point_num);
  if (point_num < 1)
    fatal(viewer.name, "The point file holds no points.");

  xyz = viewer_allocate_points(viewer, 3 * static_cast<std::size_t>(point_num));
  xyz_data_read(xyz_filename, point_num, xyz);

  delete[] xyz_min;
  delete[] xyz_max;
  xyz_min = r83vec_min(point_num, xyz);
  xyz_max = r83vec_max(point_num, xyz);
  double xyz_range[3] = { 0.0, 0.0, 0.0 };
  for (int k = 0; k < 3; k++)
    xyz_range[k] = xyz_max[k] - xyz_min[k];
  viewer_print_bounds(xyz_min, xyz_max, xyz_range);
  viewer_refuse_flat(viewer, xyz_range);
  viewer_normalize(viewer, point_num, xyz, xyz_min, xyz_max);
}

// References count as 1-based when the smallest is above 0 and the
// largest is the number of points; the largest is only looked for then.
static bool viewer_is_one_based(int data_num, const int data[], int point_num)
{
  return i4vec_min(data_num, data) > 0 && i4vec_max(data_num, data) == point_num;
}

// Whether every reference names a point, after making 1-based ones
// 0-based on the same pass.  One unsigned comparison covers both ends (a
// negative reference turns huge), so the pass stays cheap.
template <bool shift_down>
static bool viewer_check_references(int data_num, int data[], int point_num)
{
  const unsigned limit = static_cast<unsigned>(point_num);
  bool all_inside = true;
  for (int j = 0; j < data_num; j++) {
    if (shift_down)
      data[j] = data[j] - 1;
    all_inside &= static_cast<unsigned>(data[j]) < limit;
  }
  return all_inside;
}

// Drawing reads xyz at every reference, so one outside the points ends
// the program here, before any window opens; the items are searched to
// name the first bad reference.
static void viewer_refuse_outside(const viewer_profile &viewer, int point_num, int item_num,
                                  const int pointer[], const int data[])
{
  for (int item = 0; item < item_num; item++)
    for (int j = pointer[item]; j < pointer[item + 1]; j++)
      if (data[j] < 0 || data[j] >= point_num)
        fatal(viewer.name, std::string(viewer.item_word) + " " + std::to_string(item)
                               + " refers to point " + std::to_string(data[j]) + ", outside 0 to "
                               + std::to_string(point_num - 1) + ".");
}

void viewer_load_index(const viewer_profile &viewer, const std::string &prefix, int point_num,
                       int &item_num, int &data_num, int *&pointer, int *&data)
{
  std::string filename = prefix + viewer.index_suffix;
  viewer.header_read(filename, item_num, data_num);
  std::printf("\n");
  std::printf("%s%d\n", viewer.count_line, item_num);
  std::printf("%s%d\n", viewer.items_line, data_num);

  pointer = viewer_allocate<int>(viewer, static_cast<std::size_t>(item_num) + 1, "offsets");
  data = viewer_allocate<int>(viewer, static_cast<std::size_t>(data_num), "point references");
  viewer.data_read(filename, item_num, data_num, pointer, data);

  bool all_inside;
  if (viewer_is_one_based(data_num, data, point_num)) {
    std::printf("\n%s\n", viewer.convert_line);
    all_inside = viewer_check_references<true>(data_num, data, point_num);
  } else {
    all_inside = viewer_check_references<false>(data_num, data, point_num);
  }
  if (!all_inside)
    viewer_refuse_outside(viewer, point_num, item_num, pointer, data);
}

void viewer_closing(const viewer_profile &viewer)
{
  std::printf("\n%s:\n  Normal end of execution.\n\n", viewer.name);
  timestamp();
}
