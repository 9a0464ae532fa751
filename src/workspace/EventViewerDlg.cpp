#include "workspace/EventViewerDlg.h"

#include "app/BasicProgressBar.h"
#include "exchange/CsvFormat.h"
#include "exchange/VidExport.h"
#include "model/Cp1252.h"
#include "platform/DesktopFiles.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_EventViewerDlg.h"
#include "workspace/EventLogModel.h"
#include "workspace/ExportWriting.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLocale>
#include <algorithm>

std::optional<std::vector<CLogEventPtr>> ReloadEventLogFromServer()
{
    const std::shared_ptr<CLogEvents> log = CLogEvents::GetInstance();
    if (!log->Reload())
        return std::nullopt;
    return log->GetEvents();
}

std::string EventLogCsvText(const std::vector<const CLogEvent*>& events)
{
    std::string text;
    // Most entries are short: this saves growing the text many times over.
    text.reserve(64 + events.size() * 96);
    for (int column = 0; column < EventLogColumn::Count; ++column) {
        if (column != 0)
            text += ',';
        // The titles come from the strings table, which holds Windows-1252 texts only.
        AppendQuotedCsvField(text, ToCp1252(CEventLogModel::ColumnTitle(column)).value_or(std::string()));
    }
    text += "\r\n";
    for (const CLogEvent* event : events) {
        for (int column = 0; column < EventLogColumn::Count; ++column) {
            if (column != 0)
                text += ',';
            AppendQuotedCsvField(text, CEventLogModel::CellBytes(*event, column));
        }
        text += "\r\n";
    }
    return text;
}

CEventViewerDlg::CEventViewerDlg(std::vector<CLogEventPtr> events, EventLogReload reload, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CEventViewerDlg>())
    , m_log(new CEventLogModel(this))
    , m_shown(new CEventLogFilter(this))
    , m_reload(std::move(reload))
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::EventViewerTitle));
    setWindowIcon(ApplicationIcon());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_ui->filterLabel->setText(LoadString(StringId::EventFilterLabel));
    m_ui->filterBox->setPlaceholderText(LoadString(StringId::EventFilterCue));
    m_ui->fromCheck->setText(LoadString(StringId::EventFromCheck));
    m_ui->toCheck->setText(LoadString(StringId::EventToCheck));
    m_ui->reloadButton->setText(LoadString(StringId::EventReloadButton));
    m_ui->exportButton->setText(LoadString(StringId::EventExportButton));
    m_ui->closeButton->setText(LoadString(StringId::EventCloseButton));
    m_ui->reloadButton->setEnabled(bool(m_reload));

    // Newest first. The order is made before the view sees the rows, so that
    // the view's own request for it finds nothing left to do.
    m_log->SetEvents(std::move(events));
    m_shown->SetLog(m_log);
    m_shown->sort(EventLogColumn::Date, Qt::DescendingOrder);

    QTableView* table = m_ui->eventTable;
    table->setModel(m_shown);
    QHeaderView* header = table->horizontalHeader();
    header->setSortIndicator(EventLogColumn::Date, Qt::DescendingOrder);
    table->setSortingEnabled(true);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // Fixed row heights: the view never measures 100,000 rows.
    QHeaderView* rows = table->verticalHeader();
    rows->setVisible(false);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(table->fontMetrics().height() + 8);
    SizeColumns();

    // The pickers' own size hint leaves too little room for the year in some styles.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48;
    m_ui->fromDate->setMinimumWidth(dateWidth);
    m_ui->toDate->setMinimumWidth(dateWidth);
    SetDateBounds();
    connect(m_ui->filterBox, &QLineEdit::textChanged, m_shown, &CEventLogFilter::SetFilterText);
    connect(m_ui->fromCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->fromDate->setEnabled(on);
        ApplyDateRange();
    });
    connect(m_ui->toCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_ui->toDate->setEnabled(on);
        ApplyDateRange();
    });
    connect(m_ui->fromDate, &QDateEdit::dateChanged, this, [this] { ApplyDateRange(); });
    connect(m_ui->toDate, &QDateEdit::dateChanged, this, [this] { ApplyDateRange(); });
    connect(m_shown, &CEventLogFilter::ShownChanged, this, [this] { ShowCount(); });
    connect(m_ui->reloadButton, &QPushButton::clicked, this, [this] { Reload(); });
    connect(m_ui->exportButton, &QPushButton::clicked, this, [this] { Export(); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { reject(); });
    ShowCount();
    m_ui->filterBox->setFocus();
}

CEventViewerDlg::~CEventViewerDlg()
{
    // The models go before the widgets: nothing may reach the half-destroyed dialog.
    disconnect(m_shown, nullptr, this, nullptr);
    m_ui->eventTable->setModel(nullptr);
}

QTableView* CEventViewerDlg::Table() const
{
    return m_ui->eventTable;
}

