#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The command line of tessarin-admin: parsing, help texts and the output of each command.
namespace AdminCommands {

// Exit codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1; // the command could not be done; one line on err says why
inline constexpr int kUsage = 2; // the command line is wrong
inline constexpr int kNoSafe = 3; // summary: the server holds no safe

// Runs one command line (the arguments after the program name).
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// Every command's name, in the order of the general help.
std::vector<std::string> CommandNames();

} // namespace AdminCommands
