/*
 * Implements the record editor dialog, which shows one record's type, group, value fields with
 * labels, note, icon and attachment. OpenNew, OpenEdit or OpenDuplicate set the mode and which
 * record is edited, then Fill copies that record into the controls. Edits stay in the controls and
 * in member copies (labels, masks, icon, attachment name and path) until accept. accept checks the
 * selections, the user's permission and that the record still exists, then Save passes to WriteNew
 * or WriteEdit. Both use TakeControls to copy the differences into the record, write it through
 * the item writer, store or remove the attachment, and tell the view; Duplicate and Print reuse
 * this save path.
 */
#include "workspace/DetailViewDlg.h"

#include "exchange/Attachments.h"
#include "model/Cp1252.h"
#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/EditingDialogs.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "ui_DetailViewDlg.h"
#include "workspace/AutoFillRules.h"
#include "workspace/ChooseIconDlg.h"
#include "workspace/CustomRecordDlg.h"
#include "workspace/EntryLimit.h"
#include "workspace/GeneratePasswordDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

// Field 10 holds the modification date; it is stamped, never typed.
constexpr int kDateModField = kFieldCount - 1;
// Fields that may get a date picker.
constexpr int kPickerFields = kFieldCount - 1;

// Matched case-sensitively as substrings of a label, so "Expiry Date:" and "Birthday:" both get a
// picker, while a spelling such as "dAte" does not.
const char* const kDateKeywords[] = { "DATE", "Date", "date", "DAY", "Day", "day" };

// The editor's controls take only what Windows-1252 holds, so the conversion
// never fails here; an empty text is the safe answer if it ever did.
std::string Bytes(const QString& text)
{
    // Used for every value and for the note that is written back into a record.
    return ToCp1252(text).value_or(std::string());
}

// Notes are stored with Windows line ends, as the other clients write them.
QString NoteForBox(const std::string& note)
{
    // For example, a stored "a\r\nb" shows as two lines in the plain-text box; NoteForStore
    // reverses this.
    return FromCp1252(note).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Takes the text by value so that replace can change the copy; each LF becomes CRLF before the
// conversion.
std::string NoteForStore(QString shown)
{
    return Bytes(shown.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

QString WithColon(const std::string& label)
{
    // "User" becomes "User:", and "User:" stays as it is; an empty label stays empty, so an unused
    // row shows no stray colon.
    QString text = FromCp1252(label);
    if (!text.isEmpty() && !text.endsWith(QLatin1Char(':')))
        text += QLatin1Char(':');
    return text;
}

// What a record was before a write, to put it back when the server refused it.
struct RecordSnapshot
{
    // Keeps the custom-fields flag apart from the copied record so that RestoreTo can set it again
    // explicitly.
    explicit RecordSnapshot(const CRecord& record)
        : hadCustomFields(record.HasCustomFields())
    {
        copy.CopyFrom(record);
    }

    void RestoreTo(CRecord& record) const
    {
        record.CopyFrom(copy);
        // Set after CopyFrom, so the record ends with the flag it had when the snapshot was taken,
        // whatever CopyFrom does with it.
        record.SetHasCustomFields(hadCustomFields);
    }

    CRecord copy;
    bool hadCustomFields;
};

} // namespace

// Builds the controls once; the per-record contents come later from OpenNew, OpenEdit or
// OpenDuplicate, and GetRecord is null until one of them has run.
CDetailViewDlg::CDetailViewDlg(CTessarinDesktopView& view, CDatabaseObj& database, const CUserItem* user,
                               QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CDetailViewDlg>())
    , m_view(view)
    , m_database(database)
    , m_user(user)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Detail View"));
    // Modal to the main window only: the browser window "Autofill..." opens
    // must take input while the editor stays open.
    setWindowModality(Qt::WindowModal);
    MarkAsEditingDialog(this);
    m_ui->typeBox->setPlaceholderText(LoadString(StringId::SelectTypeCue));
    m_ui->groupBox->setPlaceholderText(LoadString(StringId::SelectGroupCue));

    const std::size_t fieldBytes = EntryLimits::FieldBytes();
    // Each value box gets a byte limit, the focus filter and a textEdited hook; the filter and the
    // hook both record which box the password button fills.
    for (int i = 0; i < kFieldCount; ++i) {
        QLineEdit* box = ValueBox(i);
        CEntryLimit::Attach(box, fieldBytes);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, i] { m_lastValueBox = i; });
        // Only indices below kPickerFields get a picker, so the last box, which holds the
        // modification date, has none. The pickers start hidden, and ShowLabels shows only those
        // whose label names a date.
        if (i < kPickerFields) {
            QDateEdit* picker = DatePicker(i);
            picker->hide();
            // This is the locale's short format, the same one that PickerDateText writes and
            // ShowLabels parses, so a date passes between box and picker unchanged.
            picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
            // ShowLabels blocks this signal while it sets a picker, so only a user's pick writes
            // text into the box.
            connect(picker, &QDateEdit::userDateChanged, this,
                    [this, i](const QDate& date) { OnDatePicked(i, date); });
        }
    }
    CEntryLimit::Attach(NoteBox(), EntryLimits::NoteBytes());

    connect(m_ui->printButton, &QPushButton::clicked, this, &CDetailViewDlg::OnPrint);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CDetailViewDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CDetailViewDlg::reject);
    connect(m_ui->typeBox, &QComboBox::activated, this, &CDetailViewDlg::OnTypeChosen);
    connect(m_ui->passwordButton, &QPushButton::clicked, this, &CDetailViewDlg::OnPassword);
    connect(m_ui->customButton, &QPushButton::clicked, this, &CDetailViewDlg::OnCustom);
    connect(m_ui->iconButton, &QPushButton::clicked, this, &CDetailViewDlg::OnIcon);
    connect(m_ui->attachmentButton, &QToolButton::clicked, this, &CDetailViewDlg::OnAttachmentButton);
    connect(m_ui->duplicateButton, &QPushButton::clicked, this, &CDetailViewDlg::OnDuplicate);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CDetailViewDlg::OnDelete);
    connect(m_ui->autofillButton, &QPushButton::clicked, this, &CDetailViewDlg::OnAutofill);
    // UpdateButtons also keeps the button disabled in this case; the tooltip tells why.
    if (!IsAutoFillBuilt())
        m_ui->autofillButton->setToolTip(LoadString(StringId::AutoFillNotBuilt));
}

