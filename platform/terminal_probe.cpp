// The terminal's answers: their grammar, what they tell, and their hand-over between threads.
#include "terminal_probe.h"

#include "FONT.h"

#include <algorithm>

namespace {

// The parameters of a CSI sequence ESC [ ... FINAL: what stands between, or nothing when
// S is no such sequence.
std::optional<std::string_view> csi_parameters(std::string_view s, char final) {
  if (s.size() < 3 || s[0] != '\x1B' || s[1] != '[' || s.back() != final) return std::nullopt;
  return s.substr(2, s.size() - 3);
}

bool all_digits_and(std::string_view s, std::string_view others) {
  for (char c : s)
    if (!(c >= '0' && c <= '9') && others.find(c) == std::string_view::npos) return false;
  return true;
}

std::optional<int> number(std::string_view s) {
  if (s.empty() || s.size() > 5 || !all_digits_and(s, "")) return std::nullopt;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::optional<CursorReport> cursor_report(std::string_view reply) {
  auto p = csi_parameters(reply, 'R');
  if (!p) return std::nullopt;
  size_t semi = p->find(';');
  if (semi == std::string_view::npos) return std::nullopt;
  auto row = number(p->substr(0, semi)), col = number(p->substr(semi + 1));
  if (!row || !col) return std::nullopt;
  return CursorReport{*row, *col};
}

bool is_terminal_reply(std::string_view keystroke) {
  if (cursor_report(keystroke)) return true;
  if (auto p = csi_parameters(keystroke, 'c'))
    return !p->empty() && std::string_view("?>=").find((*p)[0]) != std::string_view::npos &&
           all_digits_and(p->substr(1), ";");
  if (auto p = csi_parameters(keystroke, 'n')) return !p->empty() && all_digits_and(*p, "");
  return false;
}

std::vector<char32_t> width_candidates() {
  std::vector<char32_t> chars;
  for (char32_t c : FONT_CHARS)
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
                         const std::vector<char32_t> &candidates,
                         const std::vector<CursorReport> &width_reports) {
  ProbeAnswer a;
  if (utf8_reports.empty()) return a;
  a.answered = true;
  a.utf8 = utf8_reports[0] == CursorReport{1, 2};
  if (!a.utf8) return a;
  for (size_t i = 0; i < candidates.size(); i++)
    if (i >= width_reports.size() || !(width_reports[i] == CursorReport{1, 2}))
      a.wide.push_back(candidates[i]);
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
