// hollisk: starts, stops, sets to automatic start or deletes a service, and runs the uninstaller
// registered for it. See hollisk.h for the command line.
#include <iostream>
#include <string>
#include <vector>

#include "tools/hollisk/hollisk.h"
#include "tools/hollisk/local_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  velmora::hollisk::LocalSystem system;
  return velmora::hollisk::Run(args, system, std::cout, std::cerr);
}
