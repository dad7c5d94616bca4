// hexora-dat, the data file tool: packs a book's UTF-8 source into the data file that the
// program reads, unpacks a data file back to its source, checks a data file as the program
// reads it, and shows one hexagram's screen as text.
#include "booksource.h"
#include "data_finder.h"
#include "cp866.h"
#include "datafile.h"
#include "pack_target.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using data_finder::shown;  // names in messages, their control bytes escaped

const std::string usage =
    "usage: hexora-dat pack SOURCE -o FILE   pack a book's UTF-8 source into a data file\n"
    "       hexora-dat unpack FILE           write a data file's source to standard output\n"
    "       hexora-dat check FILE            report what would go wrong on the screen\n"
    "       hexora-dat show [FILE] N         hexagram N (1 to " + std::to_string(dat_hexagrams) + ") as the screen shows it;\n"
    "                                        without FILE, hexora.dat where the program finds it\n";

int usage_error(const std::string &why) {
  if (!why.empty()) fprintf(stderr, "hexora-dat: %s\n", why.c_str());
  fputs(usage.c_str(), stderr);
  return 2;
}

int failure(const std::string &why) {
  fprintf(stderr, "hexora-dat: %s\n", why.c_str());
  return 1;
}

bool read_file(const std::string &path, std::string &bytes, std::string &why) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    why = "cannot read " + shown(path) + ": " + strerror(errno);
    return false;
  }
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  bool ok = !ferror(f);
  int e = errno;
  fclose(f);
  if (!ok) why = "cannot read " + shown(path) + ": " + strerror(e);
  return ok;
}

std::string where(const std::string &file, int line, int column) {
  std::string s = shown(file) + ":" + std::to_string(line);
  if (column) s += ":" + std::to_string(column);
  return s;
}

int pack(const std::string &source, const std::string &out) {
  if (pack_target::same_file(source, out))
    return failure(shown(source) + ": the output " + shown(out) + " is the source itself; nothing written");
  std::string text, dat, why;
  if (!read_file(source, text, why)) return failure(why);
  std::vector<SourceError> errors;
  if (!pack_source(text, dat, errors)) {
    for (const SourceError &e : errors)
      fprintf(stderr, "%s: %s\n", where(source, e.line, e.column).c_str(), e.text.c_str());
    return failure(shown(source) + ": " + std::to_string(errors.size()) + (errors.size() == 1 ? " error" : " errors") +
                   ", " + shown(out) + " not written");
  }
  if (!pack_target::write(out, dat, why)) return failure(why);
  return 0;
}

// The first line where two files differ.
int first_different_line(const std::string &a, const std::string &b) {
  int line = 1;
  for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; i++) line += a[i] == '\n';
  return line;
}

int unpack(const std::string &file) {
  std::string bytes, why;
  if (!read_file(file, bytes, why)) return failure(why);
  std::vector<DatProblem> notes;
  std::string source = unpack_dat(bytes, notes);
  fwrite(source.data(), 1, source.size(), stdout);
  std::string back;
  std::vector<SourceError> errors;
  bool same = pack_source(source, back, errors) && back == bytes;
  if (notes.empty() && !same)  // a difference that the notes do not know of
    notes.push_back({first_different_line(bytes, back), 0, "pack would not give back these bytes"});
  if (notes.empty()) return 0;
  for (const DatProblem &n : notes)
    fprintf(stderr, "%s: %s\n", where(file, n.line, n.column).c_str(), n.text.c_str());
  return failure(shown(file) + ": packing this source would not give back the same file");
}

// A data file as a stream; nullptr with WHY when it cannot be opened.
std::FILE *open_stream(const std::string &path, std::string &why) {
  std::FILE *f = fopen(path.c_str(), "rb");
  if (!f) why = "cannot read " + shown(path) + ": " + strerror(errno);
  return f;
}

