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

bool draws_whole(const scene &shown, int bands)
{
  return bands == 1 && !(shown.how == drawing::faces && shown.faces.count() > 0);
}

void make_shared_buffers(const scene &shown, const scene_references &all, int bands,
                         std::optional<scene_buffers> &out)
{
  if (draws_whole(shown, bands))
    out.emplace(shown.arrays(), all);
  else
    out.emplace(shown.arrays(), none_of(all));
}

band_painter::band_painter(const scene &shown, const scene_references &all,
                           const scene_buffers *whole, const picture_look &look, int b, int bands,
                           int width, int height, still_points *still)
    : shown_(shown), all_(all), look_(look), b_(b), bands_(bands), width_(width), height_(height),
      culled_(shown.how == drawing::faces && shown.faces.count() > 0), buffers_(whole),
      still_(still)
{
  if (whole == nullptr)
    buffers_ = &own_.emplace(shown.arrays(), none_of(all));
  else if (!draws_whole(shown, bands))
    buffers_ = &own_.emplace(*whole, none_of(all));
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
    own_->bound_queue(100000);
}

const window_points &band_painter::points_in_picture()
{
  if (still_ == nullptr) {
    find_window_points(shown_, width_, height_, at_);
    return at_;
  }
  std::lock_guard<std::mutex> lock(still_->mutex);
  if (!still_->found) {
    find_window_points(shown_, width_, height_, still_->at);
    still_->found = true;
  }
  return still_->at;
}

// A still's band picks about its share of the parts' items (the bands
// hold as many points each), which is kept for them at once rather than
// grown to twice that by doubling.
void band_painter::reserve_share(unsigned parts)
{
  if (still_ == nullptr)
    return;
  std::size_t items = 0;
  for (unsigned part = part_faces; part <= part_loose_points; part <<= 1)
    if (const scene_references::range *r = all_.find(part & parts))
      items += r->count;
  near_.all.reserve(items / bands_ + items / 8);
}

// The renderer keeps its own copy of the items: a still's is dropped.
void band_painter::set_near(const scene_references &near)
{
  own_->set_references(near);
  if (still_ != nullptr)
    near_ = scene_references{};
}

rgb_image band_painter::draw(const shaded_light &light, const camera &eye, const GLfloat theta[3],
                             picture_band &band)
{
  band = picture_band{ 0, height_ };
  if (!own_) {
    begin_frame(eye, theta);
    draw_scene(shown_, *buffers_, light, look_);
  } else {
    // The model-view matrix of the frame first, to find the band and the
    // items near it; then the frame begins within it.
    look_from(eye, theta);
    const window_points &at = points_in_picture();
    float reach = item_reach();
    if (bands_ > 1) {
      band = band_of(b_, bands_, height_, at.y);
      glScissor(0, band.first, width_, band.count);
    }
    near_rows near{ at.y.data(), band.first - reach, band.first + band.count + reach };
    begin_frame(eye, theta);
    if (culled_) {
      reserve_share(part_faces);
      select_items(all_, part_faces, near, near_);
      set_near(near_);
      draw_scene(shown_, *buffers_, light, look_, scene_step::faces);
      faces_depth depth(width_, band.first, band.count, reach);
      auto shown = [&](const std::uint32_t *corners, int n) {
        return near(corners, n) && !hidden_item(depth, at, corners, n);
      };
      reserve_share(part_outlines | part_points);
      select_items(all_, part_outlines | part_points, shown, near_);
      set_near(near_);
      draw_scene(shown_, *buffers_, light, look_, scene_step::after_faces);
    } else {
      select_items(all_, ~0u, near, near_);
      set_near(near_);
      draw_scene(shown_, *buffers_, light, look_);
    }
  }
  glFlush();
  return read_rows(width_, band.first, band.count, look_.transparent);
}
