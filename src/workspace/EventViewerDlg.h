#pragma once

#include "exchange/LogEvents.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class CEventViewerDlg;
}
class CEventLogFilter;
class CEventLogModel;
class QTableView;

// Reads the audit trail again and gives the new snapshot; nullopt when the read
// failed. It runs on a worker behind the progress window.
using EventLogReload = std::function<std::optional<std::vector<CLogEventPtr>>()>;

// The reload of the running client: every row of the server's table
// (CLogEvents::Reload), then the process's log. Talks to the server: never on
// the user interface thread.
std::optional<std::vector<CLogEventPtr>> ReloadEventLogFromServer();

// The CSV text of the entries in the order given: a line of column titles, then
// one line per entry (date, user, computer, name, action, description), values
// quoted as spreadsheets expect, lines ended by CR LF, in Windows-1252.
std::string EventLogCsvText(const std::vector<const CLogEvent*>& events);

// The "Event Viewer": the audit trail as a table the user can filter by text
// and by a range of days, sort by any column and export as shown. It only
// reads: nothing here changes an audit row. It is modeless; the main view opens
// it with the process's snapshot and ReloadEventLogFromServer:
//
//   auto* viewer = new CEventViewerDlg(CLogEvents::GetInstance()->GetEvents(),
//                                      ReloadEventLogFromServer, this);
//   viewer->setAttribute(Qt::WA_DeleteOnClose);
//   viewer->show();
//
// A lock closes it by reject() like any dialog, even while a reload or an
// export runs behind the progress window: it hides at once and finishes
// closing once that job has returned.
class CEventViewerDlg : public QDialog
{
    Q_OBJECT

public:
    CEventViewerDlg(std::vector<CLogEventPtr> events, EventLogReload reload, QWidget* parent = nullptr);
    ~CEventViewerDlg() override;

    void reject() override;

    // Reads the log again behind the progress window and shows the new snapshot;
    // a failed read keeps what is shown and says so.
    void Reload();
    // Asks for a file and writes the shown rows to it.
    void Export();
    // Writes the shown rows, in the shown order, to path; a failure is told to
    // the user and leaves no file behind. True when written.
    bool ExportTo(const QString& path);

    // The parts, for tests.
    QTableView* Table() const;
    CEventLogModel* Log() const { return m_log; }
    CEventLogFilter* Shown() const { return m_shown; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyDateRange();
    void ShowCount();
    void SetDateBounds();
    void SizeColumns();
    // Runs a job behind the progress window; false when the dialog was closed meanwhile.
    bool RunJob(int mode, const std::function<void()>& job);

    std::unique_ptr<Ui::CEventViewerDlg> m_ui;
    CEventLogModel* m_log;
    CEventLogFilter* m_shown;
    EventLogReload m_reload;
    bool m_busy = false;
    bool m_closeWhenIdle = false;
};