// The file is read as a stream, a record at a time, and each record's problems are printed as
// they are found: the memory needed does not grow with the file.
int check(const std::string &file) {
  std::string why;
  std::FILE *in = open_stream(file, why);
  if (!in) return failure(why);
  DatBytes bytes(in);
  DatChecker checker;
  size_t problems = 0;
  auto print = [&](const std::vector<DatProblem> &found) {
    for (const DatProblem &p : found) printf("%s: %s\n", where(file, p.line, p.column).c_str(), p.text.c_str());
    problems += found.size();
  };
  DatFile f = read_dat(bytes, dat_shown_bytes, [&](DatRecord &&rec) {
    print(checker.record(rec));
    return true;
  });
  int e = errno;
  fclose(in);
  if (bytes.failed()) return failure("cannot read " + shown(file) + ": " + strerror(e));
  print(checker.end(f));
  if (problems == 0)
    printf("%s: no problems: %zu records, every hexagram from 1 to %d\n", shown(file).c_str(), checker.records(),
           dat_hexagrams);
  else
    printf("%s: %zu %s\n", shown(file).c_str(), problems, problems == 1 ? "problem" : "problems");
  return problems == 0 ? 0 : 1;
}

int show(std::string file, const std::string &number) {
  char *end;
  long n = strtol(number.c_str(), &end, 10);
  if (number.empty() || *end || n < 1 || n > dat_hexagrams) return usage_error("no hexagram number: " + shown(number));
  if (file.empty()) {
    std::string here = std::filesystem::current_path().string();
    std::string installed = data_finder::installed_dir();
    file = data_finder::find("hexora.dat", installed);
    if (file.empty())
      return failure("no hexora.dat in " + data_finder::shown(here) +
                     (installed.empty() ? "" : " or " + data_finder::shown(installed)) + ", in any letter case");
  }
  std::string why;
  std::FILE *in = open_stream(file, why);
  if (!in) return failure(why);
  DatBytes bytes(in);
  DatShown s = look_up(bytes, int(n));
  int e = errno;
  fclose(in);
  if (bytes.failed()) return failure("cannot read " + shown(file) + ": " + strerror(e));
  for (const std::string &row : s.rows) printf("%s\n", cp866::to_utf8(row.substr(0, row.find('\0'))).c_str());
  return s.found ? 0 : 1;
}

// Standard output took all of it: flushed and closed without an error, or else the run fails
// with the reason. A closed pipe has ended the run by SIGPIPE before this, quietly.
int output_checked(int status) {
  bool ok = fflush(stdout) == 0 && !ferror(stdout);
  int e = errno;
  if (fclose(stdout) != 0 && ok) ok = false, e = errno;
  if (ok) return status;
  fprintf(stderr, "hexora-dat: cannot write standard output: %s\n", strerror(e));
  return 1;
}

int run(const std::vector<std::string> &a) {
  if (a.empty()) return usage_error("");
  if (a[0] == "--help" || a[0] == "-h") {
    fputs(usage.c_str(), stderr);
    return 0;
  }
  const std::string &cmd = a[0];
  if (cmd == "pack") {
    std::string source, out;
    for (size_t i = 1; i < a.size(); i++) {
      if (a[i] == "-o" && i + 1 < a.size() && out.empty())
        out = a[++i];
      else if (source.empty() && a[i] != "-o")
        source = a[i];
      else
        return usage_error("pack takes one SOURCE and -o FILE");
    }
    if (source.empty() || out.empty()) return usage_error("pack takes one SOURCE and -o FILE");
    return pack(source, out);
  }
  if (cmd == "unpack" || cmd == "check") {
    if (a.size() != 2) return usage_error(cmd + " takes one FILE");
    return cmd == "unpack" ? unpack(a[1]) : check(a[1]);
  }
  if (cmd == "show") {
    if (a.size() == 2) return show("", a[1]);
    if (a.size() == 3) return show(a[1], a[2]);
    return usage_error("show takes [FILE] N");
  }
  return usage_error("no command " + shown(cmd));
}

}  // namespace

int main(int argc, char **argv) { return output_checked(run(std::vector<std::string>(argv + 1, argv + argc))); }
