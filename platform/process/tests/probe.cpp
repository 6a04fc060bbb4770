// A child for the process tests: writes its arguments and its open descriptors (beyond 0-2) to
// the file named by its first argument, then exits with the code given as its second.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 101;
  const int self = fileno(out);
  for (int i = 0; i < argc; ++i) std::fprintf(out, "arg:%s\n", argv[i]);
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int listing = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      const int fd = std::atoi(e->d_name);
      if (e->d_name[0] != '.' && fd > 2 && fd != self && fd != listing) std::fprintf(out, "fd:%d\n", fd);
    }
    closedir(dir);
  }
  std::fclose(out);
  return std::atoi(argv[2]);
}
