// The viewer style's picture drawn from buffer objects against the same
// scene drawn with the viewers' own calls, one vertex at a time: the same
// pixels, on each sample, at a few angles, in a context without a window.
#include "offscreen.hpp"
#include "picture.hpp"
#include "scene_draw.hpp"
#include "scene_load.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int side = 400;

rgb_image viewer_calls(const scene &shown, const GLfloat theta[3])
{
  std::vector<double> xyz(shown.xyz.begin(), shown.xyz.end());
  const xyzio::index_list &items = shown.how == drawing::faces ? shown.faces : shown.lines;
  viewer_frame_begin(theta);
  if (shown.how == drawing::faces)
    viewer_draw_faces_scene(xyz.data(), 3, shown.point_num(), items.count(), items.pointer.data(),
                            items.data.data());
  else
    viewer_draw_lines_scene(xyz.data(), 3, shown.point_num(), items.count(), items.pointer.data(),
                            items.data.data());
  glFlush();
  return read_picture(side, side);
}

long differing(const rgb_image &a, const rgb_image &b)
{
  long n = 0;
  for (std::size_t p = 0; p + 2 < a.rgb.size(); p += 3)
    n += a.rgb[p] != b.rgb[p] || a.rgb[p + 1] != b.rgb[p + 1] || a.rgb[p + 2] != b.rgb[p + 2];
  return n;
}

class PicturePaths : public ::testing::TestWithParam<const char *> {};

TEST_P(PicturePaths, BuffersDrawTheViewersPixels)
{
  scene_request request;
  request.input = std::string(SAMPLES_DIR) + "/" + GetParam();
  scene shown;
  std::ostringstream notes;
  ASSERT_FALSE(load_scene(request, shown, notes)) << request.input;
  offscreen gl;
  ASSERT_FALSE(open_offscreen(side, side, gl));
  scene_buffers buffers(shown.arrays(), parts_of(shown.how));
  shaded_light light;
  picture_look look;
  set_up_picture(shown, look, side, side);
  const GLfloat angles[][3] = { { 0, 0, 0 }, { 30, 20, 10 }, { 95, 200, 300 }, { 9.5f, 0, 7.4f } };
  for (const auto &theta : angles) {
    rgb_image drawn = draw_picture(shown, buffers, light, look, camera{}, theta, side, side);
    rgb_image called = viewer_calls(shown, theta);
    EXPECT_EQ(differing(drawn, called), 0)
        << GetParam() << " at " << theta[0] << "," << theta[1] << "," << theta[2];
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, PicturePaths, ::testing::Values("cube", "torus", "knot"));

} // namespace
