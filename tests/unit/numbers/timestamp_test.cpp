// timestamp writes one line of the local date and time.
#include "capture.hpp"
#include "numbers/timestamp.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(timestamp, writes_one_line_of_date_and_twelve_hour_time)
{
  std::string line = capture_stdout(timestamp);
  // Hours run from 01 to 12, so midnight must show as 12, and the seconds leave room for a leap
  // second's 60.
  const std::regex pattern("(0[1-9]|[12][0-9]|3[01]) "
                           "(January|February|March|April|May|June|July|August|September|"
                           "October|November|December) [0-9]{4} "
                           "(0[1-9]|1[0-2]):[0-5][0-9]:[0-6][0-9] (AM|PM)\n");
  // The whole output has to match, so a missing newline or a second line fails.
  EXPECT_TRUE(std::regex_match(line, pattern)) << line;
}

} // namespace
