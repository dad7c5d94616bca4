// SPDX-License-Identifier: MIT
// What the terminal's answers tell, and their hand-over between threads.
#include "terminal_probe.h"

#include "cp866.h"
#include "utf8.h"

#include <algorithm>

std::chrono::milliseconds patience_for(std::chrono::milliseconds round_trip) {
  return std::clamp(4 * round_trip, patience_floor, answer_bound);
}

std::vector<char32_t> width_candidates() {
  std::vector<char32_t> chars;
  for (char32_t c : cp866::chars)
    if (c >= 0x80 && std::find(chars.begin(), chars.end(), c) == chars.end()) chars.push_back(c);
  return chars;
}

std::vector<Question> runs_of(std::vector<char32_t> chars, bool line_drawing, size_t max) {
  std::sort(chars.begin(), chars.end());
  std::vector<Question> runs;
  for (char32_t c : chars) {
    bool full = !runs.empty() && runs.back().chars.size() >= max;
    // After the sort, comparing with the last character added is enough to keep blocks apart:
    // U+2500 (block 74) and U+2580 (block 75) get separate runs even when the first has room.
    if (runs.empty() || full || (runs.back().chars.back() >> 7) != (c >> 7))
      runs.push_back({{}, line_drawing});
    runs.back().chars.push_back(c);
  }
  return runs;
}

RunWidth run_width(const Question &q, std::optional<CursorReport> report, int row) {
  if (!report || report->row != row) return RunWidth::mixed;
  int n = int(q.chars.size()), columns = report->col - 1;
  if (columns == n) return RunWidth::narrow;
  if (columns == 2 * n) return RunWidth::wide;
  return RunWidth::mixed;
}

std::string round_bytes(const std::vector<std::string> &texts, std::string_view ask,
                        const ProbeLine &line) {
  std::string out = line.home;
  for (const std::string &t : texts) (((out += t) += ask) += "\r") += line.erase;
  return out + line.end + std::string(ask_attributes);
}

size_t plain_reports(const std::vector<std::string> &texts, bool private_form) {
  size_t n = 0;
  for (const std::string &t : texts)
    n += (private_form ? 0 : 1) + (t.find(ask_private) != std::string::npos ? 1 : 0);
  return n;
}

namespace {

std::string text_of_question(const Question &q, const TerminalFacts &facts) {
  if (q.line_drawing)
    return line_drawing_bytes(facts, std::string(q.chars.begin(), q.chars.end()));
  std::string t;
  for (char32_t c : q.chars) t += utf8::encode(c);
  return t;
}

// What the questions were told, each by the report in its place from FROM on, on row ROW.
std::vector<RunWidth> widths_told(const std::vector<Question> &qs, const Round &r, size_t from,
                                  int row) {
  std::vector<RunWidth> w;
  for (size_t i = 0; i < qs.size(); i++)
    w.push_back(run_width(qs[i], from + i < r.reports.size() ? std::optional(r.reports[from + i].at)
                                                             : std::nullopt,
                          row));
  return w;
}

}  // namespace

