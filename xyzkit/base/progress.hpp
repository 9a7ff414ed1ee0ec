// A progress line on standard error for work that takes a while: shown
// only when standard error is a terminal, and only once the work has run
// for half a second, so that any run over a second shows it within its
// first second, whatever phase it is in then.  Either a count ("frame 3
// of 36") or a phase of the work in words ("writing model.glb").
#ifndef XYZKIT_PROGRESS_HPP
#define XYZKIT_PROGRESS_HPP

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class progress_line {
public:
  // what: the noun counted, as in "frame 3 of 36".
  progress_line(std::string what, int total);
  progress_line(const progress_line &) = delete;
  progress_line &operator=(const progress_line &) = delete;
  // Clears the line if one was shown.
  ~progress_line();

  // done of the total are finished.
  void update(int done);
  // One more is finished.
  void step() { update(++done_); }
  // The line says text instead ("importing model.ply, 3 s"); the
  // counting constructor's noun and total go unused.
  void say(const std::string &text);
  // Takes the line away, so that other text can be written; the next
  // update or say shows it again.
  void clear();

  // How long the work runs before the line shows.
  static constexpr std::chrono::milliseconds delay{ 500 };

private:
  // Waits out the delay, then shows what the line says by then.
  void wait_to_show();
  void show(); // the mutex held

  std::string what_;
  int total_;
  bool terminal_;
  int done_ = 0;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;  // the line is being destroyed
  bool shown_ = false;   // the delay has passed: what it says shows at once
  bool visible_ = false; // it is on the terminal now
  std::string text_;     // what it says, "" once cleared
  std::chrono::steady_clock::time_point start_;
  std::thread timer_; // shows the line once the delay has passed
};

#endif
