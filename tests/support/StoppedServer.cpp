#include "StoppedServer.h"

#include "TestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when every thread of the process is in the stopped state.
bool AllThreadsStopped(pid_t pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return false;
    for (const QString& thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        // "pid (name) state ...": the name may hold blanks, the state follows its ')'.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size())
            return false;
        const char state = line.at(close + 2);
        if (state != 'T' && state != 't')
            return false;
    }
    return true;
}

} // namespace

pid_t StoppedServer::ServerPid()
{
    const QString socket = QString::fromStdString(TestServer::Socket());
    if (socket.isEmpty())
        return 0;
    QFile pidFile(QFileInfo(socket).dir().filePath(QStringLiteral("mysqld.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLong(&ok));
    return ok ? pid : 0;
}

StoppedServer::StoppedServer()
    : m_pid(ServerPid())
{
    if (m_pid <= 0) {
        m_problem = "no pid file next to the test server's socket";
        return;
    }
    if (::kill(m_pid, SIGSTOP) != 0) {
        m_problem = "the test server could not be stopped";
        return;
    }
    m_stopped = true;
    StartWatchdog();
    QElapsedTimer waited;
    waited.start();
    while (!AllThreadsStopped(m_pid)) {
        if (waited.elapsed() > 10000) {
            m_problem = "the test server's threads did not all stop";
            Continue();
            return;
        }
        QThread::msleep(5);
    }
}

StoppedServer::~StoppedServer()
{
    Continue();
}

void StoppedServer::Continue()
{
    if (!m_stopped)
        return;
    ::kill(m_pid, SIGCONT);
    m_stopped = false;
    if (m_watchdog > 0) {
        ::kill(m_watchdog, SIGTERM);
        ::waitpid(m_watchdog, nullptr, 0);
    }
    m_watchdog = 0;
}

void StoppedServer::StartWatchdog()
{
    const pid_t server = m_pid;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls here: the test process has other threads.
        // The output goes nowhere, so that nobody waits for this process's end to
        // read the test's output to its end.
        const int nowhere = ::open("/dev/null", O_RDWR);
        if (nowhere >= 0) {
            ::dup2(nowhere, STDIN_FILENO);
            ::dup2(nowhere, STDOUT_FILENO);
            ::dup2(nowhere, STDERR_FILENO);
        }
        ::sleep(kWatchdogSeconds);
        ::kill(server, SIGCONT);
        ::_exit(0);
    }
    if (child > 0)
        m_watchdog = child;
}
