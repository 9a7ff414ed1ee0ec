/*
 * Takes a viewer from its banner to points and an index list ready to draw, with the profile
 * supplying the texts, the scale and the index file's readers. viewer_load_points must come before
 * viewer_load_index, which needs its point count to judge the references. Failures go to
 * xyzio::fatal, and the code after each check counts on it not returning. The caller receives the
 * arrays through reference parameters, while the bounds stay in two statics here.
 */
#include "viewer/viewer_load.hpp"

#include "api/fatal.hpp"
#include "api/xyzio_rules.hpp"
#include "files/huge_pages.hpp"
#include "numbers/timestamp.hpp"
#include "sets/xyz_fatal.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <new>

void viewer_banner(const viewer_profile &viewer)
{
  std::printf("\n");
  timestamp();
  std::printf("\n");
  std::printf("%s:\n", viewer.name);
  std::printf("  C++ version\n");
  std::printf("\n");
  // Both macros are fixed when this source file is compiled, so a rebuild that leaves it alone
  // keeps the old date and time.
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
  // c is an int so that EOF differs from every byte; getc gives bytes as unsigned char values,
  // which isspace requires.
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

// An argument is taken whole, spaces included, while a typed prefix ends at the first white space
// and is empty when the input ends before a word.
std::string viewer_prefix(const viewer_profile &viewer, int argc, char *argv[])
{
  std::string prefix;
  if (argc > 1) {
    prefix = argv[1];
    return prefix;
  }
  std::printf("\n%s:\n%s\n", viewer.name, viewer.prompt_line);
  std::fflush(stdout);
  return viewer_read_word(stdin);
}

// The bounds of the points as read.  Like the points they stay until the
// process ends, reachable, also when a fatal error ends it early.
static double *xyz_min = nullptr;
static double *xyz_max = nullptr;

template <typename T>
static T *viewer_allocate(const viewer_profile &viewer, std::size_t n, const char *what)
{
  // The nothrow form returns null instead of throwing, so the message can name the viewer and the
  // array. The elements start uninitialised.
  T *array = new (std::nothrow) T[n];
  if (array == nullptr)
    xyzio::fatal(viewer.name, std::string("Not enough memory for the ") + what + ".");
  if (n * sizeof(T) >= xyzio::populated_least_bytes)
    xyzio::populate_pages(array, n * sizeof(T));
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
  // %g shows six significant digits, so 1234567 prints as 1.23457e+06 and two bounds that look
  // equal can still have a range above 0.
  std::printf("  Minimum: %g  %g  %g\n", xyz_min[0], xyz_min[1], xyz_min[2]);
  std::printf("  Maximum: %g  %g  %g\n", xyz_max[0], xyz_max[1], xyz_max[2]);
  std::printf("  Range:   %g  %g  %g\n", xyz_range[0], xyz_range[1], xyz_range[2]);
}

static void viewer_end_on(const xyzio::status &failure)
{
  if (failure)
    xyzio::fatal(*failure);
}

void viewer_load_points(const viewer_profile &viewer, const std::string &prefix, int &point_num,
                        double *&xyz)
{
  std::string xyz_filename = prefix + ".xyz";
  xyz_header_read(xyz_filename, point_num);
  std::printf("\n  The number of points POINT_NUM = %d\n", point_num);
  viewer_end_on(xyzio::check_has_points(point_num, viewer.name));

  // The cast comes before the product: with a 32-bit int, 3 * point_num would overflow from
  // 715827883 points on.
  xyz = viewer_allocate_points(viewer, 3 * static_cast<std::size_t>(point_num));
  xyz_data_read(xyz_filename, point_num, xyz);

  // On the first call both are null and delete[] does nothing; a later call frees the bounds of
  // the one before.
  delete[] xyz_min;
  delete[] xyz_max;
  xyz_min = r83vec_min(point_num, xyz);
  xyz_max = r83vec_max(point_num, xyz);
  double xyz_range[3] = { 0.0, 0.0, 0.0 };
  for (int k = 0; k < 3; k++)
    xyz_range[k] = xyz_max[k] - xyz_min[k];
  // Printed before the flatness check and the scaling, so the report is in the file's own units
  // and appears even for a set that is then refused.
  viewer_print_bounds(xyz_min, xyz_max, xyz_range);

  xyzio::bounds box{};
  for (int k = 0; k < 3; k++) {
    box.min[k] = xyz_min[k];
    box.max[k] = xyz_max[k];
    box.range[k] = xyz_range[k];
  }
  viewer_end_on(xyzio::check_not_flat(box, viewer.name));
  xyzio::result<xyzio::normalization> norm =
      xyzio::find_normalization(point_num, xyz, box, viewer.scale_factor, viewer.name);
  // A result tests true on success, a status on failure, hence the negation here and none in
  // viewer_end_on.
  if (!norm)
    xyzio::fatal(norm.failure());
  viewer_end_on(xyzio::normalize(point_num, xyz, norm.value(), viewer.name));
}

void viewer_load_index(const viewer_profile &viewer, const std::string &prefix, int point_num,
                       int &item_num, int &data_num, int *&pointer, int *&data)
{
  std::string filename = prefix + viewer.index_suffix;
  viewer.header_read(filename, item_num, data_num);
  std::printf("\n");
  std::printf("%s%d\n", viewer.count_line, item_num);
  std::printf("%s%d\n", viewer.items_line, data_num);

  // One offset more than items, so that the last item has an end too: two triangles have offsets
  // 0, 3, 6 and six references.
  pointer = viewer_allocate<int>(viewer, static_cast<std::size_t>(item_num) + 1, "offsets");
  data = viewer_allocate<int>(viewer, static_cast<std::size_t>(data_num), "point references");
  viewer.data_read(filename, item_num, data_num, pointer, data);

  // The shift must precede the check. With 4 points, references 1 to 4 become 0 to 3; unshifted,
  // the 4 would be refused.
  if (xyzio::is_one_based(data_num, data, point_num)) {
    std::printf("\n%s\n", viewer.convert_line);
    xyzio::make_zero_based(data_num, data);
  }
  viewer_end_on(
      xyzio::check_references(item_num, pointer, data, point_num, viewer.item_word, viewer.name));
}

void viewer_closing(const viewer_profile &viewer)
{
  std::printf("\n%s:\n  Normal end of execution.\n\n", viewer.name);
  timestamp();
}