CDetailViewDlg::~CDetailViewDlg() = default;

bool CDetailViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Never consumes an event: it only notes which value box took focus and passes everything on
    // to QDialog.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < kFieldCount; ++i) {
            if (watched == ValueBox(i))
                m_lastValueBox = i;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Opening

void CDetailViewDlg::OpenNew(const CUID& type, const CUID& group)
{
    // The record gets the type item found for the uid; when none is found, m_type falls back to
    // NULL_UID as well.
    m_mode = Mode::New;
    m_record = nullptr;
    m_newRecord = std::make_unique<CRecord>();
    m_newRecord->SetType(TypeOf(type));
    m_newRecord->SetGroupUID(group);
    m_type = TypeOf(type) ? type : NULL_UID;
    Fill();
}

void CDetailViewDlg::OpenEdit(CRecord* record)
{
    m_mode = Mode::Edit;
    // The stored record is edited in place and is not owned here; dropping m_newRecord makes
    // GetRecord return it.
    m_record = record;
    m_newRecord.reset();
    m_type = record->GetTypeUID();
    Fill();
}

void CDetailViewDlg::OpenDuplicate(const CRecord& source)
{
    // The duplicate is a new record, so no stored record may remain selected for it.
    m_record = nullptr;
    m_type = source.GetTypeUID();
    StartDuplicateOf(source);
}

CRecord* CDetailViewDlg::GetRecord() const
{
    // An owned new or duplicate record comes first; once WriteNew has moved it into the database,
    // m_newRecord is empty and the stored record is returned.
    return m_newRecord ? m_newRecord.get() : m_record;
}

void CDetailViewDlg::StartDuplicateOf(const CRecord& source)
{
    m_mode = Mode::Duplicate;
    m_newRecord = std::make_unique<CRecord>();
    // Read before CopyFrom overwrites it.
    const CUID ownLocal = m_newRecord->GetLocalUID();
    m_newRecord->CopyFrom(source);
    m_newRecord->SetLocalUID(ownLocal); // two records never share a local identifier
    // The copy starts unchanged; TakeControls marks it when it is saved.
    m_newRecord->SetChanged(false);
    // Remembered so that WriteNew can copy the source's stored attachment to the new record
    // without a file being chosen.
    m_attachmentSource = source.HasAttachment() ? source.GetUID() : NULL_UID;
    Fill();
    // Runs after Fill so the suffix goes onto the shown text, e.g. "Bank" becomes "Bank Copy"; it
    // is stored only on save.
    QLineEdit* first = ValueBox(0);
    first->setText(first->text() + QStringLiteral(" Copy"));
    first->setFocus();
    first->selectAll();
    m_lastValueBox = 0;
}

