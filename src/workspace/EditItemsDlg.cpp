/*
 * Lists the safe's types or its groups, one kind per dialog, by name, and lets the user add, edit,
 * delete and (groups only) duplicate them. Each action checks the current user's right for the
 * dialog's kind, runs a define dialog, writes through the database's item writer, and only after a
 * successful write changes the item in memory, the list entry, the main view and the event log.
 * Each list entry carries its item's UID as text, and SelectedItem and EntryOf find items and
 * entries through it. Deleting gathers the item's live records, asks for confirmation or a backup,
 * runs a delete job and then marks records and item removed.
 */
#include "workspace/EditItemsDlg.h"

#include "app/TessarinDesktopApp.h"
#include "exchange/LogEvents.h"
#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/EditingDialogs.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "security/WipeSecret.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "ui_EditItemsDlg.h"
#include "workspace/DefineCategoryDlg.h"
#include "workspace/DefineTypeDlg.h"
#include "workspace/DeleteItemJob.h"
#include "workspace/ExportWriting.h"
#include "workspace/GetExportPasswordDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// The data role holding each entry's UID as text; AddEntry writes it and UidOf reads it, so both
// must use this role.
constexpr int kUidRole = Qt::UserRole;

// The list keeps names in alphabetical order, whatever their letter case.
class NameEntry : public QListWidgetItem
{
public:
    using QListWidgetItem::QListWidgetItem;
    // Used by the list's sorting, enabled in the constructor, so "apple" comes before "Banana"
    // even though a plain comparison puts uppercase letters first.
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

// Every kind other than Type is asked about as a group.
PermissionClass ClassOf(ItemKind kind)
{
    return kind == ItemKind::Type ? Permission::KindType : Permission::KindGroup;
}

// Reads back the UID that AddEntry stored on the entry.
CUID UidOf(const QListWidgetItem& entry)
{
    return CUID::FromString(entry.data(kUidRole).toString().toStdString());
}

// Applies the join and leave choices from the group dialog to the users in memory, keyed by the
// group's UID as text; changes without a user are skipped. Callers run it only after the group was
// written.
void ApplyMembershipChanges(const std::vector<MembershipChange>& changes, const CUID& group)
{
    const std::string id = group.ToString();
    for (const MembershipChange& change : changes) {
        if (!change.user)
            continue;
        if (change.join)
            change.user->AddGroupId(id);
        else
            change.user->RemoveGroupId(id);
    }
}

// Gives a new type its identifier, writes it and takes it into the type list,
// the main view and the event log. The type added, or null after telling why not.
CTypeItem* WriteNewType(CTessarinDesktopApp& app, CTessarinDesktopView& view, QWidget* parent,
                        std::unique_ptr<CTypeItem> type, StringId failure)
{
    CDatabaseObj& database = app.GetDatabase();
    // The UID is set before the write, so the server and AddWithUID file the type under the same
    // identifier.
    type->SetUID(GenerateUID());
    if (!database.GetItemWriter().WriteItem(WriteAction::Add, ItemKind::Type, type.get())) {
        ShowMessage(parent, LoadString(failure), MessageIcon::Error);
        return nullptr;
    }
    // The type list hands back a base pointer; the cast relies on it being the CTypeItem just
    // moved in.
    auto* added = static_cast<CTypeItem*>(database.GetTypes().AddWithUID(std::move(type)));
    if (!added)
        return nullptr;
    view.OnTypeAdded(added);
    app.LogItemEvent(LogEntry::AddType, added->GetName());
    return added;
}

} // namespace

