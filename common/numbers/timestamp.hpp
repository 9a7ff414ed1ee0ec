// The local date and time as one line on standard output.
#ifndef XYZIO_NUMBERS_TIMESTAMP_HPP
#define XYZIO_NUMBERS_TIMESTAMP_HPP

// Writes "DD Month YYYY HH:MM:SS AM" (12-hour clock) and a line feed.
void timestamp();

#endif
