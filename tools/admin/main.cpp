// tessarin-admin: creates and looks after a safe on its database server.
// This file only reads the command line and prints; the work is done by the library.

#include "AdminCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return AdminCommands::Run(arguments, std::cout, std::cerr);
}