// The Duplicate button is shown only for groups, and sorting is on before Fill, so each entry
// lands at its sorted row.
CEditItemsDlg::CEditItemsDlg(ItemKind kind, CTessarinDesktopApp& app, CTessarinDesktopView& view,
                             QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CEditItemsDlg>())
    , m_kind(kind)
    , m_app(app)
    , m_view(view)
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(kind == ItemKind::Type ? StringId::EditTypesTitle : StringId::EditGroupsTitle));
    setWindowIcon(ApplicationIcon());
    MarkAsEditingDialog(this);
    m_ui->doneButton->setText(LoadString(StringId::DoneButton));
    m_ui->newButton->setText(LoadString(StringId::NewItemButton));
    m_ui->editButton->setText(LoadString(StringId::EditItemButton));
    m_ui->deleteButton->setText(LoadString(StringId::DeleteItemButton));
    m_ui->duplicateButton->setText(LoadString(StringId::DuplicateButton));
    m_ui->duplicateButton->setVisible(kind == ItemKind::Group);
    m_ui->itemList->setSortingEnabled(true);

    connect(m_ui->doneButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->newButton, &QPushButton::clicked, this, &CEditItemsDlg::NewItem);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CEditItemsDlg::EditItem);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CEditItemsDlg::DeleteItem);
    connect(m_ui->duplicateButton, &QPushButton::clicked, this, &CEditItemsDlg::DuplicateItem);
    connect(m_ui->itemList, &QListWidget::itemSelectionChanged, this, &CEditItemsDlg::UpdateButtons);
    // EditItem itself returns when nothing is selected and checks the Edit right, so a double
    // click goes through the same checks as the button.
    connect(m_ui->itemList, &QListWidget::itemDoubleClicked, this, [this] { EditItem(); });
    // After Fill nothing is selected, so UpdateButtons starts Edit, Delete and Duplicate disabled.
    Fill();
    UpdateButtons();
}

CEditItemsDlg::~CEditItemsDlg() = default;

QListWidget* CEditItemsDlg::List() const
{
    return m_ui->itemList;
}

// The names come in list order, which the sorting keeps alphabetical regardless of case.
QStringList CEditItemsDlg::Names() const
{
    QStringList names;
    for (int row = 0; row < m_ui->itemList->count(); ++row)
        names << m_ui->itemList->item(row)->text();
    return names;
}

// The match is exact and case-sensitive; when names repeat, the first match is made current.
bool CEditItemsDlg::SelectName(const QString& name)
{
    const QList<QListWidgetItem*> found = m_ui->itemList->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_ui->itemList->setCurrentItem(found.first());
    return true;
}

// Searches all of the dialog's descendants by object name; null when none has it.
QPushButton* CEditItemsDlg::Button(const char* objectName) const
{
    return findChild<QPushButton*>(QLatin1String(objectName));
}

// Removed items and items with a null UID are left out, so every entry maps to a live item through
// its UID.
void CEditItemsDlg::Fill()
{
    CDatabaseObj& database = m_app.GetDatabase();
    // Both branches are cast to the common base so the conditional has one type.
    const CObjectList& items = m_kind == ItemKind::Type
        ? static_cast<const CObjectList&>(database.GetTypes())
        : static_cast<const CObjectList&>(database.GetGroups());
    for (const auto& item : items.GetItems()) {
        if (!item->IsRemoved() && !item->GetUID().IsNull())
            AddEntry(*item);
    }
}

// Names are stored as Cp1252 and converted for display; the list takes the new entry and, with
// sorting on, places it at its sorted row.
QListWidgetItem* CEditItemsDlg::AddEntry(const CBaseItem& item)
{
    auto* entry = new NameEntry(FromCp1252(item.GetName()));
    entry->setData(kUidRole, QString::fromStdString(item.GetUID().ToString()));
    m_ui->itemList->addItem(entry);
    return entry;
}

// A linear scan comparing stored UIDs; null when no entry holds the UID.
QListWidgetItem* CEditItemsDlg::EntryOf(const CUID& uid) const
{
    for (int row = 0; row < m_ui->itemList->count(); ++row) {
        if (UidOf(*m_ui->itemList->item(row)) == uid)
            return m_ui->itemList->item(row);
    }
    return nullptr;
}

// Deleting the entry takes it out of the list; adding it again puts a renamed item at its new
// sorted place and selects it.
void CEditItemsDlg::Resort(const CBaseItem& item)
{
    delete EntryOf(item.GetUID());
    m_ui->itemList->setCurrentItem(AddEntry(item));
}

