#pragma once

// The test server frozen as a server behind a dropped VPN appears: its process is
// stopped with SIGSTOP, so connections stay open but nothing answers. The
// destructor always continues it (SIGCONT), also when an assertion failed, or every
// later suite would hang on the frozen server; should the test process die before
// that, a watchdog process continues the server after a minute.

#include <string>
#include <sys/types.h>

class StoppedServer
{
public:
    // The pid of the test server, read from the pid file in its data folder (the
    // folder that holds TESSARIN_TEST_SOCKET); 0 when there is none.
    static pid_t ServerPid();

    // Stops the server and waits until every thread of it has stopped: a thread
    // still running could answer one more statement.
    StoppedServer();
    ~StoppedServer();
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

    // False when the server could not be found or stopped (the reason in Problem()).
    bool IsStopped() const { return m_stopped; }
    const std::string& Problem() const { return m_problem; }

    // Lets the server run again; the destructor does the same when not done before.
    void Continue();

private:
    static constexpr int kWatchdogSeconds = 60;
    void StartWatchdog();

    pid_t m_pid = 0;
    pid_t m_watchdog = 0;
    bool m_stopped = false;
    std::string m_problem;
};
