/*
 * Runs "Define Group" on the group the caller passes in. The constructor makes sure the group has
 * an identifier, then builds the three pages on that same group inside the tab widget. accept lets
 * CheckName refuse a bad name before any page writes anything, and on success keeps the name's
 * bytes in m_name. The members page fills m_changes with the membership changes left for the
 * caller. Refuse is the common exit of every failed check: it shows a warning and hands the name
 * box back for retyping.
 */
#include "workspace/DefineCategoryDlg.h"

#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/UID.h"
#include "platform/EditingDialogs.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "ui_DefineCategoryDlg.h"
#include "workspace/AddSubGroupDlg.h"
#include "workspace/AddUserDlg.h"
#include "workspace/GroupPermissionDlg.h"

#include <QPushButton>

namespace {

// Compared case-sensitively, so only this exact spelling is refused; "personal-x" passes.
constexpr QLatin1String kPersonalPrefix("Personal-");

} // namespace

CDefineCategoryDlg::CDefineCategoryDlg(CCategoryItem& group, CDatabaseObj& database, CUserList& users,
                                       const CUserItem* currentUser, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CDefineCategoryDlg>())
    , m_group(group)
    , m_database(database)
    , m_users(users)
    , m_currentUser(currentUser)
{
    m_ui->setupUi(this);
    MarkAsEditingDialog(this);
    setWindowTitle(LoadString(StringId::DefineGroupTitle));
    setWindowIcon(ApplicationIcon());
    m_ui->nameLabel->setText(LoadString(StringId::GroupNameLabel));

    // Before the pages are made: the subgroups page leaves out the group itself
    // by its identifier, and the members page writes it into the users' lists.
    if (m_group.GetUID().IsNull())
        m_group.SetUID(GenerateUID());

    // The pages are children of the tab widget, which owns and deletes them; the dialog keeps
    // plain pointers to call their commit methods.
    m_members = new CAddUserDlg(m_group, m_users, m_currentUser, m_ui->pages);
    m_subgroups = new CAddSubGroupDlg(m_group, m_database.GetGroups(), m_currentUser, m_ui->pages);
    m_permissions = new CGroupPermissionDlg(m_group, m_ui->pages);
    m_ui->pages->addTab(m_members, LoadString(StringId::AddUserPage));
    m_ui->pages->addTab(m_subgroups, LoadString(StringId::MergeGroupsPage));
    m_ui->pages->addTab(m_permissions, LoadString(StringId::SetPermissionsPage));
    m_ui->pages->setCurrentIndex(0);

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CDefineCategoryDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CDefineCategoryDlg::reject);
    // OK is the default button, so Return in the name box accepts.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    // Shows the stored name selected and focused, ready to be overwritten.
    SetName(FromCp1252(m_group.GetName()));
    adjustSize();
}

CDefineCategoryDlg::~CDefineCategoryDlg() = default;

void CDefineCategoryDlg::SetName(const QString& name)
{
    m_ui->nameEdit->setText(name);
    m_ui->nameEdit->selectAll();
    m_ui->nameEdit->setFocus();
}

void CDefineCategoryDlg::accept()
{
    if (!CheckName(m_ui->nameEdit->text()))
        return;
    // The nested groups first: the members page needs to know which of them
    // were taken out, because their members go with them.
    m_changes.clear();
    m_subgroups->CommitSubgroups();
    m_members->CommitMembers(m_subgroups->PreviouslyNested(), m_changes);
    m_permissions->CommitPermissions();
    QDialog::accept();
}

bool CDefineCategoryDlg::CheckName(const QString& typed)
{
    // Checks run in order: empty name, reserved prefix, unsupported character, existing name,
    // vanished group; the first that fails is the only one shown.
    if (typed.isEmpty()) {
        Refuse(LoadString(StringId::TypeNameMissing));
        return false;
    }
    // Personal groups are made with their accounts; a group that merely looked
    // like one would be taken for a user's personal group.
    if (typed.startsWith(kPersonalPrefix, Qt::CaseSensitive)) {
        Refuse(LoadString(StringId::PersonalPrefixReserved));
        return false;
    }
    // The '%s' in the message is replaced with a description of the character found that
    // Windows-1252 cannot hold.
    const auto offender = FindNonCp1252Character(typed);
    const std::optional<std::string> name = ToCp1252(typed);
    if (offender || !name) {
        Refuse(LoadString(StringId::CharacterNotSupported)
                   .replace(QStringLiteral("%s"), DescribeCodePoint(offender ? offender->codePoint : 0)));
        return false;
    }
    CItemWriter& writer = m_database.GetItemWriter();
    // The duplicate check runs on the Windows-1252 bytes, and only for a new group or a renamed
    // one, so keeping a group's own name is not refused.
    if ((m_addMode || *name != m_group.GetName()) && writer.NameExists(ItemKind::Group, *name)) {
        Refuse(LoadString(StringId::GroupNameExists));
        return false;
    }
    // When editing, a group the writer can no longer find is refused as a failed operation instead
    // of being written.
    if (!m_addMode && !writer.ItemExists(ItemKind::Group, &m_group)) {
        Refuse(LoadString(StringId::OperationFailed));
        return false;
    }
    // Set only after every check passed, so GetName gives a name that was accepted.
    m_name = *name;
    return true;
}

void CDefineCategoryDlg::Refuse(const QString& message)
{
    ShowMessage(this, message, MessageIcon::Warning);
    // Selecting the text lets the next keystroke replace the refused name.
    m_ui->nameEdit->selectAll();
    m_ui->nameEdit->setFocus();
}
