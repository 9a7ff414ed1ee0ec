// A progress line on standard error for work that takes a while: shown
// only when standard error is a terminal, and only once the work has run
// for about a second.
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

private:
  std::string what_;
  int total_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

#endif
