// Deleting a group of about 10,000 records from a safe of 100,000, through the
// "Edit Groups" dialog's Delete as a person runs it (both questions answered
// Yes), signed in headless through the client's own start-up:
//
//   delete   from Delete to the dialog's list without the group: the server's
//            deletion with its cascades, one "Delete record" entry per record,
//            the lists in memory and the main view
//   backup   the same for another group with "Backup" answered: the records
//            written to a vID file (or a vID5 folder when one has an
//            attachment) first
//
// The safe is provisioned by bench/bench_group_delete.sh (a private server,
// 100,000 seeded records in ten groups). Run alone it needs
// TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD,
// TESSARIN_BENCH_MASTER.

#include "BenchClient.h"
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "storage/DatabaseObj.h"
#include "workspace/EditItemsDlg.h"
#include "workspace/GetExportPasswordDlg.h"
#include "workspace/GetFileNameDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct GroupSize
{
    CCategoryItem* group = nullptr;
    std::size_t records = 0;
    bool attachments = false;
};

// The seeded groups, largest first.
std::vector<GroupSize> GroupsBySize(CDatabaseObj& database)
{
    std::map<CUID, GroupSize> sizes;
    for (const CRecord* record : database.GetRecords().Records()) {
        GroupSize& size = sizes[record->GetGroupUID()];
        ++size.records;
        size.attachments = size.attachments || record->HasAttachment();
    }
    std::vector<GroupSize> out;
    for (auto& [uid, size] : sizes) {
        size.group = database.GetGroups().FindGroup(uid);
        if (size.group)
            out.push_back(size);
    }
    std::sort(out.begin(), out.end(),
              [](const GroupSize& a, const GroupSize& b) { return a.records > b.records; });
    return out;
}

// Answers the backup's file name and password dialogs.
class BackupDialogs
{
public:
    BackupDialogs()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* name = qobject_cast<CGetFileNameDlg*>(modal)) {
                name->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Backup"));
                name->accept();
            } else if (auto* password = qobject_cast<CGetExportPasswordDlg*>(modal)) {
                password->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
                    ->setText(QStringLiteral("pw"));
                password->findChild<QLineEdit*>(QStringLiteral("confirmEdit"))->setText(QStringLiteral("pw"));
                password->accept();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Deletes the group through the dialog; the seconds it took, or a negative
// number when the group is still listed afterwards.
double DeleteThroughDialog(CTessarinDesktopApp& app, CTessarinDesktopView& view, const CCategoryItem& group)
{
    CEditItemsDlg dialog(ItemKind::Group, app, view);
    const QString name = FromCp1252(group.GetName());
    if (!dialog.SelectName(name))
        return -1;
    const Clock::time_point start = Clock::now();
    dialog.DeleteItem();
    const double seconds = Milliseconds(Clock::now() - start) / 1000;
    return dialog.Names().contains(name) ? -1 : seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InitGuiResources();
    auto messages = std::make_shared<RecordingMessageSink>();
    SetMessageSink(messages);
    CBenchClient client("bench_group_delete");
    if (const int code = client.Start(); code != 0)
        return code;
    CTessarinDesktopApp& app = client.App();
    CTessarinDesktopView& view = client.View();
    QCoreApplication::processEvents();
    CDatabaseObj& database = app.GetDatabase();
    const std::vector<GroupSize> groups = GroupsBySize(database);
    if (groups.size() < 2) {
        std::fprintf(stderr, "bench_group_delete: the safe needs two seeded groups\n");
        return 1;
    }
    const std::size_t total = database.GetRecords().GetCount();
    view.ChooseGroup(groups[0].group->GetUID());
    QCoreApplication::processEvents();

    // Yes to the warning, Yes to the second question.
    const double plain = DeleteThroughDialog(app, view, *groups[0].group);

    QTemporaryDir folder;
    DesktopFileHooks hooks;
    hooks.chooseSaveFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return folder.filePath(QStringLiteral("backup.vid"));
    };
    hooks.chooseFolder = [&](QWidget*, const QString&) { return folder.path(); };
    SetDesktopFileHooks(hooks);
    messages->QueueAnswer(MessageAnswer::Backup);
    double backup = 0;
    {
        BackupDialogs answers;
        backup = DeleteThroughDialog(app, view, *groups[1].group);
    }
    SetDesktopFileHooks({});

    const QStringList unexpected = messages->Texts().filter(QStringLiteral("fail"), Qt::CaseInsensitive);
    std::printf("bench_group_delete: %zu records in the safe, groups of %zu and %zu records deleted%s\n",
                total, groups[0].records, groups[1].records,
                unexpected.isEmpty() ? ""
                                     : qPrintable(QStringLiteral(", messages: ") + unexpected.join(" | ")));
    if (plain < 0 || backup < 0) {
        std::fprintf(stderr, "bench_group_delete: a group was not deleted\n");
        return 1;
    }
    std::printf("delete   %8.3f s   %6.0f records/s   aim 5 s\n", plain, double(groups[0].records) / plain);
    std::printf("backup   %8.3f s   %6.0f records/s   (%s, then the deletion)\n", backup,
                double(groups[1].records) / backup, groups[1].attachments ? "a vID5 folder" : "a vID file");
    app.GetMainFrame()->close();
    return 0;
}