void CDetailViewDlg::Fill()
{
    const CRecord& record = *GetRecord();
    FillTypeBox();
    FillGroupBox();
    const CTypeItem* type = TypeOf(record.GetTypeUID());
    // The labels may be the record's own custom ones or those of its type; they are kept in
    // m_labels until save.
    m_labels = record.GetFieldLabels(type);
    // For example, with a 100-byte limit, a stored 140-byte value raises its box's limit to 140,
    // while a 20-byte value leaves it at 100.
    const std::size_t fieldBytes = EntryLimits::FieldBytes();
    for (int i = 0; i < kFieldCount; ++i) {
        // A stored value is never emptied for being longer than this client
        // writes (another client's, or one stored before a master password was
        // set): it is shown whole, and it can shrink but not grow.
        CEntryLimit::Of(ValueBox(i))->SetMaxBytes(std::max(fieldBytes, record.FieldView(i).size()));
        ValueBox(i)->setText(FromCp1252(record.FieldView(i)));
    }
    ShowLabels();
    m_masks = record.GetMasks();
    m_icon = record.GetIcon();
    // m_noteShown is what TakeControls compares against, so a note the user did not touch is never
    // rewritten, even across the CRLF conversion.
    m_noteStored = record.GetNote();
    m_noteShown = NoteForBox(m_noteStored);
    // A note longer than this client writes (stored by another tool) is kept
    // as it is: it can be read here but not changed.
    const bool noteTooLong = m_noteStored.size() > EntryLimits::NoteBytes();
    CEntryLimit::Of(NoteBox())->SetMaxBytes(noteTooLong ? std::size_t(-1) : EntryLimits::NoteBytes());
    NoteBox()->setPlainText(m_noteShown);
    NoteBox()->setReadOnly(noteTooLong);
    m_attachmentName = FromCp1252(record.GetAttachmentName());
    // A file chosen for an earlier record is forgotten.
    m_attachmentPath.clear();
    ShowIcon();
    ShowAttachment();
    UpdateButtons();
    // Resets the target of the password button to the first box.
    m_lastValueBox = 0;
    ValueBox(0)->setFocus();
}

void CDetailViewDlg::FillTypeBox()
{
    QComboBox* box = m_ui->typeBox;
    box->clear();
    // Removed types are left out. Each item carries its uid string as data, and the entry added
    // last opens the type manager (see OnTypeChosen).
    for (const CTypeItem* type : m_database.GetTypes().Types()) {
        if (!type->IsRemoved())
            box->addItem(FromCp1252(type->GetName()), QString::fromStdString(type->GetUID().ToString()));
    }
    box->addItem(LoadString(StringId::EditTypesEntry), QString::fromStdString(EDIT_ENTRY_UID.ToString()));
    // If m_type is not in the list, findData gives -1 and setCurrentIndex(-1) leaves no type
    // selected, which HasSelections then refuses.
    box->setCurrentIndex(box->findData(QString::fromStdString(m_type.ToString())));
}

void CDetailViewDlg::FillGroupBox()
{
    QComboBox* box = m_ui->groupBox;
    box->clear();
    for (const CCategoryItem* group : m_database.GetGroups().Groups()) {
        if (!group->IsRemoved())
            box->addItem(FromCp1252(group->GetName()), QString::fromStdString(group->GetUID().ToString()));
    }
    // As with types, a group that is removed or unknown leaves the box without a selection.
    box->setCurrentIndex(box->findData(QString::fromStdString(GetRecord()->GetGroupUID().ToString())));
}

void CDetailViewDlg::ShowLabels()
{
    for (int i = 0; i < kFieldCount; ++i) {
        const QString label = WithColon(m_labels[std::size_t(i)]);
        FieldLabel(i)->setText(label);
        // A field counts as a date only below kPickerFields and only when its label contains one
        // of the keywords.
        m_isDateField[std::size_t(i)] = i < kPickerFields && IsDateLabel(label);
        if (i >= kPickerFields)
            continue;
        QDateEdit* picker = DatePicker(i);
        picker->setVisible(m_isDateField[std::size_t(i)]);
        if (!m_isDateField[std::size_t(i)])
            continue;
        // Parsed with the picker's own format; an empty or unparsable value sets the picker to
        // today's date, but the box text stays as it is.
        const QDate shown = QLocale().toDate(ValueBox(i)->text(), picker->displayFormat());
        // Keeps setDate from reaching OnDatePicked, which would overwrite the box.
        const QSignalBlocker quiet(picker);
        picker->setDate(shown.isValid() ? shown : QDate::currentDate());
    }
}

