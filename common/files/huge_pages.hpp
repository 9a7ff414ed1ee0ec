// Fresh memory for the large arrays of a read, and what was decided about
// huge pages: none are asked for.  Measured (bench/README.md, "Reading at
// the floor"): with 2 MiB pages asked for, a read's time followed the
// kernel's supply of them, five times slower when memory had just been
// freed in small pages, while with the usual pages every run took the
// same time.  So the cost that is left, a fault per 4 KiB page, is spread
// over the threads that fill an array, and no array is written twice.
#ifndef XYZIO_FILES_HUGE_PAGES_HPP
#define XYZIO_FILES_HUGE_PAGES_HPP

#include <cstddef>
#include <vector>

namespace xyzio {

// The whole pages of bytes from start on put in place now, as the
// kernel's zeros, so that a later write of them does not fault; for
// storage one thread is about to fill, its parts done on several threads
// at once.  Nothing when the system cannot (the writes fault as usual).
void populate_pages(void *start, std::size_t bytes);

// Arrays this large have their pages put in place at once: a page fault
// a page as the values are written costs more (measured: 0.34 s against
// 0.30 s for the 10M-point binary PLY on one core).
constexpr std::size_t populated_least_bytes = std::size_t{ 4 } << 20;

// Room for n values, none of them made yet: each is written once, by the
// append that makes it.
template <typename T>
std::vector<T> reserved_vector(std::size_t n)
{
  std::vector<T> values;
  values.reserve(n);
  if (n * sizeof(T) >= populated_least_bytes)
    populate_pages(values.data(), n * sizeof(T));
  return values;
}

} // namespace xyzio

#endif
