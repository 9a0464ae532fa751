/*
 * Forwards one log entry to the CLogEvents singleton, pairing name and action into a LogEntryKind.
 */
#include "app/EventLogging.h"

#include "exchange/LogEvents.h"

void LogEvent(const std::string& name, const std::string& action, const std::string& description,
              const std::string& userName)
{
    CLogEvents::GetInstance()->Log(LogEntryKind { name, action }, description, userName);
}
