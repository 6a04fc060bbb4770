// Reports who and where it runs: see IdentityProbePath() in system_user.h.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  // Exit codes 100, 101 and 102 tell a missing argument, a report that cannot be opened and a
  // failed rename apart from success.
  if (argc < 2) return 100;
  const std::string temp = std::string(argv[1]) + ".part";
  FILE* out = std::fopen(temp.c_str(), "w");
  if (!out) return 101;
  // The report's own descriptor is kept out of the fd: lines, which list only inherited
  // descriptors.
  const int self = fileno(out);
  for (int i = 0; i < argc; ++i) std::fprintf(out, "arg:%s\n", argv[i]);
  std::fprintf(out, "pid:%d\nuid:%u\ngid:%u\n", static_cast<int>(getpid()), getuid(), getgid());
  // getgroups(0) gives the count. The second call may fill fewer, so the vector shrinks to what
  // was filled, and a result of -1 counts as no groups.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
  groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  std::sort(groups.begin(), groups.end());
  std::fprintf(out, "groups:");
  for (size_t i = 0; i < groups.size(); ++i) std::fprintf(out, "%s%u", i ? " " : "", groups[i]);
  std::fprintf(out, "\npgid-is-pid:%d\n", getpgrp() == getpid() ? 1 : 0);
  char cwd[4096] = {};
  std::fprintf(out, "cwd:%s\n", getcwd(cwd, sizeof cwd - 1) ? cwd : "?");
  for (char** e = environ; *e; ++e) std::fprintf(out, "env:%s\n", *e);
  for (int fd = 0; fd < 3; ++fd) {
    char link[64], target[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // readlink writes no terminator, so the buffer is zeroed and read one byte short to keep a
    // zero at the end.
    const ssize_t n = readlink(link, target, sizeof target - 1);
    std::fprintf(out, "stdio:%d:%s\n", fd, n > 0 ? target : "closed");
  }
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int listing = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      const int fd = std::atoi(e->d_name);
      // Names starting with '.' are skipped because atoi reads them as 0. The listing's own
      // descriptor is left out too, as are 0 to 2, which the stdio lines cover.
      if (e->d_name[0] != '.' && fd > 2 && fd != self && fd != listing) std::fprintf(out, "fd:%d\n", fd);
    }
    closedir(dir);
  }
  std::fclose(out);
  // The report appears whole, or not at all.
  return std::rename(temp.c_str(), argv[1]) == 0 ? 0 : 102;
}
