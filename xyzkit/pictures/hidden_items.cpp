#include "pictures/hidden_items.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

void find_window_points(const scene &shown, int width, int height, window_points &out)
{
  GLdouble p[16], m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // p * m, the matrices stored by columns: pm[i][j] is row i, column j.
  double pm[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      pm[i][j] = 0.0;
      for (int k = 0; k < 4; k++)
        pm[i][j] += p[4 * k + i] * m[4 * j + k];
    }
  std::size_t n = shown.xyz.size() / 3;
  out.x.resize(n);
  out.y.resize(n);
  out.z.resize(n);
  const float unknown = std::numeric_limits<float>::quiet_NaN();
  const float *xyz = shown.xyz.data();
  for (std::size_t k = 0; k < n; k++) {
    const float *v = xyz + 3 * k;
    double c[4];
    for (int i = 0; i < 4; i++)
      c[i] = pm[i][0] * v[0] + pm[i][1] * v[1] + pm[i][2] * v[2] + pm[i][3];
    // Behind the eye (never in the orthographic view) the place is unknown.
    if (!(c[3] > 0.0)) {
      out.x[k] = out.y[k] = out.z[k] = unknown;
      continue;
    }
    out.x[k] = static_cast<float>((c[0] / c[3] + 1.0) * 0.5 * width);
    out.y[k] = static_cast<float>((c[1] / c[3] + 1.0) * 0.5 * height);
    out.z[k] = static_cast<float>((c[2] / c[3] + 1.0) * 0.5);
  }
}

namespace {

// Each sample the largest of those within r of it along a line of n,
// stride apart.
void widen(float *line, int n, int stride, int r, std::vector<float> &scratch)
{
  scratch.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; i++) {
    float far = line[static_cast<std::ptrdiff_t>(i) * stride];
    for (int j = std::max(0, i - r); j <= std::min(n - 1, i + r); j++)
      far = std::max(far, line[static_cast<std::ptrdiff_t>(j) * stride]);
    scratch[static_cast<std::size_t>(i)] = far;
  }
  for (int i = 0; i < n; i++)
    line[static_cast<std::ptrdiff_t>(i) * stride] = scratch[static_cast<std::size_t>(i)];
}

} // namespace

faces_depth::faces_depth(int width, int first, int count, float reach)
    : reach_(reach), margin_(static_cast<int>(std::ceil(reach)) + 1)
{
  // The rows drawn and margin_ pixels about them, where nothing is drawn:
  // an item there may still draw within reach of it.
  x0_ = -margin_;
  y0_ = first - margin_;
  width_ = width + 2 * margin_;
  count_ = count + 2 * margin_;
  far_.assign(static_cast<std::size_t>(width_) * count_, -std::numeric_limits<float>::infinity());
  std::vector<float> drawn(static_cast<std::size_t>(width) * count);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, first, width, count, GL_DEPTH_COMPONENT, GL_FLOAT, drawn.data());
  for (int y = 0; y < count; y++)
    std::copy_n(drawn.data() + static_cast<std::size_t>(y) * width, width,
                far_.data() + static_cast<std::size_t>(y + margin_) * width_ + margin_);
  std::vector<float> scratch;
  for (int y = 0; y < count_; y++)
    widen(far_.data() + static_cast<std::size_t>(y) * width_, width_, 1, margin_, scratch);
  for (int x = 0; x < width_; x++)
    widen(far_.data() + x, count_, width_, margin_, scratch);
}

float faces_depth::farthest(int x0, int x1, int y0, int y1) const
{
  x0 = std::max(x0 - x0_, 0);
  x1 = std::min(x1 - x0_, width_ - 1);
  y0 = std::max(y0 - y0_, 0);
  y1 = std::min(y1 - y0_, count_ - 1);
  float far = -std::numeric_limits<float>::infinity();
  for (int y = y0; y <= y1; y++) {
    const float *row = far_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = x0; x <= x1; x++)
      far = std::max(far, row[x]);
  }
  return far;
}

namespace {

using reference = std::uint32_t;

// The depth buffer rounds to 24 bits, and the renderer's depths differ
// from these in the last bits of a float: an item counts as hidden only
// this far behind the faces.
constexpr float depth_margin = 1e-5f;

// An item over more pixels than this across is kept without a look.
constexpr int widest_look = 16;

struct item_box {
  int x0, x1, y0, y1;
  float nearest; // the least depth a fragment of the item may have
};

bool hidden(const faces_depth &depth, const item_box &box)
{
  if (box.x1 - box.x0 > widest_look || box.y1 - box.y0 > widest_look)
    return false;
  return depth.farthest(box.x0, box.x1, box.y0, box.y1) < box.nearest - depth_margin;
}

bool hidden_segment(const faces_depth &depth, const window_points &at, reference a, reference b)
{
  float xa = at.x[a], ya = at.y[a], za = at.z[a];
  float xb = at.x[b], yb = at.y[b], zb = at.z[b];
  if (!std::isfinite(xa + ya + za + xb + yb + zb))
    return false;
  // A smoothed line reaches beyond its ends: its depth, taken on along
  // the line that far, is bounded by the slope of the depth.
  float length = std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya));
  float nearest = std::min(za, zb) - std::fabs(zb - za) * depth.reach() / std::max(length, 1e-6f);
  item_box box{ static_cast<int>(std::floor(std::min(xa, xb))),
                static_cast<int>(std::floor(std::max(xa, xb))),
                static_cast<int>(std::floor(std::min(ya, yb))),
                static_cast<int>(std::floor(std::max(ya, yb))), nearest };
  return hidden(depth, box);
}

bool hidden_point(const faces_depth &depth, const window_points &at, reference a)
{
  float x = at.x[a], y = at.y[a], z = at.z[a];
  if (!std::isfinite(x + y + z))
    return false;
  int px = static_cast<int>(std::floor(x));
  int py = static_cast<int>(std::floor(y));
  return hidden(depth, item_box{ px, px, py, py, z });
}

} // namespace

bool hidden_item(const faces_depth &depth, const window_points &at, const std::uint32_t *corners,
                 int n)
{
  if (n == 2)
    return hidden_segment(depth, at, corners[0], corners[1]);
  return n == 1 && hidden_point(depth, at, corners[0]);
}
