#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The commands of tessarin-vid. Run returns the process's exit code:
// 0 done, 1 wrong use (the usage goes to err), 2 a file could not be read,
// written or has no reader, 3 a protected file and no or a wrong password.
namespace VidCommands {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitFile = 2;
constexpr int kExitPassword = 3;

int Run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace VidCommands