void CEditItemsDlg::UpdateButtons()
{
    // The buttons follow whether the selection maps to a type or group found in the database, not
    // merely whether a row is selected.
    const bool selected = SelectedItem() != nullptr;
    m_ui->editButton->setEnabled(selected);
    m_ui->deleteButton->setEnabled(selected);
    m_ui->duplicateButton->setEnabled(selected);
}

// Only the first selected entry counts; null when nothing is selected or its UID is not found in
// the type or group list.
CBaseItem* CEditItemsDlg::SelectedItem() const
{
    const QList<QListWidgetItem*> selected = m_ui->itemList->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const CUID uid = UidOf(*selected.first());
    CDatabaseObj& database = m_app.GetDatabase();
    if (m_kind == ItemKind::Type)
        return database.GetTypes().FindType(uid);
    return database.GetGroups().FindGroup(uid);
}

// Without a current user nothing is allowed.
bool CEditItemsDlg::MayDo(int bit) const
{
    const CUserItem* user = m_app.GetCurrentUser();
    return user && user->CanDo(ClassOf(m_kind), bit, nullptr);
}

// False for types, since the cast to a group fails, and when there is no current user.
bool CEditItemsDlg::IsOwnPersonalGroup(const CBaseItem& item) const
{
    const CUserItem* user = m_app.GetCurrentUser();
    const auto* group = dynamic_cast<const CCategoryItem*>(&item);
    return user && group && group->IsPersonalGroupOf(user->GetUserName());
}

// ---------------------------------------------------------------------------
// New

void CEditItemsDlg::NewItem()
{
    if (m_kind == ItemKind::Type)
        NewType();
    else
        NewGroup();
}

// Static, so it can add a type without this dialog. It refuses without the Add right, runs the
// type dialog on an empty type in add mode, and returns null when refused, cancelled, left without
// a result, or not written.
CTypeItem* CEditItemsDlg::AddType(CTessarinDesktopApp& app, CTessarinDesktopView& view, QWidget* parent,
                                  StringId failure)
{
    const CUserItem* user = app.GetCurrentUser();
    if (!user || !user->CanDo(Permission::KindType, Permission::Add, nullptr)) {
        ShowMessage(parent, RefusalMessage(Refusal::AddTypeGroup));
        return nullptr;
    }
    const CTypeItem empty;
    CDefineTypeDlg define(empty, app.GetDatabase(), view, parent);
    define.SetAddMode(true);
    if (define.exec() != QDialog::Accepted || !define.GetEditedType())
        return nullptr;
    auto type = std::make_unique<CTypeItem>();
    // The edited type is copied into a fresh object that WriteNewType then takes over.
    type->CopyFrom(*define.GetEditedType());
    return WriteNewType(app, view, parent, std::move(type), failure);
}

void CEditItemsDlg::NewType()
{
    // A type that was written gets its entry, which is then selected.
    if (CTypeItem* added = AddType(m_app, m_view, this))
        m_ui->itemList->setCurrentItem(AddEntry(*added));
}

void CEditItemsDlg::NewGroup()
{
    if (!MayDo(Permission::Add)) {
        ShowMessage(this, RefusalMessage(Refusal::AddTypeGroup));
        return;
    }
    // A new group starts empty and with an empty name.
    DefineNewGroup(std::make_unique<CCategoryItem>(), QString());
}

