// A progress line on standard error for work that takes a while: shown
// only when standard error is a terminal, and only once the work has run
// for about a second.  Either a count ("frame 3 of 36") or a phase of
// the work in words.
#ifndef XYZKIT_PROGRESS_HPP
#define XYZKIT_PROGRESS_HPP

#include <chrono>
#include <string>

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

private:
  std::string what_;
  int total_;
  bool terminal_;
  int done_ = 0;
  bool shown_ = false;   // the second has passed and the line has been shown
  bool visible_ = false; // it is on the terminal now
  std::chrono::steady_clock::time_point start_;
};

#endif
