// The loading phases both viewers run: what they do to the points and
// the index lists, which the console output does not show.
#include "capture.hpp"
#include "fixture_test.hpp"
#include "sets/index_fatal.hpp"
#include "viewer/viewer_load.hpp"
#include "viewer/viewer_profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The distance from the centre of a box reaching from -1 to 1 on each axis to one of its corners.
// The lines viewer divides by it too, so that a point in a corner still lies within distance 1.
const double root3 = 1.7320508075688772;

const viewer_profile &faces_viewer = meshspin_profile;

const viewer_profile &lines_viewer = wirespin_profile;

class viewer_load : public fixture_test {
protected:
  // Loads PREFIX.xyz with the given bytes; returns the normalised points.
  std::vector<double> load_points(const viewer_profile &viewer, const std::string &bytes)
  {
    fixture_write(dir, "p.xyz", bytes);
    int point_num = 0;
    double *xyz = nullptr;
    capture_stdout([&]() { viewer_load_points(viewer, dir.path + "/p", point_num, xyz); });
    std::vector<double> points(xyz, xyz + 3 * point_num);
    delete[] xyz;
    return points;
  }
};

TEST_F(viewer_load, two_points_are_centred_and_scaled)
{
  // The centre is (2, 4, 7) and the widest axis, z, has half range 4: the first point becomes
  // -1/4, -2/4, -4/4. Dividing by 4 is exact in binary, so plain equality will do.
  const std::vector<double> faces = { -0.25, -0.5, -1, 0.25, 0.5, 1 };
  EXPECT_EQ(load_points(faces_viewer, "1 2 3\n3 6 11\n"), faces);

  std::vector<double> lines = load_points(lines_viewer, "1 2 3\n3 6 11\n");
  ASSERT_EQ(lines.size(), faces.size());
  for (std::size_t i = 0; i < faces.size(); i++)
    EXPECT_NEAR(lines[i], faces[i] / root3, 1e-15) << "entry " << i;
}

TEST_F(viewer_load, extent_after_normalising)
{
  const std::string bytes = "5 -1 0\n-2 7 0.5\n0 0 4\n3 3 3\n";
  std::vector<double> faces = load_points(faces_viewer, bytes);
  std::vector<double> lines = load_points(lines_viewer, bytes);
  ASSERT_EQ(faces.size(), 12u);

  // Faces: every coordinate in [-1, 1]; the widest axis (y, range 8)
  // reaches both ends.
  double low = 0, high = 0;
  for (std::size_t i = 0; i < faces.size(); i++) {
    EXPECT_LE(std::fabs(faces[i]), 1.0);
    if (i % 3 == 1) {
      low = std::fmin(low, faces[i]);
      high = std::fmax(high, faces[i]);
    }
  }
  EXPECT_EQ(low, -1.0);
  EXPECT_EQ(high, 1.0);

  // Lines: every point within distance 1 of the origin.
  for (std::size_t p = 0; p < lines.size(); p += 3)
    EXPECT_LE(std::hypot(lines[p], lines[p + 1], lines[p + 2]), 1.0 + 1e-15) << "point " << p / 3;
}

// One index file and what loading it must give. Item k's references run from data[pointer[k]] up
// to, not including, data[pointer[k + 1]], so pointer has one entry more than there are items and
// is { 0 } for none.
struct index_case {
  const char *name;
  int point_num;
  const char *bytes;
  bool converted;
  std::vector<int> pointer;
  std::vector<int> data;
};

TEST_F(viewer_load, references_become_zero_based_only_when_they_pass_the_test)
{
  // References are shifted down by one where they run from 1 to exactly point_num. Those from 1 to
  // 4 among five points could as well be 0-based and are left alone. A comment line makes no item,
  // while a line holding just a tab makes an empty one: pointer { 0, 0, 4 }.
  const index_case cases[] = {
    { "1-based faces", 4, "1 2 3\n1 3 4\n", true, { 0, 3, 6 }, { 0, 1, 2, 0, 2, 3 } },
    { "0-based faces", 4, "0 1 2\n0 2 3\n", false, { 0, 3, 6 }, { 0, 1, 2, 0, 2, 3 } },
    { "largest below point_num", 5, "1 2 3\n2 3 4\n", false, { 0, 3, 6 }, { 1, 2, 3, 2, 3, 4 } },
    { "no items at all", 4, "# nothing\n", false, { 0 }, {} },
    { "polylines", 3, "1 2 3\n3 1\n", true, { 0, 3, 5 }, { 0, 1, 2, 2, 0 } },
    { "an empty item among 1-based ones", 4, "\t\n1 2 3 4\n", true, { 0, 0, 4 }, { 0, 1, 2, 3 } },
  };
  for (const viewer_profile *viewer : { &faces_viewer, &lines_viewer })
    for (const index_case &c : cases) {
      SCOPED_TRACE(std::string(viewer->name) + ": " + c.name);
      fixture_write(dir, std::string("p") + viewer->index_suffix, c.bytes);
      int item_num = -1, data_num = -1;
      int *pointer = nullptr, *data = nullptr;
      std::string out = capture_stdout([&]() {
        viewer_load_index(*viewer, dir.path + "/p", c.point_num, item_num, data_num, pointer, data);
      });
      EXPECT_EQ(out.find(viewer->convert_line) != std::string::npos, c.converted) << out;
      // Stops here on a wrong count, as the vectors below read that many entries from the raw
      // arrays.
      ASSERT_EQ(item_num + 1, static_cast<int>(c.pointer.size()));
      ASSERT_EQ(data_num, static_cast<int>(c.data.size()));
      EXPECT_EQ(std::vector<int>(pointer, pointer + item_num + 1), c.pointer);
      EXPECT_EQ(std::vector<int>(data, data + data_num), c.data);
      delete[] pointer;
      delete[] data;
    }
}

TEST_F(viewer_load, a_reference_outside_the_points_is_refused)
{
  // In the second row the -1 keeps the file from passing as 1-based although its largest reference
  // is 4, the number of points; the message names the reference as written. Items count from 0, so
  // the lone 7 is in item 0.
  const struct {
    const char *bytes;
    const char *message_tail;
  } cases[] = {
    { "0 1 2\n0 2 4\n", " 1 refers to point 4, outside 0 to 3.\n" },
    { "1 2 3\n2 -1 4\n", " 1 refers to point -1, outside 0 to 3.\n" },
    { "7\n", " 0 refers to point 7, outside 0 to 3.\n" },
  };
  for (const viewer_profile *viewer : { &faces_viewer, &lines_viewer })
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(viewer->name) + ": " + c.bytes);
      fixture_write(dir, std::string("p") + viewer->index_suffix, c.bytes);
      int item_num = 0, data_num = 0;
      // Null from the start, so delete[] below does nothing if the loader stops before setting
      // them.
      int *pointer = nullptr, *data = nullptr;
      std::string out = capture_fatal([&]() {
        viewer_load_index(*viewer, dir.path + "/p", 4, item_num, data_num, pointer, data);
      });
      std::string message = std::string("\n") + viewer->name + " - Fatal error!\n  "
                            + viewer->item_word + c.message_tail;
      // Compares just the end of the output, since other lines may come before the message; the
      // size check keeps the subtraction from wrapping below zero.
      ASSERT_GE(out.size(), message.size());
      EXPECT_EQ(out.substr(out.size() - message.size()), message);
      delete[] pointer;
      delete[] data;
    }
}

} // namespace
