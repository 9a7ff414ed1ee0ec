// Fresh memory costs a page fault per page when it is first touched; for
// arrays of several MiB the system is asked for 2 MiB pages, one fault
// where 4 KiB pages take 512.  A refusal only costs speed.
#ifndef XYZIO_FILES_HUGE_PAGES_HPP
#define XYZIO_FILES_HUGE_PAGES_HPP

#include <cstddef>
#include <vector>

namespace xyzio {

// Asks for huge pages over the whole pages of bytes from start on, when
// they are 4 MiB or more.
void prefer_huge_pages(void *start, std::size_t bytes);

// n copies of value in storage asked for huge pages before it is touched.
template <typename T>
std::vector<T> huge_page_vector(std::size_t n, const T &value = T())
{
  std::vector<T> values;
  values.reserve(n);
  prefer_huge_pages(values.data(), n * sizeof(T));
  values.assign(n, value);
  return values;
}

} // namespace xyzio

#endif
