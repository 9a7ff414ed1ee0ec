/*
 * Makes a temporary folder and, on destruction, unlinks its entries and removes it; an empty path_
 * means none was made, and cleanup is then skipped.
 */
#include "convert/private_folder.hpp"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace xyzkit {

private_folder::~private_folder()
{
  if (path_.empty())
    return;
  for (const std::string &name : files())
    unlink((path_ + "/" + name).c_str());
  rmdir(path_.c_str());
  // Released last, so the folder stays registered until its removal has been tried.
  registration_.release();
}

bool private_folder::make(const std::string &parent, const std::string &name)
{
  std::string path;
  if (!xyzio::create_temp_folder(parent, name, path, registration_))
    return false;
  path_ = path;
  return true;
}

std::vector<std::string> private_folder::files() const
{
  std::vector<std::string> names;
  if (DIR *dir = opendir(path_.c_str())) {
    while (dirent *entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

std::string private_folder::without_path(std::string text) const
{
  // Without this, the text sought would be a lone "/" and every slash would go.
  if (path_.empty())
    return text;
  const std::string hidden = path_ + "/";
  for (std::size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at))
    text.erase(at, hidden.size());
  return text;
}

const char *temporary_parent()
{
  const char *folder = std::getenv("TMPDIR");
  // A TMPDIR set to the empty string counts as unset.
  return folder && *folder ? folder : "/tmp";
}

} // namespace xyzkit
