/*
 * Reports the connector and C client library versions the running process actually uses.
 */
#include "storage/ClientLibraries.h"

#include <cppconn/driver.h>
#include <mysql.h>
#include <mysql_driver.h>

std::string ConnectorVersion()
{
    sql::Driver* driver = sql::mysql::get_mysql_driver_instance();
    if (!driver)
        return "MySQL Connector/C++";
    return "MySQL Connector/C++ " + std::to_string(driver->getMajorVersion()) + '.'
        + std::to_string(driver->getMinorVersion()) + '.' + std::to_string(driver->getPatchVersion());
}

std::string ClientLibraryVersion()
{
    const char* version = mysql_get_client_info();
    // A null pointer becomes an empty string; std::string cannot be built from null.
    return version ? version : "";
}
