// What the reader tests share: fixture files in a private directory,
// standard output captured at the file-descriptor level, and fatal errors
// turned into exceptions.
#ifndef TESTS_UNIT_CAPTURE_HPP
#define TESTS_UNIT_CAPTURE_HPP

#include <functional>
#include <string>
#include <vector>

// Thrown by the fatal_exit that fixture_dir installs.
struct fatal_called {
  int status;
};

// A fresh directory for one test, removed with its files afterwards.
// While it lives, fatal errors throw fatal_called instead of exiting.
struct fixture_dir {
  std::string path;
  void (*saved_exit)(int);
};

void fixture_dir_make(fixture_dir &dir);
void fixture_dir_remove(fixture_dir &dir);

// Writes bytes to DIR/name and returns the full path.
std::string fixture_write(const fixture_dir &dir, const std::string &name,
                          const std::string &bytes);

// The bytes of the file at path; empty when it cannot be read.
std::string fixture_read(const std::string &path);

// The names in folder, "." and ".." left out, in no set order.
std::vector<std::string> folder_names(const std::string &folder);

// Runs body with standard output redirected, and returns what it wrote.
std::string capture_stdout(const std::function<void()> &body);

// Runs body, which must end in a fatal error with status 1, and returns
// its standard output.  Records a test failure when body returns.
std::string capture_fatal(const std::function<void()> &body);

#endif
