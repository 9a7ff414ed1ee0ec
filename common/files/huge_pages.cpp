/*
 * Asks the kernel to back the whole pages inside a range; a refusal goes unnoticed.
 */
#include "files/huge_pages.hpp"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace xyzio {

void populate_pages(void *start, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start);
  // With 4096-byte pages, 10000 bytes from 5000 give 8192 to 12288: one page.
  const std::uintptr_t lo = (first + page - 1) & ~(page - 1);
  const std::uintptr_t hi = (first + bytes) & ~(page - 1);
  if (hi > lo)
    madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

} // namespace xyzio
