/*
 * Asks which records to export: all of them, the current view, or the selection, and whether
 * attachments go along. The constructor filters each set to live records once and enables only the
 * choices that have records; "all" also needs allAllowed. It then checks the first enabled choice
 * in the order selection, view, all. Each radio button that turns on re-runs
 * UpdateAttachmentsCheck, which looks at the chosen set through ChosenRecords. After exec(), the
 * caller reads Choice, ChosenRecords and WithAttachments.
 */
#include "workspace/ExportRecordsDlg.h"

#include "model/Record.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_ExportRecordsDlg.h"

#include <QPushButton>
#include <algorithm>

namespace {

// Keeps the given order and drops null and removed records; the result may be empty.
std::vector<CRecord*> LiveRecords(const std::vector<CRecord*>& records)
{
    std::vector<CRecord*> live;
    live.reserve(records.size());
    for (CRecord* record : records)
        if (record && !record->IsRemoved())
            live.push_back(record);
    return live;
}

// Every pointer must be non-null, which LiveRecords output guarantees.
bool AnyAttachment(const std::vector<CRecord*>& records)
{
    return std::any_of(records.begin(), records.end(),
                       [](const CRecord* record) { return record->HasAttachment(); });
}

} // namespace

CExportRecordsDlg::CExportRecordsDlg(const ExportRecordSets& sets, bool allAllowed, bool attachmentsPossible,
                                     QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CExportRecordsDlg>())
    , m_live { LiveRecords(sets.all), LiveRecords(sets.view), LiveRecords(sets.selection) }
    , m_attachmentsPossible(attachmentsPossible)
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::ExportRecordsTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->promptLabel->setText(LoadString(StringId::ExportRecordsPrompt));
    m_ui->allChoice->setText(LoadString(StringId::ExportAllRecords));
    m_ui->viewChoice->setText(LoadString(StringId::ExportViewRecords));
    m_ui->selectionChoice->setText(LoadString(StringId::ExportSelectedRecords));
    m_ui->attachmentsCheck->setText(LoadString(StringId::ExportWithAttachments));

    m_ui->allChoice->setEnabled(allAllowed && !m_live.all.empty());
    m_ui->viewChoice->setEnabled(!m_live.view.empty());
    m_ui->selectionChoice->setEnabled(!m_live.selection.empty());
    // The selection first, as the user most likely selected what to export.
    QRadioButton* initial = nullptr;
    // The first enabled choice in this order wins. When none is enabled, nothing is checked.
    for (QRadioButton* choice : { m_ui->selectionChoice, m_ui->viewChoice, m_ui->allChoice }) {
        if (choice->isEnabled()) {
            initial = choice;
            break;
        }
    }
    if (initial)
        initial->setChecked(true);
    // With no set available, OK stays disabled and only Cancel can close the dialog.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(initial != nullptr);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);

    // The box starts disabled and unticked. If the first choice has an attachment,
    // UpdateAttachmentsCheck then sees a change and offers the box ticked; otherwise it returns
    // early.
    m_ui->attachmentsCheck->setEnabled(false);
    m_ui->attachmentsCheck->setChecked(false);
    UpdateAttachmentsCheck();
    for (QRadioButton* choice : { m_ui->allChoice, m_ui->viewChoice, m_ui->selectionChoice })
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateAttachmentsCheck();
        });
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CExportRecordsDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CExportRecordsDlg::reject);
    if (initial)
        initial->setFocus();
    setMinimumWidth(340);
    adjustSize();
}

CExportRecordsDlg::~CExportRecordsDlg() = default;

ExportChoice CExportRecordsDlg::Choice() const
{
    // Selection is also the answer when nothing is checked, which can only happen while OK is
    // disabled.
    if (m_ui->allChoice->isChecked())
        return ExportChoice::AllRecords;
    if (m_ui->viewChoice->isChecked())
        return ExportChoice::CurrentView;
    return ExportChoice::Selection;
}

bool CExportRecordsDlg::WithAttachments() const
{
    // A box that is disabled never counts, even if it were left ticked.
    return m_ui->attachmentsCheck->isEnabled() && m_ui->attachmentsCheck->isChecked();
}

const std::vector<CRecord*>& CExportRecordsDlg::ChosenRecords() const
{
    // A function-local empty vector gives a valid reference to return when no radio button is
    // checked.
    static const std::vector<CRecord*> none;
    if (m_ui->allChoice->isChecked())
        return m_live.all;
    if (m_ui->viewChoice->isChecked())
        return m_live.view;
    if (m_ui->selectionChoice->isChecked())
        return m_live.selection;
    return none;
}

void CExportRecordsDlg::UpdateAttachmentsCheck()
{
    // Offered ticked when it becomes possible, since a user who has attachments
    // usually wants them kept; a choice the user made stays while it is possible.
    const bool possible = m_attachmentsPossible && AnyAttachment(ChosenRecords());
    // The box only reacts when the possibility changes. Moving between two sets that both have
    // attachments keeps the user's untick. Moving to a set without any disables and unticks the
    // box. Moving back enables it ticked again.
    if (possible == m_ui->attachmentsCheck->isEnabled())
        return;
    m_ui->attachmentsCheck->setEnabled(possible);
    m_ui->attachmentsCheck->setChecked(possible);
}
