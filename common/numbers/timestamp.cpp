/*
 * Formats the current local time into a fixed buffer and prints it, or prints a fallback line when
 * the clock, conversion or formatting yields nothing.
 */
#include "numbers/timestamp.hpp"

#include <cstdio>
#include <ctime>

void timestamp()
{
  static char time_buffer[40];

  std::time_t now = std::time(nullptr);
  const std::tm *tm_ptr = now == static_cast<std::time_t>(-1) ? nullptr : std::localtime(&now);
  std::size_t len = 0;
  if (tm_ptr != nullptr)
    len = std::strftime(time_buffer, sizeof time_buffer, "%d %B %Y %I:%M:%S %p", tm_ptr);
  if (len == 0)
    std::printf("(the local time is not available)\n");
  else
    std::printf("%s\n", time_buffer);
}
