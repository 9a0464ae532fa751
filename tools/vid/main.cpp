// tessarin-vid: inspects, reads and writes exchange files (no server, no display).
// This file only hands the command line and the streams to the commands.

#include "VidCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return VidCommands::Run(arguments, std::cin, std::cout, std::cerr);
}
