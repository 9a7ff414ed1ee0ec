// The large arrays of a read, each written once where it can be: on one
// thread the values are appended as they are made; arrays that several
// threads fill at once are made as zeros first, on pages put in place on
// those threads together, so that their faults do not queue on one.
#ifndef XYZIO_FORMATS_DETAIL_FRESH_ARRAYS_HPP
#define XYZIO_FORMATS_DETAIL_FRESH_ARRAYS_HPP

#include "files/huge_pages.hpp"
#include "threads/parallel_read.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace xyzio {

// n zeros, for a fill on up to threads threads: a large array's pages
// put in place on those threads at once.
template <typename T>
std::vector<T> zeros_for_threads(std::size_t n, unsigned threads)
{
  std::vector<T> values;
  values.reserve(n);
  const std::size_t bytes = n * sizeof(T);
  if (bytes >= populated_least_bytes) {
    char *start = reinterpret_cast<char *>(values.data());
    const std::size_t parts = threads > 1 ? std::min<std::size_t>(4 * threads, bytes >> 20) : 1;
    run_parts(parts, threads, [&](std::size_t part) {
      const std::size_t first = bytes * part / parts, last = bytes * (part + 1) / parts;
      populate_pages(start + first, last - first);
    });
  }
  values.resize(n);
  return values;
}

// The values make(at), make(at + 1), ... as an iterator, for an insert
// that writes each once.
template <typename T, typename Make>
struct made_values {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T *;
  using reference = T;

  const Make *make;
  std::size_t at;

  T operator*() const { return (*make)(at); }
  T operator[](difference_type d) const { return (*make)(at + static_cast<std::size_t>(d)); }
  made_values &operator++()
  {
    ++at;
    return *this;
  }
  made_values operator++(int)
  {
    made_values before = *this;
    ++at;
    return before;
  }
  made_values &operator--()
  {
    --at;
    return *this;
  }
  made_values &operator+=(difference_type d)
  {
    at += static_cast<std::size_t>(d);
    return *this;
  }
  made_values operator+(difference_type d) const
  {
    return made_values{ make, at + static_cast<std::size_t>(d) };
  }
  difference_type operator-(const made_values &o) const
  {
    return static_cast<difference_type>(at) - static_cast<difference_type>(o.at);
  }
  bool operator==(const made_values &o) const { return at == o.at; }
  bool operator!=(const made_values &o) const { return at != o.at; }
  bool operator<(const made_values &o) const { return at < o.at; }
};

// make(0), make(1), ..., make(n - 1) appended to values, each written
// once, in order, on the calling thread.
template <typename T, typename Make>
void append_made(std::vector<T> &values, std::size_t n, const Make &make)
{
  using made = made_values<T, Make>;
  values.insert(values.end(), made{ &make, 0 }, made{ &make, n });
}

} // namespace xyzio

#endif