// Shared by new and duplicated groups. Order: dialog, merge, name, write, memberships, then list
// and view; a refused write drops the group object and tells the user.
void CEditItemsDlg::DefineNewGroup(std::unique_ptr<CCategoryItem> group, const QString& name)
{
    CDatabaseObj& database = m_app.GetDatabase();
    CDefineCategoryDlg define(*group, database, m_app.GetUserList(), m_app.GetCurrentUser(), this);
    define.SetAddMode(true);
    define.SetName(name);
    if (define.exec() != QDialog::Accepted)
        return;
    // Done before the write, so what the server receives already includes the merge.
    group->MergeSubgroupMembers(database.GetGroups());
    group->SetName(define.GetName());
    group->SetChanged(true);
    if (!database.GetItemWriter().WriteItem(WriteAction::Add, ItemKind::Group, group.get())) {
        ShowMessage(this, LoadString(StringId::GroupNotCreated), MessageIcon::Error);
        return;
    }
    // Memberships go to the users only after the server took the group, keyed by the UID the group
    // carries after the write.
    ApplyMembershipChanges(define.GetMembershipChanges(), group->GetUID());
    auto* added = static_cast<CCategoryItem*>(database.GetGroups().AddWithUID(std::move(group)));
    if (!added)
        return;
    m_ui->itemList->setCurrentItem(AddEntry(*added));
    m_view.OnGroupAdded(added);
    m_app.LogItemEvent(LogEntry::AddGroup, added->GetName());
}

// ---------------------------------------------------------------------------
// Edit

void CEditItemsDlg::EditItem()
{
    // Checks go in this order: a selection, the Edit right, types straight to EditType, the user's
    // own personal group refused, other groups to EditGroup.
    CBaseItem* item = SelectedItem();
    if (!item)
        return;
    if (!MayDo(Permission::Edit)) {
        ShowMessage(this, RefusalMessage(Refusal::EditTypeGroup));
        return;
    }
    if (auto* type = dynamic_cast<CTypeItem*>(item)) {
        EditType(*type);
        return;
    }
    if (IsOwnPersonalGroup(*item)) {
        ShowMessage(this, RefusalMessage(Refusal::EditPersonalGroup));
        return;
    }
    if (auto* group = dynamic_cast<CCategoryItem*>(item))
        EditGroup(*group);
}

void CEditItemsDlg::EditType(CTypeItem& type)
{
    CDatabaseObj& database = m_app.GetDatabase();
    CDefineTypeDlg define(type, database, m_view, this);
    // A cancelled dialog or one that reports no change writes nothing.
    if (define.exec() != QDialog::Accepted || !define.IsChanged())
        return;
    // "Create new instead" starts an ordinary new type and leaves the edited one alone.
    if (define.IsCreateNewInstead()) {
        NewType();
        return;
    }
    if (define.IsNewTypeCreated()) {
        // Creating a new type from the edit dialog needs the Add right on top of the Edit right
        // EditItem already checked.
        if (!MayDo(Permission::Add)) {
            ShowMessage(this, RefusalMessage(Refusal::AddTypeGroup));
            return;
        }
        if (CTypeItem* added
            = WriteNewType(m_app, m_view, this, define.TakeNewType(), StringId::TypeNotCreated))
            m_ui->itemList->setCurrentItem(AddEntry(*added));
        return;
    }
    CTypeItem* edited = define.GetEditedType();
    if (!edited)
        return;
    // Memory follows only what the server took.
    if (!database.GetItemWriter().WriteItem(WriteAction::Change, ItemKind::Type, edited)) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // The live type takes the edited content only after the server accepted it.
    type.CopyFrom(*edited);
    type.SetChanged(true);
    // Records of the type are updated only when labels, masks or the icon changed, and get the
    // changed bits.
    if (define.GetChangedLabels() != 0 || define.GetChangedMasks() != 0 || define.IsIconChanged())
        database.GetRecords().ApplyTypeChange(type, define.GetChangedLabels(), define.GetChangedMasks(),
                                              define.IsIconChanged());
    // Resort re-places the entry, since the name may have changed.
    Resort(type);
    m_view.OnTypeChanged(&type);
    m_app.LogItemEvent(LogEntry::EditType, type.GetName());
}

