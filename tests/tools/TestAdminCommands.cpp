// The command line of tessarin-admin: help for every command, exit codes, one-line
// failures, and the acceptance run init, add-user, seed, set-master-password there and back.

#include "AdminCommands.h"
#include "FieldCodec.h"
#include "TestServer.h"

#include <QProcess>
#include <QTest>
#include <sstream>

namespace {

// The exit code and the captured output of one in-process run; -1 is only the default before Run
// returns.
struct CRun
{
    int code = -1;
    std::string out, err;
};

// Runs a command in-process through AdminCommands::Run and captures both streams in strings,
// without starting the executable. With connect, the test server's options are appended after the
// given arguments. The password is added only when it is set, so an empty admin password is never
// passed as an empty value.
CRun RunCommand(std::vector<std::string> arguments, bool connect = true)
{
    if (connect) {
        arguments.insert(arguments.end(),
                         { "--socket", TestServer::Socket(), "--user", TestServer::AdminUser() });
        if (!TestServer::AdminPassword().empty())
            arguments.insert(arguments.end(), { "--password", TestServer::AdminPassword() });
    }
    std::ostringstream out, err;
    CRun run;
    run.code = AdminCommands::Run(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts newline characters: a one-line message ending in a newline gives 1, and the same text
// without the trailing newline gives 0.
size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// Qt Test runs the private slots in order of declaration; each _data slot feeds rows to the slot
// of the same name.
class TestAdminCommands : public QObject
{
    Q_OBJECT

private slots:
    void everyCommandHasHelp_data();
    void everyCommandHasHelp();
    void generalHelp();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void summaryWithoutSafe();
    void acceptanceRun();
    void failuresAreOneLine();
    void theExecutable();
};

// One row for each name the tool reports, so a new command gets a help test without this list
// being edited.
void TestAdminCommands::everyCommandHasHelp_data()
{
    QTest::addColumn<QString>("command");
    for (const auto& name : AdminCommands::CommandNames())
        QTest::newRow(name.c_str()) << QString::fromStdString(name);
}

void TestAdminCommands::everyCommandHasHelp()
{
    QFETCH(QString, command);
    const std::string name = command.toStdString();
    // Three ways of asking for help: after the command, through the help command, and with -h
    // behind a global option. The host under .invalid cannot resolve, so help is given without
    // connecting anywhere.
    for (const auto& arguments :
         { std::vector<std::string> { name, "--help" }, std::vector<std::string> { "help", name },
           std::vector<std::string> { "--host", "nowhere.invalid", name, "-h" } }) {
        const CRun run = RunCommand(arguments, false);
        QCOMPARE(run.code, AdminCommands::kSuccess);
        // rfind starting at position 0 checks that the output begins with the usage line, not
        // merely that it contains it.
        QVERIFY2(run.out.rfind("Usage: tessarin-admin " + name, 0) == 0, run.out.c_str());
        QVERIFY(Contains(run.out, "--socket PATH"));
        QVERIFY(run.err.empty());
    }
}

void TestAdminCommands::generalHelp()
{
    const CRun help = RunCommand({ "--help" }, false);
    QCOMPARE(help.code, AdminCommands::kSuccess);
    for (const auto& name : AdminCommands::CommandNames())
        QVERIFY2(Contains(help.out, "\n  " + name + " "), name.c_str());
    QVERIFY(Contains(help.out, "TESSARIN_ADMIN_PASSWORD"));

    // A run with no arguments at all is a usage error, and the usage goes to stderr.
    const CRun nothing = RunCommand({}, false);
    QCOMPARE(nothing.code, AdminCommands::kUsage);
    QVERIFY(Contains(nothing.err, "Usage: tessarin-admin"));
}

void TestAdminCommands::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown command") << QStringList { "frobnicate" } << "unknown command 'frobnicate'";
    QTest::newRow("unknown option") << QStringList { "summary", "--colour" } << "unknown option --colour";
    QTest::newRow("missing name") << QStringList { "add-user" } << "add-user takes NAME";
    QTest::newRow("extra argument") << QStringList { "summary", "extra" } << "summary takes no arguments";
    QTest::newRow("missing value") << QStringList { "add-user", "x", "--record" } << "--record needs a value";
    QTest::newRow("not a number") << QStringList { "add-user", "x", "--record", "seven" }
                                  << "--record needs a number";
    // Data permissions accept 0 to 63, so 64 is the first value out of range.
    QTest::newRow("out of range") << QStringList { "add-user", "x", "--data", "64" } << "from 0 to 63";
    QTest::newRow("twice") << QStringList { "add-group",           "g", "--record-permission", "1",
                                            "--record-permission", "2" }
                           << "given twice";
    // --yes is a switch, so giving it a value is refused.
    QTest::newRow("switch with value") << QStringList { "drop-safe", "--yes=no" } << "takes no value";
    QTest::newRow("unconfirmed drop") << QStringList { "drop-safe" } << "--yes";
    QTest::newRow("host and socket") << QStringList { "summary", "--host", "h", "--socket", "/s" }
                                     << "not both";
    QTest::newRow("bad port") << QStringList { "summary", "--port", "70000" } << "from 1 to 65535";
    QTest::newRow("half a master password change")
        << QStringList { "set-master-password", "--old", "a" } << "needs --old and --new";
    QTest::newRow("not Windows-1252")
        << QStringList { "add-group", QString::fromUtf8("\u4e2d") } << "Windows-1252";
}

void TestAdminCommands::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    std::vector<std::string> words;
    for (const auto& argument : arguments)
        words.push_back(argument.toStdString());
    // connect is false: every row must fail while the command line is parsed, without a server.
    const CRun run = RunCommand(words, false);
    QCOMPARE(run.code, AdminCommands::kUsage);
    QVERIFY2(Contains(run.err, complaint.toStdString()), run.err.c_str());
    // A usage error writes nothing to stdout.
    QVERIFY(run.out.empty());
}

void TestAdminCommands::summaryWithoutSafe()
{
    TESSARIN_REQUIRE_SERVER();
    // Constructing the safe connects and re-creates it; Drop then leaves the server with no safe
    // at all.
    TestSafe safe;
    safe.Drop();
    const CRun run = RunCommand({ "summary" });
    // summary reports a missing safe with its own exit code and says so on stdout, while
    // list-users treats the same state as a plain failure.
    QCOMPARE(run.code, AdminCommands::kNoSafe);
    QVERIFY(Contains(run.out, "no safe"));
    QCOMPARE(RunCommand({ "list-users" }).code, AdminCommands::kFailure);
}

void TestAdminCommands::acceptanceRun()
{
    TESSARIN_REQUIRE_SERVER();
    TestSafe safe;
    safe.Drop();
    // Creates the safe with a policy of minimum length 8 and charset flags 5; the summary check
    // further down expects these as "minimum length 8, needs a letter, needs a digit".
    QCOMPARE(
        RunCommand({ "init", "--master-password", "Old Master", "--min-length", "8", "--charset-flags", "5" })
            .code,
        0);
    // The quotes in the name and the password check that quoting holds all the way to the server.
    // --data is given in hex, 0x0F, and is read back as 15.
    QCOMPARE(RunCommand({ "add-user", "d'arcy", "--account-password", "quote'd-pw1", "--record", "3",
                          "--data", "0x0F", "--full-name", "D'Arcy Example" })
                 .code,
             0);
    // The new account really signs in over TCP with the quoted password.
    QVERIFY(TestServer::ConnectAs("d'arcy", "quote'd-pw1"));
    // A seed with default options makes 30 records; the second seed adds 500, so RECORDTABLE holds
    // 530.
    const CRun seeded = RunCommand({ "seed" });
    QCOMPARE(seeded.code, 0);
    QVERIFY(Contains(seeded.out, "seeded 30 records"));
    QCOMPARE(RunCommand({ "seed", "--records", "500", "--groups", "2", "--member", "d'arcy" }).code, 0);

    safe.Admin().UseSafe();
    const auto rows = safe.QueryRows(
        "SELECT RECORDPERMISSION, DATAPERMISSION FROM USERTABLE WHERE USERNAME = ?", { "d'arcy" });
    // Permissions are read back as strings: record 3, and data 0x0F stored as 15.
    QCOMPARE(rows.at(0), (std::vector<std::string> { "3", "15" }));
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM RECORDTABLE"), 530);
    // Reads the personal group's name again on each call, because set-master-password rewrites it
    // in place.
    const auto storedName = [&] {
        return safe.QueryRows("SELECT NAME FROM GROUPTABLE WHERE UID = ?",
                              { safe.Safe().UserId("d'arcy") })[0][0];
    };
    // The stored name must equal the codec's encoding under the master password, byte for byte.
    QCOMPARE(storedName(), CFieldCodec("Old Master").Encode("Personal-d'arcy"));

    // Changing the password and back must restore exactly the bytes the first key produced.
    QCOMPARE(RunCommand({ "set-master-password", "--old", "Old Master", "--new", "New Master" }).code, 0);
    QCOMPARE(storedName(), CFieldCodec("New Master").Encode("Personal-d'arcy"));
    QCOMPARE(RunCommand({ "set-master-password", "--old", "New Master", "--new", "Old Master" }).code, 0);
    QCOMPARE(storedName(), CFieldCodec("Old Master").Encode("Personal-d'arcy"));

    const CRun summary = RunCommand({ "summary" });
    QCOMPARE(summary.code, 0);
    QVERIFY2(Contains(summary.out, "master password: set"), summary.out.c_str());
    QVERIFY(Contains(summary.out, "records: 530"));
    QVERIFY(Contains(summary.out, "minimum length 8, needs a letter, needs a digit"));
    QVERIFY(Contains(RunCommand({ "list-users" }).out, "d'arcy"));
    QVERIFY(Contains(RunCommand({ "list-groups" }).out, "Personal-d'arcy"));

    // A safe of an earlier version also made the account a member of its personal group.
    const std::string id = safe.Safe().UserId("d'arcy");
    // Using the account's identifier for both columns makes it a member of its own personal group
    // again.
    safe.Exec("INSERT INTO USERGROUPTABLE VALUES('" + id + "', '" + id + "')");
    const CRun upgraded = RunCommand({ "upgrade" });
    QCOMPARE(upgraded.code, 0);
    // The trailing space keeps "removed 1" from matching a larger count such as "removed 10".
    QVERIFY2(Contains(upgraded.out, "removed 1 "), upgraded.out.c_str());
    QCOMPARE(safe.QueryInt("SELECT COUNT(*) FROM USERGROUPTABLE WHERE GROUPID = USERID"), 0);
    // A second upgrade finds nothing left to remove.
    QVERIFY(Contains(RunCommand({ "upgrade" }).out, "removed 0 "));
}

void TestAdminCommands::failuresAreOneLine()
{
    TESSARIN_REQUIRE_SERVER();
    // A safe with master password "Master" and no policy, so "wrong" really is the wrong old
    // password.
    TestSafe safe({ "Master", std::nullopt });
    // Each case fails only after connecting: a wrong old master password, a group name shaped like
    // a personal group's, an unknown user, and init over a safe that already exists.
    for (const auto& arguments : {
             std::vector<std::string> { "set-master-password", "--old", "wrong", "--new", "x" },
             std::vector<std::string> { "add-group", "Personal-x" },
             std::vector<std::string> { "delete-user", "nobody" },
             std::vector<std::string> { "init" },
         }) {
        const CRun run = RunCommand(arguments);
        QCOMPARE(run.code, AdminCommands::kFailure);
        // Exactly one newline on stderr: the message is a single line ending in a newline.
        QCOMPARE(Lines(run.err), size_t(1));
        // Every failure starts with the program name and the command, for example "tessarin-admin
        // init: ".
        QVERIFY2(run.err.rfind("tessarin-admin " + arguments[0] + ": ", 0) == 0, run.err.c_str());
    }
    // connect is false, so this socket is the only one given, and nothing listens there.
    const CRun unreachable = RunCommand({ "summary", "--socket", "/nonexistent/mysqld.sock" }, false);
    QCOMPARE(unreachable.code, AdminCommands::kFailure);
    QVERIFY2(Contains(unreachable.err, "cannot connect to unix:///nonexistent/mysqld.sock"),
             unreachable.err.c_str());
}

// Runs the built executable as a child process, so exit codes and output are checked on the real
// streams and not only through the in-process Run.
void TestAdminCommands::theExecutable()
{
    const QString tool = qEnvironmentVariable("TESSARIN_ADMIN_TOOL");
    if (tool.isEmpty())
        QSKIP("TESSARIN_ADMIN_TOOL is not set (scripts/test sets it to the built tessarin-admin)");
    QProcess process;
    process.start(tool, { "--help" });
    // Allows 30 seconds before the run counts as hung.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("Usage: tessarin-admin"));

    process.start(tool, { "summary", "--socket", "/nonexistent/mysqld.sock" });
    QVERIFY(process.waitForFinished(30000));
    // A connection failure exits with code 1 and writes exactly one line to stderr.
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.startsWith("tessarin-admin summary: cannot connect") && err.count('\n') == 1,
             err.constData());
}

// Runs the slots without a GUI application; the moc include supplies the meta-object code for a
// QObject declared in this .cpp.
QTEST_GUILESS_MAIN(TestAdminCommands)
#include "TestAdminCommands.moc"