void CEventViewerDlg::reject()
{
    // The progress window's job still uses this dialog: it goes out of sight
    // now and closes for good once the job has returned.
    if (m_busy) {
        m_closeWhenIdle = true;
        hide();
        return;
    }
    QDialog::reject();
}

void CEventViewerDlg::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        reject();
        event->ignore(); // a close now would delete the dialog under the job
        return;
    }
    QDialog::closeEvent(event);
}

bool CEventViewerDlg::RunJob(int mode, const std::function<void()>& job)
{
    m_busy = true;
    CBasicProgressBar::Run(mode, job, this);
    m_busy = false;
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        QDialog::reject();
        return false;
    }
    return true;
}

void CEventViewerDlg::Reload()
{
    if (!m_reload || m_busy)
        return;
    std::optional<std::vector<CLogEventPtr>> fresh;
    const EventLogReload reload = m_reload;
    if (!RunJob(CBasicProgressBar::OperationInProgress, [&fresh, &reload] { fresh = reload(); }))
        return;
    if (!fresh) {
        ShowMessage(this, LoadString(StringId::EventLogNotRead), MessageIcon::Warning);
        return;
    }
    m_log->SetEvents(std::move(*fresh));
    SetDateBounds();
}

void CEventViewerDlg::Export()
{
    if (m_busy)
        return;
    const QString path = ChooseFileToSave(this, LoadString(StringId::ExportFileTitle),
                                          DialogFilter(StringId::CsvSaveFilter), QStringLiteral("csv"));
    if (!path.isEmpty())
        ExportTo(path);
}

bool CEventViewerDlg::ExportTo(const QString& path)
{
    if (m_busy)
        return false;
    const std::string text = EventLogCsvText(m_shown->ShownEvents());
    // A temporary file beside the target replaces it only once complete.
    ExportFileStatus status = ExportFileStatus::WriteFailed;
    if (!RunJob(CBasicProgressBar::ExportRecords,
                [&status, &text, &path] { status = WriteExportFile(path, text); }))
        return false;
    if (!ReportExportFailure(this, ExportOutcome { status, 0 }))
        return false;
    ShowMessage(this, LoadString(StringId::ExportSucceeded), MessageIcon::Information);
    return true;
}

void CEventViewerDlg::ApplyDateRange()
{
    m_shown->SetDateRange(m_ui->fromCheck->isChecked() ? m_ui->fromDate->date() : QDate(),
                          m_ui->toCheck->isChecked() ? m_ui->toDate->date() : QDate());
}

void CEventViewerDlg::ShowCount()
{
    const QLocale locale;
    m_ui->countLabel->setText(LoadString(StringId::EventCount)
                                  .arg(locale.toString(m_shown->rowCount()))
                                  .arg(locale.toString(m_shown->TotalCount())));
    m_ui->exportButton->setEnabled(m_shown->rowCount() > 0);
}

void CEventViewerDlg::SetDateBounds()
{
    // An end the user has not turned on starts at the first or last day of the
    // log, so that turning it on narrows from what is there.
    QDate first;
    QDate last;
    for (const CLogEventPtr& event : m_log->Events()) {
        const CLogDate& date = event->GetDate();
        const QDate day(date.year, date.month, date.day);
        if (!day.isValid())
            continue;
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    if (!first.isValid())
        first = last = QDate::currentDate();
    const QSignalBlocker blockFrom(m_ui->fromDate);
    const QSignalBlocker blockTo(m_ui->toDate);
    if (!m_ui->fromCheck->isChecked())
        m_ui->fromDate->setDate(first);
    if (!m_ui->toCheck->isChecked())
        m_ui->toDate->setDate(last);
}

void CEventViewerDlg::SizeColumns()
{
    QTableView* table = m_ui->eventTable;
    const QFontMetrics metrics = table->fontMetrics();
    const int padding = 2 * metrics.averageCharWidth() + 8;
    QHeaderView* header = table->horizontalHeader();
    header->resizeSection(EventLogColumn::Date,
                          metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + padding);
    // The short columns fit the entries on top, measured on a sample so that a
    // long log opens as fast as a short one; an odd long name is cut rather
    // than leaving no room for the description, and can be dragged wider.
    constexpr int kSample = 500;
    const int rows = std::min(m_shown->rowCount(), kSample);
    const int widest = metrics.averageCharWidth() * 28;
    for (int column = EventLogColumn::User; column < EventLogColumn::Description; ++column) {
        // Room for the title and the sort indicator.
        int width = metrics.horizontalAdvance(CEventLogModel::ColumnTitle(column)) + padding + 16;
        for (int row = 0; row < rows && width < widest; ++row) {
            const std::string bytes = CEventLogModel::CellBytes(m_shown->EventAt(row), column);
            width = std::max(width, metrics.horizontalAdvance(FromCp1252(bytes)) + padding);
        }
        header->resizeSection(column, std::min(width, widest));
    }
}
