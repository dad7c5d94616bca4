// What the terminal's answers tell, and their hand-over between threads.
#include "terminal_probe.h"

#include "cp866.h"

#include <algorithm>

std::vector<char32_t> width_candidates() {
  std::vector<char32_t> chars;
  for (char32_t c : cp866::chars)
    if (c >= 0x80 && std::find(chars.begin(), chars.end(), c) == chars.end()) chars.push_back(c);
  return chars;
}

std::string questions(const std::vector<std::string> &texts, const std::string &home,
                      const std::string &ask) {
  std::string out;
  for (const std::string &t : texts) out += home + t + ask;
  return out;
}

ProbeAnswer read_answers(const std::vector<CursorReport> &utf8_reports,
                         const std::vector<char32_t> &candidates, const std::string &letters,
                         const std::vector<CursorReport> &width_reports) {
  ProbeAnswer a;
  if (utf8_reports.empty()) return a;
  a.answered = true;
  a.utf8 = utf8_reports[0] == CursorReport{1, 2};
  size_t next = 0;
  auto narrow = [&] {
    size_t i = next++;
    return i < width_reports.size() && width_reports[i] == CursorReport{1, 2};
  };
  if (a.utf8)
    for (char32_t c : candidates)
      if (!narrow()) a.wide.push_back(c);
  for (char l : letters)
    if (!narrow()) a.wide_line_drawing += l;
  return a;
}

void ReplyBox::expect(int count) {
  std::lock_guard l(lock_);
  awaited_ += count;
}

bool ReplyBox::offer(std::string_view reply) {
  auto report = cursor_report(reply);
  std::lock_guard l(lock_);
  if (!report || awaited_ == 0) return false;
  awaited_--;
  reports_.push_back(*report);
  arrived_.notify_all();
  return true;
}

std::vector<CursorReport> ReplyBox::collect(std::chrono::milliseconds patience) {
  std::unique_lock l(lock_);
  size_t seen = reports_.size();
  while (awaited_ > 0) {
    if (!arrived_.wait_for(l, patience, [&] { return reports_.size() > seen; })) break;
    seen = reports_.size();
  }
  awaited_ = 0;
  std::vector<CursorReport> got;
  got.swap(reports_);
  return got;
}
