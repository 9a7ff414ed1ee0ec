// Large texts of one record to a line, made by the reader tests so that a
// reader cuts them into many parts: the line of every record is known, as
// is the point or face each record holds.
#ifndef TESTS_UNIT_BIG_TEXT_HPP
#define TESTS_UNIT_BIG_TEXT_HPP

#include <string>
#include <vector>

// Point i, exactly representable: "i.25 -i.5 0.125".
inline std::string big_point(long i)
{
  return std::to_string(i) + ".25 -" + std::to_string(i) + ".5 0.125";
}

// Triangle j of a mesh of n points.
inline std::vector<int> big_triangle(long j, long n)
{
  return { static_cast<int>(j % n), static_cast<int>((j + 1) % n), static_cast<int>((j + 2) % n) };
}

struct big_text {
  std::string text;
  std::vector<long> line_of; // of each record
  long end_line = 0;         // just past the last line
};

// The header lines, then the records; before every record whose number is
// a multiple of filler_every (when not 0), filler lines (no records).
inline big_text make_big_text(const std::vector<std::string> &header,
                              const std::vector<std::string> &records, long filler_every = 0,
                              const std::string &filler = "")
{
  big_text b;
  long line = 1;
  for (const std::string &h : header) {
    b.text += h + "\n";
    line++;
  }
  long filler_lines = 0;
  for (char c : filler)
    filler_lines += c == '\n';
  for (std::size_t r = 0; r < records.size(); r++) {
    if (filler_every > 0 && r % static_cast<std::size_t>(filler_every) == 0) {
      b.text += filler;
      line += filler_lines;
    }
    b.line_of.push_back(line++);
    b.text += records[r] + "\n";
  }
  b.end_line = line;
  return b;
}

#endif
