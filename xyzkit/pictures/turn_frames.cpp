#include "pictures/turn_frames.hpp"

#include "pictures/offscreen.hpp"
#include "pictures/picture_bands.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <EGL/egl.h>

namespace {

// The frames on their way: at most window of them drawn and not yet
// taken, so that a long turn of large frames is never held whole.
class frame_queue {
public:
  frame_queue(int frames, int window, int bands)
      : slots_(static_cast<std::size_t>(window)), frames_(frames), bands_(bands)
  {
  }

  // Waits until frame k may be drawn; false once the turn has ended.
  bool wait_turn(int k)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || k < taken_ + window(); });
    return !stopped_;
  }

  // Band's rows of frame k, of height rows in all; the frame is whole
  // once every band is in.
  void put(int k, const picture_band &band, int height, const rgb_image &rows)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot &s = slots_[static_cast<std::size_t>(k) % slots_.size()];
    if (s.bands == 0) {
      s.frame.width = rows.width;
      s.frame.height = height;
      s.frame.channels = rows.channels;
      s.frame.rgb.resize(rows.rgb.size() / rows.height * height);
    }
    std::size_t row = rows.rgb.size() / rows.height;
    std::size_t top = static_cast<std::size_t>(height - band.first - band.count);
    std::copy(rows.rgb.begin(), rows.rgb.end(), s.frame.rgb.begin() + row * top);
    if (++s.bands == bands_)
      changed_.notify_all();
  }

  // The next frame in order, or nothing once the turn has ended.
  std::optional<rgb_image> take()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    slot &s = slots_[static_cast<std::size_t>(taken_) % slots_.size()];
    changed_.wait(lock, [&] { return stopped_ || s.bands == bands_; });
    if (stopped_)
      return std::nullopt;
    std::optional<rgb_image> frame = std::move(s.frame);
    s = slot{};
    taken_++;
    changed_.notify_all();
    return frame;
  }

  // Ends the turn for everyone, keeping the first failure.
  void stop(xyzio::status failed)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed && !failed_)
      failed_ = std::move(failed);
    stopped_ = true;
    changed_.notify_all();
  }

  xyzio::status failed()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

  int frames() const { return frames_; }

private:
  int window() const { return static_cast<int>(slots_.size()); }

  struct slot {
    rgb_image frame;
    int bands = 0; // in so far
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<slot> slots_;
  int frames_;
  int bands_;
  int taken_ = 0;
  bool stopped_ = false;
  xyzio::status failed_;
};

// Painter `first` of `step` draws frames first, first + step, ..., each
// in band b of bands.
struct painter_place {
  int first = 0;
  int step = 1;
  int band = 0;
  int bands = 1;
};

void paint_frames(const turn_request &request, const scene_references &all,
                  const offscreen &display, painter_place place, frame_queue &queue)
{
  {
    offscreen gl;
    if (xyzio::status failed =
            open_offscreen_beside(display, request.width, request.height, gl, request.samples)) {
      queue.stop(failed);
      return;
    }
    const scene &shown = *request.shown;
    shaded_light light;
    if (shown.how == drawing::shaded && !light.ready()) {
      queue.stop(xyzkit::refusal(std::string("cannot light the faces: ") + light.log().data()));
      return;
    }
    band_painter painter(shown, all, request.look, place.band, place.bands, request.width,
                         request.height);
    if (queue.frames() == 1)
      painter.bound_queue();
    for (int k = place.first; k < queue.frames() && queue.wait_turn(k); k += place.step) {
      GLfloat theta[3];
      request.angles(k, theta);
      camera eye = request.eye;
      eye.azimuth += request.azimuth_step * k;
      picture_band band;
      rgb_image rows = painter.draw(light, eye, theta, band);
      queue.put(k, band, request.height, rows);
    }
  }
  release_egl_thread();
}

