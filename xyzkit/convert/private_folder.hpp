// A folder of our own, made with a name no one else can take, and removed
// with whatever is left in it when the owner goes, or on a signal
// (temp_cleanup.hpp).
#ifndef XYZKIT_PRIVATE_FOLDER_HPP
#define XYZKIT_PRIVATE_FOLDER_HPP

#include "files/temp_cleanup.hpp"

#include <string>
#include <vector>

namespace xyzkit {

class private_folder {
public:
  private_folder() = default;
  private_folder(const private_folder &) = delete;
  private_folder &operator=(const private_folder &) = delete;
  ~private_folder();

  // Makes PARENT/NAME.XXXXXX; false (errno set) when it cannot.
  bool make(const std::string &parent, const std::string &name);

  const std::string &path() const { return path_; }

  // TEXT with the folder's path and its slash taken out wherever it is,
  // so that a message names the files in it by their names alone.
  std::string without_path(std::string text) const;

  // The names of the files in it.
  std::vector<std::string> files() const;

private:
  std::string path_;
  xyzio::temp_registration registration_;
};

// Where private folders are made: TMPDIR, else /tmp.
const char *temporary_parent();

} // namespace xyzkit

#endif
