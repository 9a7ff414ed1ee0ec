#include "pictures/picture_bands.hpp"

#include "pictures/hidden_items.hpp"
#include "pictures/offscreen.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <limits>

picture_band band_of(int b, int bands, int height, const std::vector<float> &rows)
{
  // How many points lie at each row, those beyond the picture at its
  // edges, and the first row of each band where its share begins.
  std::vector<std::size_t> at(static_cast<std::size_t>(height), 0);
  for (float r : rows)
    if (r == r)
      at[static_cast<std::size_t>(std::clamp(r, 0.0f, height - 1.0f))]++;
  std::size_t total = 0;
  for (std::size_t n : at)
    total += n;
  auto start = [&](int band) {
    if (band <= 0)
      return 0;
    if (band >= bands)
      return height;
    std::size_t share = total * static_cast<std::size_t>(band) / bands;
    std::size_t below = 0;
    int row = 0;
    while (row < height && below + at[static_cast<std::size_t>(row)] <= share)
      below += at[static_cast<std::size_t>(row++)];
    return std::clamp(row, band, height - (bands - band));
  };
  // Each band starts a row above the one below it at least.
  int first = 0;
  for (int k = 1; k <= b; k++)
    first = std::max(first + 1, start(k));
  int next = b + 1 >= bands ? height : std::max(first + 1, start(b + 1));
  return picture_band{ first, next - first };
}

float item_reach()
{
  GLfloat line_width = 1.0f, point_size = 1.0f;
  glGetFloatv(GL_LINE_WIDTH, &line_width);
  glGetFloatv(GL_POINT_SIZE, &point_size);
  // A smoothed line or point covers half its width and half a pixel more
  // on each side, more along a diagonal: the whole width is beyond it.
  return std::max(line_width, point_size) + 2.0f;
}

namespace {

scene_references none_of(const scene_references &all)
{
  scene_references none;
  none.parts = all.parts;
  return none;
}

} // namespace

band_painter::band_painter(const scene &shown, const scene_references &all,
                           const picture_look &look, int b, int bands, int width, int height)
    : shown_(shown), all_(all), look_(look), b_(b), bands_(bands), width_(width), height_(height),
      culled_(shown.how == drawing::faces && shown.faces.count() > 0),
      buffers_(shown.arrays(), bands == 1 && !culled_ ? all : none_of(all))
{
  set_up_picture(shown, look, width, height);
  if (bands > 1)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

namespace {

// Whether an item may draw a pixel in the rows from low to high when
// point k lies at row[k]: unless all its corners lie below the rows or
// all above them (a row that is not a number is neither).
struct near_rows {
  const float *row;
  float low, high;

  bool operator()(const std::uint32_t *corners, int n) const
  {
    bool below = true, above = true;
    for (int c = 0; c < n; c++) {
      below = below && row[corners[c]] < low;
      above = above && row[corners[c]] > high;
    }
    return !below && !above;
  }
};

} // namespace

void band_painter::bound_queue()
{
  if (culled_)
    buffers_.bound_queue(100000);
}

rgb_image band_painter::draw(const shaded_light &light, const camera &eye, const GLfloat theta[3],
                             picture_band &band)
{
  band = picture_band{ 0, height_ };
  if (bands_ == 1 && !culled_) {
    begin_frame(eye, theta);
    draw_scene(shown_, buffers_, light, look_);
  } else {
    // The model-view matrix of the frame first, to find the band and the
    // items near it; then the frame begins within it.
    look_from(eye, theta);
    find_window_points(shown_, width_, height_, at_);
    float reach = item_reach();
    if (bands_ > 1) {
      band = band_of(b_, bands_, height_, at_.y);
      glScissor(0, band.first, width_, band.count);
    }
    near_rows near{ at_.y.data(), band.first - reach, band.first + band.count + reach };
    begin_frame(eye, theta);
    if (culled_) {
      select_items(all_, part_faces, near, near_);
      buffers_.set_references(near_);
      draw_scene(shown_, buffers_, light, look_, scene_step::faces);
      faces_depth depth(width_, band.first, band.count, reach);
      auto shown = [&](const std::uint32_t *corners, int n) {
        return near(corners, n) && !hidden_item(depth, at_, corners, n);
      };
      select_items(all_, part_outlines | part_points, shown, near_);
      buffers_.set_references(near_);
      draw_scene(shown_, buffers_, light, look_, scene_step::after_faces);
    } else {
      select_items(all_, ~0u, near, near_);
      buffers_.set_references(near_);
      draw_scene(shown_, buffers_, light, look_);
    }
  }
  glFlush();
  return read_rows(width_, band.first, band.count, look_.transparent);
}
