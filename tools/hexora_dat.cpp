// hexora-dat, the data file tool: packs a book's UTF-8 source into the data file that the
// program reads, unpacks a data file back to its source, checks a data file as the program
// reads it, and shows one hexagram's screen as text.
#include "booksource.h"
#include "data_finder.h"
#include "cp866.h"
#include "datafile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string USAGE =
    "usage: hexora-dat pack SOURCE -o FILE   pack a book's UTF-8 source into a data file\n"
    "       hexora-dat unpack FILE           write a data file's source to standard output\n"
    "       hexora-dat check FILE            report what would go wrong on the screen\n"
    "       hexora-dat show [FILE] N         hexagram N (1 to " + std::to_string(DAT_HEXAGRAMS) + ") as the screen shows it;\n"
    "                                        without FILE, hexora.dat where the program finds it\n";

int USAGE_ERROR(const std::string &WHY) {
  if (!WHY.empty()) fprintf(stderr, "hexora-dat: %s\n", WHY.c_str());
  fputs(USAGE.c_str(), stderr);
  return 2;
}

int FAILURE(const std::string &WHY) {
  fprintf(stderr, "hexora-dat: %s\n", WHY.c_str());
  return 1;
}

bool READ_FILE(const std::string &PATH, std::string &BYTES, std::string &WHY) {
  FILE *F = fopen(PATH.c_str(), "rb");
  if (!F) {
    WHY = "cannot read " + PATH + ": " + strerror(errno);
    return false;
  }
  char BUF[65536];
  for (size_t N; (N = fread(BUF, 1, sizeof BUF, F)) > 0;) BYTES.append(BUF, N);
  bool OK = !ferror(F);
  int E = errno;
  fclose(F);
  if (!OK) WHY = "cannot read " + PATH + ": " + strerror(E);
  return OK;
}

// Writes BYTES to PATH through a temporary file in the same directory, so that PATH is either
// left as it was or replaced whole.
bool WRITE_FILE(const std::string &PATH, const std::string &BYTES, std::string &WHY) {
  std::filesystem::path P(PATH);
  std::filesystem::path DIR = P.parent_path().empty() ? "." : P.parent_path();
  std::string TEMP = (DIR / ("." + P.filename().string() + ".XXXXXX")).string();
  int FD = mkstemp(TEMP.data());
  if (FD < 0) {
    WHY = "cannot write in " + DIR.string() + ": " + strerror(errno);
    return false;
  }
  mode_t MASK = umask(0);
  umask(MASK);
  bool OK = fchmod(FD, 0666 & ~MASK) == 0;
  for (size_t AT = 0; OK && AT < BYTES.size();) {
    ssize_t N = write(FD, BYTES.data() + AT, BYTES.size() - AT);
    if (N < 0 && errno == EINTR) continue;
    OK = N > 0;
    AT += OK ? size_t(N) : 0;
  }
  int E = errno;
  if (close(FD) != 0 && OK) OK = false, E = errno;
  if (OK && rename(TEMP.c_str(), PATH.c_str()) != 0) OK = false, E = errno;
  if (!OK) {
    unlink(TEMP.c_str());
    WHY = "cannot write " + PATH + ": " + strerror(E);
  }
  return OK;
}

std::string WHERE(const std::string &FILE, int LINE, int COLUMN) {
  std::string S = FILE + ":" + std::to_string(LINE);
  if (COLUMN) S += ":" + std::to_string(COLUMN);
  return S;
}

int PACK(const std::string &SOURCE, const std::string &OUT) {
  std::string TEXT, DAT, WHY;
  if (!READ_FILE(SOURCE, TEXT, WHY)) return FAILURE(WHY);
  std::vector<SOURCE_ERROR> ERRORS;
  if (!PACK_SOURCE(TEXT, DAT, ERRORS)) {
    for (const SOURCE_ERROR &E : ERRORS)
      fprintf(stderr, "%s: %s\n", WHERE(SOURCE, E.LINE, E.COLUMN).c_str(), E.TEXT.c_str());
    return FAILURE(SOURCE + ": " + std::to_string(ERRORS.size()) + (ERRORS.size() == 1 ? " error" : " errors") +
                   ", " + OUT + " not written");
  }
  if (!WRITE_FILE(OUT, DAT, WHY)) return FAILURE(WHY);
  return 0;
}

// The first line where two files differ.
int FIRST_DIFFERENT_LINE(const std::string &A, const std::string &B) {
  int LINE = 1;
  for (size_t I = 0; I < A.size() && I < B.size() && A[I] == B[I]; I++) LINE += A[I] == '\n';
  return LINE;
}

