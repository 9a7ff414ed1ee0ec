#include "turn_frames.hpp"

#include "offscreen.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <EGL/egl.h>

namespace {

// The frames on their way: at most window of them drawn and not yet
// taken, so that a long turn of large frames is never held whole.
class frame_queue {
public:
  frame_queue(int frames, int window) : slots_(static_cast<std::size_t>(window)), frames_(frames) {}

  // Waits until frame k may be drawn; false once the turn has ended.
  bool wait_turn(int k)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || k < taken_ + window(); });
    return !stopped_;
  }

  void put(int k, rgb_image frame)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[static_cast<std::size_t>(k) % slots_.size()] = std::move(frame);
    changed_.notify_all();
  }

  // The next frame in order, or nothing once the turn has ended.
  std::optional<rgb_image> take()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<rgb_image> &slot = slots_[static_cast<std::size_t>(taken_) % slots_.size()];
    changed_.wait(lock, [&] { return stopped_ || slot.has_value(); });
    if (stopped_)
      return std::nullopt;
    std::optional<rgb_image> frame = std::move(slot);
    slot.reset();
    taken_++;
    changed_.notify_all();
    return frame;
  }

  // Ends the turn for everyone, keeping the first failure.
  void stop(outcome failed)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed && !failed_)
      failed_ = std::move(failed);
    stopped_ = true;
    changed_.notify_all();
  }

  outcome failed()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }

  int frames() const { return frames_; }

private:
  int window() const { return static_cast<int>(slots_.size()); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<rgb_image>> slots_;
  int frames_;
  int taken_ = 0;
  bool stopped_ = false;
  outcome failed_;
};

// Painter `first` of `step` draws frames first, first + step, ...
void paint(const turn_request &request, const offscreen &display, int first, int step,
           frame_queue &queue)
{
  {
    offscreen gl;
    if (outcome failed = open_offscreen_beside(display, request.width, request.height, gl)) {
      queue.stop(failed);
      return;
    }
    const scene &shown = *request.shown;
    scene_buffers buffers(shown.arrays(), parts_of(shown.how));
    shaded_light light;
    if (shown.how == drawing::shaded && !light.ready()) {
      queue.stop(failure{ std::string("cannot light the faces: ") + light.log().data() });
      return;
    }
    set_up_picture(shown, request.look, request.width, request.height);
    for (int k = first; k < queue.frames() && queue.wait_turn(k); k += step) {
      GLfloat theta[3];
      request.angles(k, theta);
      queue.put(k, draw_picture(shown, buffers, light, request.look, request.eye, theta,
                                request.width, request.height));
    }
  }
  eglReleaseThread();
}

} // namespace

int painters_for(int frames, const scene &shown)
{
  // What a painter's context holds, as measured with Mesa's software
  // renderer: some 24 bytes a reference it draws (the outlines' wide lines
  // cost as much again as the faces).
  double corners = static_cast<double>(shown.faces.data.size());
  double references = corners * (shown.how == drawing::faces ? 3.0 : 1.0)
                      + 2.0 * static_cast<double>(shown.lines.data.size()) + shown.point_num();
  double room = 2.0 * 1024 * 1024 * 1024 / std::max(1.0, 24.0 * references);
  int processors = static_cast<int>(std::thread::hardware_concurrency());
  int wanted = std::min({ processors / 2, frames, 4 });
  return std::clamp(std::min(wanted, static_cast<int>(room)), 1, 4);
}

outcome draw_turn(const turn_request &request, int painters,
                  const std::function<outcome(const rgb_image &frame)> &take)
{
  offscreen display;
  if (outcome failed = open_offscreen(request.width, request.height, display))
    return failed;
  frame_queue queue(request.frames, 2 * painters);
  std::vector<std::thread> threads;
  for (int p = 0; p < painters; p++)
    threads.emplace_back(paint, std::cref(request), std::cref(display), p, painters,
                         std::ref(queue));
  for (int k = 0; k < request.frames; k++) {
    std::optional<rgb_image> frame = queue.take();
    if (!frame)
      break;
    if (outcome failed = take(*frame)) {
      queue.stop(failed);
      break;
    }
  }
  queue.stop(std::nullopt);
  for (std::thread &t : threads)
    t.join();
  return queue.failed();
}