void CDetailViewDlg::ShowIcon()
{
    m_ui->iconButton->setIcon(m_view.Icons().Icon(m_icon));
}

void CDetailViewDlg::ShowAttachment()
{
    // One button toggles: with a name it offers removal, and without one it offers to attach a
    // file.
    const bool has = !m_attachmentName.isEmpty();
    m_ui->attachmentName->setText(m_attachmentName);
    m_ui->attachmentButton->setIcon(CRecordIcons::Glyph(has ? "detach" : "attach"));
    m_ui->attachmentButton->setToolTip(
        LoadString(has ? StringId::DeleteAttachment : StringId::AddAttachment));
    m_ui->attachmentButton->setText(LoadString(has ? StringId::DeleteAttachment : StringId::AddAttachment));
}

void CDetailViewDlg::UpdateButtons()
{
    // Delete is offered only for a stored record. Autofill is offered only for the autofill type,
    // and only when that feature is built in.
    m_ui->deleteButton->setEnabled(m_mode == Mode::Edit);
    m_ui->autofillButton->setEnabled(m_type == kAutoFillTypeUID && IsAutoFillBuilt());
}

bool CDetailViewDlg::IsDateLabel(const QString& label)
{
    for (const char* keyword : kDateKeywords) {
        if (label.contains(QLatin1String(keyword), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString CDetailViewDlg::PickerDateText(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

// ---------------------------------------------------------------------------
// Reactions

void CDetailViewDlg::OnTypeChosen(int index)
{
    // activated reports only the user's picks; each item's data holds the uid string that
    // FillTypeBox stored.
    const CUID chosen = CUID::FromString(m_ui->typeBox->itemData(index).toString().toStdString());
    if (chosen == EDIT_ENTRY_UID) {
        // The types may change under the editor: it shows the list afresh and
        // keeps its type while that still exists.
        m_ui->typeBox->setCurrentIndex(m_ui->typeBox->findData(QString::fromStdString(m_type.ToString())));
        m_view.ManageItems(ItemKind::Type, this);
        FillTypeBox();
        return;
    }
    // Picking the current type again keeps any labels the user has customised.
    if (chosen == m_type)
        return;
    m_type = chosen;
    const CTypeItem* type = TypeOf(chosen);
    // A new type replaces the custom labels and masks with its own, or with the defaults when no
    // type item is found.
    for (int i = 0; i < kFieldCount; ++i)
        m_labels[std::size_t(i)] = type ? type->GetFieldText(i) : std::string(DefaultFieldLabel(i));
    m_masks = type ? type->GetMasks() : 0;
    ShowLabels();
    UpdateButtons();
}

void CDetailViewDlg::OnDatePicked(int index, const QDate& date)
{
    // The box gets the locale's short-format text of the picked date.
    ValueBox(index)->setText(PickerDateText(date));
    m_lastValueBox = index;
}

void CDetailViewDlg::OnPassword()
{
    // Fills the box that was last focused or edited, which is the first box after Fill. A
    // read-only box, a cancelled generation or an empty password leaves the box untouched.
    QLineEdit* box = ValueBox(m_lastValueBox);
    if (!box || box->isReadOnly())
        return;
    CGeneratePasswordDlg generator(m_user, this);
    if (generator.exec() != QDialog::Accepted || generator.GetPassword().isEmpty())
        return;
    box->setText(generator.GetPassword());
    box->setFocus();
    box->selectAll();
}

void CDetailViewDlg::OnCustom()
{
    const CTypeItem* type = TypeOf(m_type);
    // The type's own labels and masks, or the defaults when there is no type, are passed alongside
    // the editor's current ones.
    CustomFields ofType;
    for (int i = 0; i < kFieldCount; ++i)
        ofType.labels[std::size_t(i)] = type ? type->GetFieldText(i) : std::string(DefaultFieldLabel(i));
    ofType.masks = type ? type->GetMasks() : 0;
    CCustomRecordDlg dialog({ m_labels, m_masks }, ofType, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.IsChanged())
        return;
    // Taken into the record when it is saved, like everything else here.
    m_labels = dialog.GetFields().labels;
    m_masks = dialog.GetFields().masks;
    ShowLabels();
}

void CDetailViewDlg::OnIcon()
{
    // The count is compared even when the chooser is cancelled, so custom icons added inside it
    // always reach the view.
    const std::size_t customBefore = m_view.CustomIcons().GetCount();
    CChooseIconDlg dialog(m_view.CustomIcons(), m_icon, this);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (m_view.CustomIcons().GetCount() != customBefore)
        m_view.IconsAdded();
    if (!chosen)
        return;
    m_icon = uint16_t(dialog.GetSelectedIcon());
    ShowIcon();
}

std::function<QString(QWidget*)>& CDetailViewDlg::FileChooser()
{
    // A hook shared by the whole process; when set, OnAttachmentButton uses the path it returns
    // instead of opening a file dialog.
    static std::function<QString(QWidget*)> chooser;
    return chooser;
}

void CDetailViewDlg::OnAttachmentButton()
{
    if (!m_attachmentName.isEmpty()) {
        MessageRequest question { this,
                                  LoadString(StringId::DeleteAttachmentQuestion),
                                  {},
                                  MessageIcon::Warning,
                                  MessageButtons::YesNo };
        if (ShowMessage(question) != MessageAnswer::Yes)
            return;
        // Only the name and path are cleared here; WriteEdit removes the stored attachment when
        // the empty name is saved.
        m_attachmentName.clear();
        m_attachmentPath.clear();
        ShowAttachment();
        return;
    }
    const QString path = FileChooser()
        ? FileChooser()(this)
        : QFileDialog::getOpenFileName(this, LoadString(StringId::AddAttachment), {},
                                       LoadString(StringId::AllFilesFilter));
    // An empty path means the choice was cancelled.
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    // The size is checked first, then the name: the name must fit Windows-1252 to be stored, and
    // the message puts the first unsupported character in place of "%s".
    if (file.size() > kMaxAttachmentBytes) {
        ShowMessage(this, LoadString(StringId::AttachmentTooLarge), MessageIcon::Warning);
        return;
    }
    const auto offender = FindNonCp1252Character(file.fileName());
    if (offender) {
        ShowMessage(this,
                    LoadString(StringId::CharacterNotSupported)
                        .replace(QStringLiteral("%s"), DescribeCodePoint(offender->codePoint)),
                    MessageIcon::Warning);
        return;
    }
    // Nothing is read yet; the path is kept until Save stores the file.
    m_attachmentPath = path;
    m_attachmentName = file.fileName();
    ShowAttachment();
}

void CDetailViewDlg::OnDuplicate()
{
    // Checks the selections, then the right to add the copy, then the right to save what is shown,
    // so that nothing is written unless all of them allow it.
    if (!HasSelections()) {
        ShowMessage(this, LoadString(StringId::SelectGroupAndTypeFirst), MessageIcon::Warning);
        return;
    }
    if (!MayDo(Permission::Add, ChosenGroup())) {
        ShowMessage(this, RefusalMessage(Refusal::DuplicateRecord));
        return;
    }
    // The record shown is saved first: that needs the right to save it.
    if (!MayDo(m_mode == Mode::Edit ? Permission::Edit : Permission::Add, ChosenGroup())) {
        ShowMessage(this, RefusalMessage(Refusal::AddEditRecord));
        return;
    }
    if (!Save()) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // Save can succeed without a stored record, because WriteNew drops a new record that has no
    // values and leaves m_record null.
    CRecord* saved = m_record;
    if (!saved) // a blank new record: there is nothing to copy
        return;
    // The saved record must still be known to the writer before it is copied.
    if (!m_database.GetItemWriter().ItemExists(ItemKind::Record, saved)) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // Clearing m_record makes the duplicate new, so Delete is disabled and the next save adds it.
    m_record = nullptr;
    m_type = saved->GetTypeUID();
    StartDuplicateOf(*saved);
}

void CDetailViewDlg::OnDelete()
{
    if (!m_record)
        return;
    if (!MayDo(Permission::Delete, m_record->GetGroupUID())) {
        ShowMessage(this, RefusalMessage(Refusal::DeleteRecord));
        return;
    }
    MessageRequest question {
        this, LoadString(StringId::DeleteItemsQuestion), {}, MessageIcon::Question, MessageButtons::YesNo
    };
    // Makes No the default answer to the delete question.
    question.noIsDefault = true;
    if (ShowMessage(question) != MessageAnswer::Yes)
        return;
    // The main view deletes the record (its selected one) once the editor is closed.
    done(kDeletedResult);
}

void CDetailViewDlg::OnAutofill()
{
    // What the boxes show, saved or not: in new mode there is no stored record
    // yet, and the view's selection may be another one.
    m_view.AutoFill({ ValueBox(1)->text(), ValueBox(2)->text(), ValueBox(3)->text() }, this);
}

void CDetailViewDlg::OnPrint()
{
    // Printed is what is stored: OK first, and the caller prints once the
    // editor is closed.
    m_printRequested = true;
    // accept closes the dialog only after a successful save; each refusal or failure returns with
    // the dialog still visible.
    accept();
    if (isVisible()) // refused or failed: the editor stays open, nothing is printed
        m_printRequested = false;
}

// ---------------------------------------------------------------------------
// OK and saving

void CDetailViewDlg::accept()
{
    // The checks run in order (selections, permission, existence, empty new record), and each one
    // shows its message and keeps the dialog open.
    if (!HasSelections()) {
        ShowMessage(this, LoadString(StringId::SelectGroupAndTypeFirst), MessageIcon::Warning);
        return;
    }
    // A stored record needs the edit right, while a new or duplicate one needs the add right, both
    // in the group chosen in the box rather than the record's former group.
    const int bit = m_mode == Mode::Edit ? Permission::Edit : Permission::Add;
    if (!MayDo(bit, ChosenGroup())) {
        ShowMessage(this, RefusalMessage(Refusal::AddEditRecord));
        return;
    }
    // An edited record that the writer no longer finds is not written.
    if (m_mode == Mode::Edit && !m_database.GetItemWriter().ItemExists(ItemKind::Record, m_record)) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // A new record without values is never written; rather than drop a note or
    // a chosen file without a word, the user is asked to fill in a field.
    if (m_mode != Mode::Edit && !HasValues() && HasOtherContent()) {
        ShowMessage(this, LoadString(StringId::NewRecordWithoutValues), MessageIcon::Warning);
        ValueBox(0)->setFocus();
        return;
    }
    // A failed save keeps the dialog open with everything typed, so nothing is
    // lost while the user reloads or tries again.
    if (!Save()) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    QDialog::accept();
}

void CDetailViewDlg::reject()
{
    // Drops an unsaved new or duplicate record. An edited record is changed only by Save, so a
    // cancel has nothing to undo.
    m_newRecord.reset();
    QDialog::reject();
}

bool CDetailViewDlg::HasSelections() const
{
    // An index of -1 means that no item is selected.
    return m_ui->typeBox->currentIndex() >= 0 && m_ui->groupBox->currentIndex() >= 0;
}

CUID CDetailViewDlg::ChosenType() const
{
    const int index = m_ui->typeBox->currentIndex();
    // With no selection, the result is NULL_UID.
    return index < 0 ? NULL_UID : CUID::FromString(m_ui->typeBox->itemData(index).toString().toStdString());
}

CUID CDetailViewDlg::ChosenGroup() const
{
    const int index = m_ui->groupBox->currentIndex();
    return index < 0 ? NULL_UID : CUID::FromString(m_ui->groupBox->itemData(index).toString().toStdString());
}

bool CDetailViewDlg::MayDo(int bit, const CUID& group) const
{
    // With no user, every action is refused.
    return m_user && m_user->CanDo(Permission::KindRecord, bit, m_database.GetGroups().FindGroup(group));
}

const CTypeItem* CDetailViewDlg::TypeOf(const CUID& uid) const
{
    return m_database.GetTypes().FindType(uid);
}

bool CDetailViewDlg::TakeControls(CRecord& record) const
{
    // Copies each control into the record only where it differs, and reports whether anything did.
    bool changed = false;
    const CUID type = ChosenType();
    if (type != record.GetTypeUID()) {
        record.SetTypeUID(type);
        changed = true;
    }
    const CUID group = ChosenGroup();
    if (group != record.GetGroupUID()) {
        record.SetGroupUID(group);
        changed = true;
    }
    // The modification field is skipped here and is stamped only when something changed, so an
    // unchanged record keeps its old date.
    for (int i = 0; i < kDateModField; ++i) {
        std::string value = Bytes(ValueBox(i)->text());
        if (value != record.FieldView(i)) {
            record.SetFieldText(i, std::move(value));
            changed = true;
        }
    }
    const CTypeItem* typeItem = TypeOf(type);
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& label = m_labels[std::size_t(i)];
        if (label != record.GetFieldLabel(i, typeItem, false)) {
            record.SetFieldLabel(i, typeItem, label);
            changed = true;
        }
    }
    if (m_masks != record.GetMasks()) {
        record.SetMasks(m_masks);
        changed = true;
    }
    if (m_icon != record.GetIcon()) {
        record.SetIcon(m_icon);
        changed = true;
    }
    const QString note = CEntryLimit::NoteText(*NoteBox());
    if (note != m_noteShown) {
        record.SetNote(NoteForStore(note));
        changed = true;
    }
    // Attachment changes are only detected here; the caller stores or removes the file afterwards.
    if (m_attachmentName != FromCp1252(record.GetAttachmentName()) || !m_attachmentPath.isEmpty())
        changed = true;
    if (changed) {
        record.SetChanged(true);
        record.SetFieldText(kDateModField, DateForms::TodayDisplayDate());
        // Runs after the type and labels are set, so the custom flag is judged against the final
        // type.
        record.UpdateCustomFlag(typeItem);
    }
    return changed;
}

bool CDetailViewDlg::HasValues() const
{
    // Includes the last box; for a new record it is empty until WriteNew stamps it.
    for (int i = 0; i < kFieldCount; ++i) {
        if (!ValueBox(i)->text().isEmpty())
            return true;
    }
    return false;
}

bool CDetailViewDlg::HasOtherContent() const
{
    return !NoteBox()->toPlainText().isEmpty() || !m_attachmentName.isEmpty();
}

bool CDetailViewDlg::Save()
{
    // The mode, not GetRecord, decides which path is taken; after WriteNew succeeds, the mode is
    // Edit.
    return m_mode == Mode::Edit ? WriteEdit() : WriteNew();
}

bool CDetailViewDlg::WriteNew()
{
    CRecord& record = *m_newRecord;
    // Judged before the date stamp fills field 10: a record without values is
    // not written (a load leaves such records out, so it would vanish anyway).
    if (!HasValues()) {
        m_newRecord.reset();
        m_record = nullptr;
        return true;
    }
    TakeControls(record);
    // A copied record keeps the source's uid only if CopyFrom carried it; a new record gets a
    // generated one when its uid is null.
    if (record.GetUID().IsNull())
        record.SetUID(GenerateUID());
    CItemWriter& writer = m_database.GetItemWriter();
    // A copied attachment row arrives only with the copy below.
    const bool copiesAttachment = !m_attachmentSource.IsNull() && m_attachmentPath.isEmpty()
        && m_attachmentName == FromCp1252(record.GetAttachmentName()) && record.HasAttachment();
    // Unless the source's attachment carries over unchanged, the inherited name and key are
    // cleared before the add, so the new row never points at another record's file; a newly chosen
    // file is stored afterwards.
    if (!copiesAttachment) {
        record.SetAttachmentName({});
        record.SetAttachmentKey({});
    }
    // On failure the record stays owned in m_newRecord and the mode stays as it was, so OK can try
    // again.
    if (!writer.WriteItem(WriteAction::Add, ItemKind::Record, &record))
        return false;
    // Ownership passes to the database here, so m_newRecord is empty after this line.
    CRecord* added = m_database.GetRecords().AddRecord(std::move(m_newRecord));
    // From here on the record is the safe's: a retry updates it.
    m_mode = Mode::Edit;
    m_record = added;
    bool attached = true;
    // The copy is attempted only after the new row exists.
    if (copiesAttachment && !writer.CopyAttachment(m_attachmentSource, added->GetUID())) {
        // The copy has no attachment after all: its flag must not say otherwise.
        added->SetAttachmentName({});
        added->SetAttachmentKey({});
        // Writes the cleared name and key so that the stored row matches memory.
        writer.WriteItem(WriteAction::Change, ItemKind::Record, added);
        m_attachmentName.clear();
        ShowAttachment();
        attached = false;
    }
    if (!m_attachmentPath.isEmpty())
        attached = StoreChosenFile(*added);
    // Cleared so that a later save does not copy the attachment again.
    m_attachmentSource = NULL_UID;
    m_view.OnRecordAdded(added, true);
    // Shows the date that TakeControls stamped.
    ValueBox(kDateModField)->setText(FromCp1252(added->FieldView(kDateModField)));
    UpdateButtons();
    // False when the record was stored but its attachment was not; accept then keeps the dialog
    // open, and a retry goes through WriteEdit.
    return attached;
}

bool CDetailViewDlg::WriteEdit()
{
    CRecord& record = *m_record;
    // Taken before TakeControls changes the record, so a refused write can restore every field and
    // flag.
    const RecordSnapshot before(record);
    if (!TakeControls(record))
        return true; // nothing changed: nothing is written or logged
    CItemWriter& writer = m_database.GetItemWriter();
    if (!writer.WriteItem(WriteAction::Change, ItemKind::Record, &record)) {
        // The server keeps the former values; so does memory.
        before.RestoreTo(record);
        return false;
    }
    // A newly chosen file replaces the stored one; an emptied name removes it.
    bool attached = true;
    // A chosen path takes precedence; otherwise an emptied name with an attachment still stored
    // means the attachment is removed.
    if (!m_attachmentPath.isEmpty())
        attached = StoreChosenFile(record);
    else if (record.HasAttachment() && m_attachmentName.isEmpty())
        attached = RemoveStoredAttachment(record);
    ValueBox(kDateModField)->setText(FromCp1252(record.FieldView(kDateModField)));
    // Updated so that the next save compares against the note just written.
    m_noteShown = CEntryLimit::NoteText(*NoteBox());
    m_view.OnRecordChanged(&record);
    return attached;
}

// ---------------------------------------------------------------------------
// Attachments

// A fresh key for every file; on failure the record keeps what it had, and
// the editor keeps the chosen file so that OK can try again.
bool CDetailViewDlg::StoreChosenFile(CRecord& record)
{
    // On failure m_attachmentPath survives, so the next Save tries to store the file again.
    if (!StoreAttachment(m_database.GetItemWriter(), record, m_attachmentPath))
        return false;
    m_attachmentPath.clear();
    // The name is read back from the record, so the box shows what was stored.
    m_attachmentName = FromCp1252(record.GetAttachmentName());
    ShowAttachment();
    return true;
}

bool CDetailViewDlg::RemoveStoredAttachment(CRecord& record)
{
    // The writer's result is turned into success or failure, which WriteEdit passes on to accept.
    return bool(RemoveAttachment(m_database.GetItemWriter(), record));
}

// ---------------------------------------------------------------------------
// Parts

QLineEdit* CDetailViewDlg::ValueBox(int index) const
{
    QLineEdit* const boxes[]
        = { m_ui->valueBox1, m_ui->valueBox2, m_ui->valueBox3, m_ui->valueBox4, m_ui->valueBox5,
            m_ui->valueBox6, m_ui->valueBox7, m_ui->valueBox8, m_ui->valueBox9, m_ui->valueBox10 };
    // An index outside the range gives nullptr, which OnPassword checks for.
    return index >= 0 && index < kFieldCount ? boxes[index] : nullptr;
}

QLabel* CDetailViewDlg::FieldLabel(int index) const
{
    QLabel* const labels[]
        = { m_ui->fieldLabel1, m_ui->fieldLabel2, m_ui->fieldLabel3, m_ui->fieldLabel4, m_ui->fieldLabel5,
            m_ui->fieldLabel6, m_ui->fieldLabel7, m_ui->fieldLabel8, m_ui->fieldLabel9, m_ui->fieldLabel10 };
    return index >= 0 && index < kFieldCount ? labels[index] : nullptr;
}

QDateEdit* CDetailViewDlg::DatePicker(int index) const
{
    QDateEdit* const pickers[]
        = { m_ui->datePicker1, m_ui->datePicker2, m_ui->datePicker3, m_ui->datePicker4, m_ui->datePicker5,
            m_ui->datePicker6, m_ui->datePicker7, m_ui->datePicker8, m_ui->datePicker9 };
    // There is one picker fewer than value boxes, because the last field has none; indices outside
    // the range give nullptr.
    return index >= 0 && index < kPickerFields ? pickers[index] : nullptr;
}

QPlainTextEdit* CDetailViewDlg::NoteBox() const
{
    return m_ui->noteBox;
}

QLineEdit* CDetailViewDlg::AttachmentNameBox() const
{
    return m_ui->attachmentName;
}