// A painter's thread: what its drawing throws (bad_alloc) ends the turn
// as a failure, told on the thread that takes the frames.
void paint(const turn_request &request, const scene_references &all, const offscreen &display,
           painter_place place, frame_queue &queue)
{
  try {
    paint_frames(request, all, display, place, queue);
  } catch (const std::bad_alloc &) {
    queue.stop(xyzkit::refusal("cannot render: out of memory while drawing the picture"));
  } catch (const std::system_error &e) {
    queue.stop(xyzkit::refusal("cannot render: cannot start a thread while drawing the picture: "
                               + e.code().message()));
  }
}

} // namespace

turn_painting painting_for(int frames, const scene &shown, int height)
{
  // What a context holds, as measured with Mesa's software renderer: some
  // 24 bytes a reference it draws at most (the outlines' wide lines cost
  // as much again as the faces), and some 200 MiB of its own once it draws
  // that many; no more than about 2 GiB between them.
  double corners = static_cast<double>(shown.faces.data.size());
  double references = corners * (shown.how == drawing::faces ? 3.0 : 1.0)
                      + 2.0 * static_cast<double>(shown.lines.data.size()) + shown.point_num();
  double budget = 2.0 * 1024 * 1024 * 1024;
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  int contexts = std::clamp(processors / 2, 1, 4);
  // Bands pay for the faces viewer's smoothed outlines and points, which
  // Mesa draws on one thread a context; the other drawings are quick.
  bool banded = shown.how == drawing::faces && shown.faces.count() > 0;
  int most_bands = banded ? std::max(1, height / 8) : 1;
  turn_painting painting;
  if (frames > 1) {
    // Whole frames side by side, each painter keeping every item; the
    // contexts that the copies leave room for draw the frames in bands.
    double room = budget / std::max(1.0, 24.0 * references);
    painting.painters = std::clamp(std::min({ contexts, frames, static_cast<int>(room) }), 1, 4);
    painting.bands = std::clamp(contexts / painting.painters, 1, most_bands);
    return painting;
  }
  // One frame in bands, each context holding about its share of items.
  int bands = contexts;
  while (bands > 1 && bands * (200.0 * 1024 * 1024 + 24.0 * references / bands) > budget)
    bands--;
  painting.bands = std::clamp(bands, 1, most_bands);
  return painting;
}

xyzio::status draw_turn(const turn_request &request, turn_painting painting,
                        const std::function<xyzio::status(const rgb_image &frame)> &take)
{
  offscreen display;
  if (xyzio::status failed = open_offscreen(request.width, request.height, display))
    return failed;
  turn_request drawn = request;
  if (request.samples_most)
    drawn.samples = std::min(request.samples, most_samples());
  const scene &shown = *request.shown;
  scene_references all = make_references(shown.arrays(), parts_of(shown.how));
  frame_queue queue(request.frames, 2 * painting.painters, painting.bands);
  // Every painter has its frames and band: without one, the turn is
  // refused, the painters that started stopped.
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<std::size_t>(painting.painters * painting.bands));
    for (int p = 0; p < painting.painters; p++)
      for (int b = 0; b < painting.bands; b++)
        threads.emplace_back(paint, std::cref(drawn), std::cref(all), std::cref(display),
                             painter_place{ p, painting.painters, b, painting.bands },
                             std::ref(queue));
  } catch (const std::system_error &e) {
    queue.stop(
        xyzkit::refusal("cannot render: cannot start a thread to draw on: " + e.code().message()));
  } catch (const std::bad_alloc &) {
    queue.stop(
        xyzkit::refusal("cannot render: out of memory while starting the threads that draw"));
  }
  for (int k = 0; k < request.frames; k++) {
    std::optional<rgb_image> frame = queue.take();
    if (!frame)
      break;
    if (xyzio::status failed = take(*frame)) {
      queue.stop(failed);
      break;
    }
  }
  queue.stop(std::nullopt);
  for (std::thread &t : threads)
    t.join();
  return queue.failed();
}
