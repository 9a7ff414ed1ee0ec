#include "files/huge_pages.hpp"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace xyzio {

void prefer_huge_pages(void *start, std::size_t bytes)
{
  const std::size_t big = 4 * 1024 * 1024;
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
  std::uintptr_t lo = (first + page - 1) & ~(page - 1);
  std::uintptr_t hi = (first + bytes) & ~(page - 1);
  if (bytes >= big && hi > lo)
    madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
}

} // namespace xyzio
