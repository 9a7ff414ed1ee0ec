// The viewer style's picture drawn from buffer objects against the same
// scene drawn with the viewers' own calls, one vertex at a time: the same
// pixels, on each sample, at a few angles, in a context without a window;
// and so when render shares a picture out in bands of rows, leaving out
// what the faces hide, or its frames among painters.
#include "draw/scene_draw.hpp"
#include "pictures/offscreen.hpp"
#include "pictures/picture.hpp"
#include "pictures/picture_bands.hpp"
#include "pictures/scene_load.hpp"
#include "pictures/turn_frames.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int side = 400;

const GLfloat angles[][3] = { { 0, 0, 0 }, { 30, 20, 10 }, { 95, 200, 300 }, { 9.5f, 0, 7.4f } };
constexpr int angle_num = sizeof angles / sizeof angles[0];

// Draws one frame the viewers' way and reads back its pixels. A context has to be current and
// set_up_picture called before.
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

// Counts pixels, not channels: a pixel off in both red and blue adds 1. The loop goes by a's size,
// so b must be at least as large.
long differing(const rgb_image &a, const rgb_image &b)
{
  long n = 0;
  for (std::size_t p = 0; p + 2 < a.rgb.size(); p += 3)
    n += a.rgb[p] != b.rgb[p] || a.rgb[p + 1] != b.rgb[p + 1] || a.rgb[p + 2] != b.rgb[p + 2];
  return n;
}

// The parameter is a sample's name, joined to SAMPLES_DIR; each TEST_P runs once for each name
// given to INSTANTIATE_TEST_SUITE_P.
class PicturePaths : public ::testing::TestWithParam<const char *> {};

TEST_P(PicturePaths, BuffersDrawTheViewersPixels)
{
  scene_request request;
  request.input = std::string(SAMPLES_DIR) + "/" + GetParam();
  scene shown;
  std::ostringstream notes;
  ASSERT_FALSE(load_scene(request, shown, notes)) << request.input;
  // Declared before the buffers and the light and so destroyed after them, as GL objects can be
  // made and released only with a context current.
  offscreen gl;
  ASSERT_FALSE(open_offscreen(side, side, gl));
  scene_buffers buffers(shown.arrays(), parts_of(shown.how));
  shaded_light light;
  picture_look look;
  set_up_picture(shown, look, side, side);
  for (const auto &theta : angles) {
    rgb_image drawn = draw_picture(shown, buffers, light, look, camera{}, theta, side, side);
    rgb_image called = viewer_calls(shown, theta);
    EXPECT_EQ(differing(drawn, called), 0)
        << GetParam() << " at " << theta[0] << "," << theta[1] << "," << theta[2];
  }
}

// Returns a scene, so it cannot use ASSERT_FALSE, which leaves by a plain return; a failed load is
// reported and the scene comes back as load_scene left it.
scene loaded(const char *name, picture_style style)
{
  scene_request request;
  request.input = std::string(SAMPLES_DIR) + "/" + name;
  request.style = style;
  scene shown;
  std::ostringstream notes;
  EXPECT_FALSE(load_scene(request, shown, notes)) << request.input;
  return shown;
}

// The frames at the angles, drawn as render draws them.
std::vector<rgb_image> turn_of(const scene &shown, turn_painting painting)
{
  turn_request request;
  request.shown = &shown;
  request.width = side;
  request.height = side;
  request.frames = angle_num;
  request.angles = [](int k, GLfloat theta[3]) {
    for (int i = 0; i < 3; i++)
      theta[i] = angles[k][i];
  };
  std::vector<rgb_image> frames;
  // Frame k is later compared with angle k, so the frames must arrive in order. Each is copied,
  // and the empty status reports no failure to draw_turn.
  xyzio::status drawn = draw_turn(request, painting, [&frames](const rgb_image &frame) {
    frames.push_back(frame);
    return xyzio::status{};
  });
  EXPECT_FALSE(drawn) << (drawn ? drawn->explanation : "");
  return frames;
}

const turn_painting shared_out[] = { { 1, 1 }, { 1, 3 }, { 2, 4 }, { 1, 7 } };

TEST_P(PicturePaths, BandsAndPaintersDrawTheViewersPixels)
{
  scene shown = loaded(GetParam(), picture_style::viewer);
  std::vector<rgb_image> called;
  {
    // The context closes at the end of this block, before draw_turn is called; only the images
    // outlive it.
    offscreen gl;
    ASSERT_FALSE(open_offscreen(side, side, gl));
    set_up_picture(shown, picture_look{}, side, side);
    for (const auto &theta : angles)
      called.push_back(viewer_calls(shown, theta));
  }
  for (turn_painting painting : shared_out) {
    std::vector<rgb_image> frames = turn_of(shown, painting);
    ASSERT_EQ(frames.size(), called.size());
    for (int k = 0; k < angle_num; k++)
      EXPECT_EQ(differing(frames[k], called[k]), 0)
          << GetParam() << " in " << painting.bands << " bands by " << painting.painters
          << " painters at " << angles[k][0] << "," << angles[k][1] << "," << angles[k][2];
  }
}

// The reference is the same turn drawn by one painter in one band, so this shows that sharing out
// changes nothing, not that the shading itself is right.
TEST_P(PicturePaths, ShadedInBandsIsTheWholePicture)
{
  scene shown = loaded(GetParam(), picture_style::shaded);
  std::vector<rgb_image> whole = turn_of(shown, { 1, 1 });
  // The list starts with { 1, 1 } as well, so the first round checks that drawing the same turn
  // twice gives the same pixels.
  for (turn_painting painting : shared_out) {
    std::vector<rgb_image> frames = turn_of(shown, painting);
    ASSERT_EQ(frames.size(), whole.size());
    for (int k = 0; k < angle_num; k++)
      EXPECT_EQ(differing(frames[k], whole[k]), 0)
          << GetParam() << " in " << painting.bands << " bands at " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, PicturePaths, ::testing::Values("cube", "torus", "knot"));

// The bands of a picture cover its rows once, in order, a row each at
// least, wherever the points lie.
TEST(PictureBands, CoverTheRowsOnce)
{
  struct band_case {
    const char *what;
    std::vector<float> rows;
    int bands;
    int height;
  };
  std::vector<float> spread;
  // Rows 0 to 99.9 in steps of 0.1. With height 500 all the points lie in the first fifth, and
  // with height 8 more than nine in ten lie outside the picture.
  for (int k = 0; k < 1000; k++)
    spread.push_back(k * 0.1f);
  // Every ordering comparison with NaN is false, so sorting or clamping by less-than alone gives
  // it no definite place.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const band_case cases[] = {
    { "no points", {}, 4, 100 },
    { "all on one row", std::vector<float>(50, 37.5f), 5, 100 },
    { "beyond the picture", { -50.0f, 1e9f, 250.0f, nan }, 3, 20 },
    { "a band a row", spread, 8, 8 },
    { "spread over the lower rows", spread, 6, 500 },
  };
  for (const band_case &c : cases) {
    // The row the coming band must start at. Equal starts rule out gaps and overlaps, and ending
    // at the height means the last row is covered. Where 8 bands share 8 rows, each must get
    // exactly one.
    int next = 0;
    for (int b = 0; b < c.bands; b++) {
      picture_band band = band_of(b, c.bands, c.height, c.rows);
      EXPECT_EQ(band.first, next) << c.what << ", band " << b;
      EXPECT_GE(band.count, 1) << c.what << ", band " << b;
      next = band.first + band.count;
    }
    EXPECT_EQ(next, c.height) << c.what;
  }
}

} // namespace