ProbeAnswer probe_terminal(const Ask &ask, const TerminalFacts &facts, int width) {
  ProbeAnswer a;
  a.asked = true;
  size_t most = size_t(std::clamp((width - 1) / 2, 1, 16));
  std::vector<char32_t> letters;
  for (char l : line_drawing_letters())
    if (!line_drawing_bytes(facts, std::string(1, l)).empty()) letters.push_back(l);
  std::vector<Question> runs = runs_of(letters, true, most);
  std::vector<Question> font = runs_of(width_candidates(), false, most);
  bool together = facts.locale_set == LocaleSet::utf8;
  if (together) runs.insert(runs.end(), font.begin(), font.end());
  auto wide = [&](const Question &q) {
    for (char32_t c : q.chars)
      if (q.line_drawing)
        a.wide_line_drawing += char(c);
      else
        a.wide.push_back(c);
  };
  auto texts_of = [&](const std::vector<Question> &qs) {
    std::vector<std::string> texts;
    for (const Question &q : qs) texts.push_back(text_of_question(q, facts));
    return texts;
  };

  std::string test = utf8::encode(utf8_test_char);
  std::vector<std::string> texts = {test};
  for (std::string &t : texts_of(runs)) texts.push_back(t);
  texts.push_back(test + std::string(ask_private));
  Round first = ask(texts, false, first_answer_bound, patience_floor);
  if (first.reports.empty()) return a;
  a.answered = true;
  CursorReport base = first.reports[0].at;
  a.utf8 = base.col == 2;
  bool private_form = std::any_of(first.reports.begin(), first.reports.end(),
                                  [](const Report &r) { return r.private_form; });
  auto patience = patience_for(first.first_answer);
  auto ask_all = [&](const std::vector<Question> &qs) {
    return ask(texts_of(qs), private_form, patience, patience);
  };

  // Each run by its report; a mixed one asked again character by character, unless its round
  // was left incomplete: then no later round is asked, whose answers its late ones could be
  // taken for.
  std::vector<Question> singles;
  auto judge = [&](const std::vector<Question> &qs, const Round &r, size_t from) {
    std::vector<RunWidth> told = widths_told(qs, r, from, base.row);
    for (size_t i = 0; i < qs.size(); i++) {
      if (told[i] == RunWidth::wide || (told[i] == RunWidth::mixed && !r.complete))
        wide(qs[i]);
      else if (told[i] == RunWidth::mixed)
        for (char32_t c : qs[i].chars) singles.push_back({{c}, qs[i].line_drawing});
    }
  };
  if (together && !a.utf8) {
    // Not UTF-8 after all: the font's answers say nothing, and none of it is sent again.
    judge(std::vector<Question>(runs.begin(), runs.end() - ptrdiff_t(font.size())), first, 1);
    for (const Question &q : font) wide(q);
  } else {
    judge(runs, first, 1);
  }
  bool whole = first.complete;
  if (!together && a.utf8) {
    if (whole) {
      Round second = ask_all(font);
      judge(font, second, 0);
      whole = second.complete;
    } else {
      for (const Question &q : font) wide(q);
    }
  }
  if (!whole) {
    for (const Question &q : singles) wide(q);
    return a;
  }
  if (singles.empty()) return a;
  std::vector<RunWidth> alone = widths_told(singles, ask_all(singles), 0, base.row);
  for (size_t i = 0; i < singles.size(); i++)
    if (alone[i] != RunWidth::narrow) wide(singles[i]);
  return a;
}

void ReplyBox::asked(size_t plain) {
  std::lock_guard l(lock_);
  if (stopped_) return;
  owed_ = true;
  plain_ = plain;
  attributes_owed_ = 1;
  attributes_ = answered_ = false;
  row_.reset();
  reports_.clear();
  others_.clear();
  others_bytes_ = 0;
  asked_at_ = since_ = first_at_ = last_at_ = Clock::now();
  forget_at_ = Clock::time_point::max();
  given_up_ = false;
}

void ReplyBox::again(size_t plain) {
  std::lock_guard l(lock_);
  if (stopped_) return;
  owed_ = true;
  plain_ += plain;
  attributes_owed_++;
  since_ = Clock::now();
  forget_at_ = Clock::time_point::max();
  given_up_ = false;
}

bool ReplyBox::owed_now() {
  if (owed_ && Clock::now() >= forget_at_) owed_ = false;
  return owed_;
}

