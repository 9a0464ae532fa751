#pragma once

#include <string>

// The versions of the libraries that talk to the server, as the program runs
// with them (they may be newer than the ones it was built with).
std::string ConnectorVersion(); // "MySQL Connector/C++ 1.1.13"
std::string ClientLibraryVersion(); // the C client library (MariaDB Connector/C), "3.3.8"