void CEditItemsDlg::EditGroup(CCategoryItem& group)
{
    CDatabaseObj& database = m_app.GetDatabase();
    // The dialog works on a copy: a refused write leaves the group as it was.
    CCategoryItem edited;
    edited.CopyFrom(group);
    edited.CopyLinksAndRights(group);
    CDefineCategoryDlg define(edited, database, m_app.GetUserList(), m_app.GetCurrentUser(), this);
    define.SetName(FromCp1252(group.GetName()));
    if (define.exec() != QDialog::Accepted)
        return;
    edited.MergeSubgroupMembers(database.GetGroups());
    edited.SetName(define.GetName());
    if (!database.GetItemWriter().WriteItem(WriteAction::Change, ItemKind::Group, &edited)) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    // Only after the write does the live group take the copy's content, links and rights, and only
    // then are memberships applied.
    group.CopyFrom(edited);
    group.CopyLinksAndRights(edited);
    group.SetChanged(true);
    ApplyMembershipChanges(define.GetMembershipChanges(), group.GetUID());
    Resort(group);
    m_view.OnGroupChanged(&group);
    m_app.LogItemEvent(LogEntry::EditGroup, group.GetName());
}

// ---------------------------------------------------------------------------
// Duplicate

void CEditItemsDlg::DuplicateItem()
{
    // The cast fails for types, so this only ever duplicates groups.
    auto* source = dynamic_cast<CCategoryItem*>(SelectedItem());
    if (!source)
        return;
    const CUserItem* user = m_app.GetCurrentUser();
    if (!user || !user->CanDo(Permission::KindGroup, Permission::Add, nullptr)) {
        ShowMessage(this, RefusalMessage(Refusal::CreateGroup));
        return;
    }
    if (IsOwnPersonalGroup(*source)) {
        ShowMessage(this, RefusalMessage(Refusal::DuplicatePersonalGroup));
        return;
    }
    // The source must still exist on the server before a copy of it is offered.
    if (!m_app.GetDatabase().GetItemWriter().ItemExists(ItemKind::Group, source)) {
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    auto copy = std::make_unique<CCategoryItem>();
    copy->CopyFrom(*source);
    copy->CopyLinksAndRights(*source);
    copy->SetUID(CUID()); // the dialog gives the copy its own identifier
    copy->SetRemoved(false);
    // The copy's suggested name is the source's displayed name followed by the duplicate suffix.
    const QString name = FromCp1252(source->GetName()) + LoadString(StringId::DuplicateNameSuffix);
    DefineNewGroup(std::move(copy), name);
}

// ---------------------------------------------------------------------------
// Delete

void CEditItemsDlg::DeleteItem()
{
    CBaseItem* item = SelectedItem();
    if (!item)
        return;
    if (!MayDo(Permission::Delete)) {
        ShowMessage(this, RefusalMessage(Refusal::DeleteTypeGroup));
        return;
    }
    // The personal-group check applies only in the groups dialog.
    if (m_kind == ItemKind::Group && IsOwnPersonalGroup(*item)) {
        ShowMessage(this, RefusalMessage(Refusal::DeletePersonalGroup));
        return;
    }
    const bool isType = m_kind == ItemKind::Type;
    const CUID uid = item->GetUID();
    std::vector<CRecord*> records;
    bool withAttachments = false;
    // Collects the item's live records, and notes whether any has an attachment so a backup can
    // choose a folder target.
    for (CRecord* record : m_app.GetDatabase().GetRecords().Records()) {
        if (record->IsRemoved() || (isType ? record->GetTypeUID() : record->GetGroupUID()) != uid)
            continue;
        records.push_back(record);
        withAttachments = withAttachments || record->HasAttachment();
    }

    // With records, the warning offers Yes, No or Backup, and Backup skips the second
    // confirmation; with no records only the Yes/No confirmation is asked.
    bool backup = false;
    if (!records.empty()) {
        MessageRequest warning {
            this, LoadString(isType ? StringId::DeleteTypeWarning : StringId::DeleteGroupWarning),
            LoadString(StringId::DeleteConfirmationTitle), MessageIcon::Warning, MessageButtons::YesNoBackup
        };
        const MessageAnswer answer = ShowMessage(warning);
        if (answer != MessageAnswer::Yes && answer != MessageAnswer::Backup)
            return;
        backup = answer == MessageAnswer::Backup;
    }
    if (!backup) {
        MessageRequest confirm { this,
                                 LoadString(isType ? StringId::ConfirmDeleteType
                                                   : StringId::ConfirmDeleteGroup),
                                 {},
                                 MessageIcon::Question,
                                 MessageButtons::YesNo };
        // No is the default, so pressing Enter does not delete.
        confirm.noIsDefault = true;
        if (ShowMessage(confirm) != MessageAnswer::Yes)
            return;
    }
    std::optional<ExportPlan> plan;
    if (backup) {
        // A backup cancelled at any step ends the deletion before anything is removed.
        plan = AskBackup(withAttachments, records);
        if (!plan)
            return;
    }
    CDeleteItemJob job(m_app, m_kind, item, records, plan);
    // The plan's password is wiped once the job has been built, before Run.
    if (plan)
        WipeSecret(plan->password);
    // Only a finished deletion changes memory; both failures only tell the user.
    switch (job.Run(this)) {
    case CDeleteItemJob::Outcome::Deleted:
        CompleteDeletion(*item, records);
        break;
    case CDeleteItemJob::Outcome::DeleteFailed:
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        break;
    case CDeleteItemJob::Outcome::BackupFailed:
        ShowMessage(this, LoadString(StringId::BackupNotWritten), MessageIcon::Warning);
        break;
    }
}

// Asks in order about cut long texts, the target, then the password; cancelling any step yields no
// plan.
std::optional<ExportPlan> CEditItemsDlg::AskBackup(bool withAttachments, const std::vector<CRecord*>& records)
{
    // A backup that cuts long notes is no backup of them: the user decides.
    if (const std::size_t cut = RecordsWithLongTexts(records); cut != 0) {
        if (ShowMessage(this, LoadString(StringId::ExportTextsCut).arg(cut), MessageIcon::Question, {},
                        MessageButtons::YesNo)
            != MessageAnswer::Yes)
            return std::nullopt;
    }
    ExportPlan plan;
    // The folder flag starts as whether any record has an attachment and is handed to
    // ChooseExportTarget with the path.
    plan.folder = withAttachments;
    if (!ChooseExportTarget(this, false, plan.folder, plan.path))
        return std::nullopt;
    CGetExportPasswordDlg password(this);
    if (password.exec() != QDialog::Accepted)
        return std::nullopt;
    // A password that cannot be converted to Cp1252 becomes an empty string.
    plan.password = ToCp1252(password.Password()).value_or(std::string());
    return plan;
}

void CEditItemsDlg::CompleteDeletion(CBaseItem& item, const std::vector<CRecord*>& records)
{
    CDatabaseObj& database = m_app.GetDatabase();
    // The records are marked removed before the item, matching what the job removed.
    for (CRecord* record : records)
        database.GetRecords().MarkRecordRemoved(record);
    // Nothing is selected afterwards: the next entry is not what the user chose.
    delete EntryOf(item.GetUID());
    // Clearing both the current row and the selection leaves no entry selected.
    m_ui->itemList->setCurrentRow(-1);
    m_ui->itemList->clearSelection();
    if (auto* type = dynamic_cast<CTypeItem*>(&item)) {
        database.GetTypes().MarkRemoved(type);
        m_view.OnTypeRemoved(type);
        m_app.LogItemEvent(LogEntry::DeleteType, type->GetName());
    } else if (auto* group = dynamic_cast<CCategoryItem*>(&item)) {
        // The server dropped its nesting and membership rows with it; a group
        // written later with the old nesting would be refused.
        const std::string id = group->GetUID().ToString();
        // Every other group drops the deleted group as a subgroup, and every user drops it from
        // their group ids, so later writes carry no link to it.
        for (CCategoryItem* other : database.GetGroups().Groups())
            other->RemoveSubgroup(id);
        for (const auto& user : m_app.GetUserList().GetUsers())
            user->RemoveGroupId(id);
        database.GetGroups().MarkRemoved(group);
        m_view.OnGroupRemoved(group);
        m_app.LogItemEvent(LogEntry::DeleteGroup, group->GetName());
    }
    // With nothing selected, Edit, Delete and Duplicate end up disabled.
    UpdateButtons();
}