bool ReplyBox::offer(std::string_view k) {
  std::lock_guard l(lock_);
  if (status_owed_ && k == status_ok) {
    status_owed_ = owed_ = false;
    arrived_.notify_all();
    return true;
  }
  if (!owed_now()) return false;
  // The round is complete: what still comes answers its second asking, and is dropped.
  bool again_answered = attributes_;
  auto keep = [&] {
    if (again_answered || others_bytes_ + k.size() > kept_bytes) return;
    others_.emplace_back(k);
    others_bytes_ += k.size();
  };
  auto report = [&](CursorReport at, bool private_form) {
    if (!again_answered && reports_.size() < kept_reports) reports_.push_back({at, private_form});
  };
  if (is_device_attributes(k)) {
    if (!attributes_) others_.emplace_back(k.substr(0, kept_bytes));
    attributes_ = true;
    if (attributes_owed_ > 0) attributes_owed_--;
    owed_ = attributes_owed_ > 0;
  } else if (is_window_report(k) || is_graphics_reply(k) || is_graphics_attributes(k)) {
    keep();
    return true;
  } else if (auto r = private_cursor_report(k)) {
    report(*r, true);
  } else if (auto r = cursor_report(k);
             r && ((plain_ > 0 && (!row_ || *row_ == r->row)) || sent_by_no_key(*r))) {
    // Once a report has told the row the questions are asked on, one of a key's shape on
    // another row is that key.
    if (plain_ > 0) plain_--;
    report(*r, false);
  } else {
    // An answer cut short ends in no final byte; it is taken, never entered as a key.
    uint8_t last = uint8_t(k.back());
    return k.size() == 2 || !(last >= 0x40 && last <= 0x7E);
  }
  if (!row_ && !is_device_attributes(k)) row_ = private_cursor_report(k) ? private_cursor_report(k)->row
                                                                           : cursor_report(k)->row;
  last_at_ = Clock::now();
  if (!answered_) {
    answered_ = true;
    first_at_ = last_at_;
    round_trip_ = first_at_ - asked_at_;
  }
  arrived_.notify_all();
  return true;
}

Round ReplyBox::collect(std::chrono::milliseconds first, std::chrono::milliseconds patience,
                        Clock::time_point until) {
  std::unique_lock l(lock_);
  size_t seen = 0;
  auto deadline = std::min(since_ + first, until);
  while (!attributes_ && !stopped_) {
    auto news = [&] { return attributes_ || stopped_ || reports_.size() > seen; };
    if (!arrived_.wait_until(l, deadline, news)) break;
    if (reports_.size() > seen) {
      seen = reports_.size();
      deadline = std::min(Clock::now() + patience, until);
    }
  }
  Round r;
  r.reports.swap(reports_);
  r.others.swap(others_);
  others_bytes_ = 0;
  r.complete = attributes_;
  if (answered_)
    r.first_answer = std::chrono::duration_cast<std::chrono::milliseconds>(first_at_ - asked_at_);
  // What is still owed (a round left incomplete, or the other asking of one asked again) is
  // waited for no longer than late_bound.
  if (!r.complete || owed_) forget_at_ = Clock::now() + late_bound;
  if (!r.complete) given_up_ = !stopped_;
  return r;
}

void ReplyBox::stop() {
  std::lock_guard l(lock_);
  stopped_ = true;
  arrived_.notify_all();
}

std::string_view ReplyBox::closing() {
  std::lock_guard l(lock_);
  // A round still under way owes answers due at known times: settle waits for them themselves.
  // A round given up on without any answer: a terminal that answers at all answers later than
  // the exit waits, and its status answer would come later still.
  if (!owed_now() || !given_up_ || !round_trip_) return "";
  // A round given up on after answers came: the rest are overdue (a stalled line), and only
  // the status answer, which comes behind them, tells when they are in.
  status_owed_ = true;
  closing_at_ = Clock::now();
  return ask_status;
}

void ReplyBox::settle() {
  std::unique_lock l(lock_);
  auto pending = [&] { return status_owed_ || owed_now(); };
  if (!pending()) return;
  // A terminal given up on without an answer in first_answer_bound is not waited for again.
  if (!status_owed_ && !round_trip_ && given_up_) {
    owed_ = false;
    return;
  }
  auto start = Clock::now();
  auto most = start + first_answer_bound + settle_margin;
  if (!status_owed_) most = std::min(most, forget_at_);
  // The answers are due one round trip after their questions went out, and each that comes
  // shows the rest on their way (a slow line hands them over one by one); the status answer,
  // one round trip after it was asked. Where none has come yet, the terminal has the rest of
  // first_answer_bound, as the probe gave it.
  auto until = [&] {
    if (!round_trip_) return std::min(most, asked_at_ + first_answer_bound + settle_margin);
    auto from = status_owed_ ? closing_at_ : since_;
    return std::min(most, std::max({from + *round_trip_, last_at_, start}) + settle_margin);
  };
  // Each answer may move the end of the wait: it is told anew at every wake.
  while (pending() && Clock::now() < until()) arrived_.wait_until(l, until());
  owed_ = status_owed_ = false;
}