int UNPACK(const std::string &FILE) {
  std::string BYTES, WHY;
  if (!READ_FILE(FILE, BYTES, WHY)) return FAILURE(WHY);
  std::vector<DAT_PROBLEM> NOTES;
  std::string SOURCE = UNPACK_DAT(BYTES, NOTES);
  fwrite(SOURCE.data(), 1, SOURCE.size(), stdout);
  if (fflush(stdout) != 0) return FAILURE(std::string("cannot write the source: ") + strerror(errno));
  std::string BACK;
  std::vector<SOURCE_ERROR> ERRORS;
  bool SAME = PACK_SOURCE(SOURCE, BACK, ERRORS) && BACK == BYTES;
  if (NOTES.empty() && !SAME)  // a difference that the notes do not know of
    NOTES.push_back({FIRST_DIFFERENT_LINE(BYTES, BACK), 0, "pack would not give back these bytes"});
  if (NOTES.empty()) return 0;
  for (const DAT_PROBLEM &N : NOTES)
    fprintf(stderr, "%s: %s\n", WHERE(FILE, N.LINE, N.COLUMN).c_str(), N.TEXT.c_str());
  return FAILURE(FILE + ": packing this source would not give back the same file");
}

int CHECK(const std::string &FILE) {
  std::string BYTES, WHY;
  if (!READ_FILE(FILE, BYTES, WHY)) return FAILURE(WHY);
  DAT_FILE F = READ_DAT(BYTES);
  std::vector<DAT_PROBLEM> PROBLEMS = CHECK_DAT(F);
  for (const DAT_PROBLEM &P : PROBLEMS) printf("%s: %s\n", WHERE(FILE, P.LINE, P.COLUMN).c_str(), P.TEXT.c_str());
  if (PROBLEMS.empty())
    printf("%s: no problems: %zu records, every hexagram from 1 to %d\n", FILE.c_str(), F.RECORDS.size(),
           DAT_HEXAGRAMS);
  else
    printf("%s: %zu %s\n", FILE.c_str(), PROBLEMS.size(), PROBLEMS.size() == 1 ? "problem" : "problems");
  return PROBLEMS.empty() ? 0 : 1;
}

int SHOW(std::string FILE, const std::string &NUMBER) {
  char *END;
  long N = strtol(NUMBER.c_str(), &END, 10);
  if (NUMBER.empty() || *END || N < 1 || N > DAT_HEXAGRAMS) return USAGE_ERROR("no hexagram number: " + NUMBER);
  if (FILE.empty()) {
    std::string HERE = std::filesystem::current_path().string();
    std::string INSTALLED = data_finder::installed_dir();
    FILE = data_finder::find("hexora.dat", INSTALLED);
    if (FILE.empty())
      return FAILURE("no hexora.dat in " + HERE + (INSTALLED.empty() ? "" : " or " + INSTALLED) +
                     ", in any letter case");
  }
  std::string BYTES, WHY;
  if (!READ_FILE(FILE, BYTES, WHY)) return FAILURE(WHY);
  DAT_SHOWN S = LOOK_UP(READ_DAT(BYTES), int(N));
  for (const std::string &ROW : S.ROWS) printf("%s\n", cp866::to_utf8(ROW.substr(0, ROW.find('\0'))).c_str());
  return S.FOUND ? 0 : 1;
}

}  // namespace

int main(int ARGC, char **ARGV) {
  std::vector<std::string> A(ARGV + 1, ARGV + ARGC);
  if (A.empty()) return USAGE_ERROR("");
  if (A[0] == "--help" || A[0] == "-h") {
    fputs(USAGE.c_str(), stderr);
    return 0;
  }
  const std::string &CMD = A[0];
  if (CMD == "pack") {
    std::string SOURCE, OUT;
    for (size_t I = 1; I < A.size(); I++) {
      if (A[I] == "-o" && I + 1 < A.size() && OUT.empty())
        OUT = A[++I];
      else if (SOURCE.empty() && A[I] != "-o")
        SOURCE = A[I];
      else
        return USAGE_ERROR("pack takes one SOURCE and -o FILE");
    }
    if (SOURCE.empty() || OUT.empty()) return USAGE_ERROR("pack takes one SOURCE and -o FILE");
    return PACK(SOURCE, OUT);
  }
  if (CMD == "unpack" || CMD == "check") {
    if (A.size() != 2) return USAGE_ERROR(CMD + " takes one FILE");
    return CMD == "unpack" ? UNPACK(A[1]) : CHECK(A[1]);
  }
  if (CMD == "show") {
    if (A.size() == 2) return SHOW("", A[1]);
    if (A.size() == 3) return SHOW(A[1], A[2]);
    return USAGE_ERROR("show takes [FILE] N");
  }
  return USAGE_ERROR("no command " + CMD);
}
