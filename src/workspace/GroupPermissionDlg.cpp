/*
 * Shows a group's Add, Edit and Delete record rights as three tick boxes and its precedence as two
 * radio buttons, all loaded from the group in the constructor. Only CommitPermissions writes back,
 * and it writes only the three rights. Nothing reaches the group until it is called.
 */
#include "workspace/GroupPermissionDlg.h"

#include "model/Category.h"
#include "model/User.h"
#include "resources/Strings.h"
#include "ui_GroupPermissionDlg.h"

namespace {

// Mask of the three rights the page shows. CommitPermissions clears only these bits before setting
// the ticked ones.
constexpr uint16_t kShownBits
    = (1u << Permission::Add) | (1u << Permission::Edit) | (1u << Permission::Delete);

} // namespace

CGroupPermissionDlg::CGroupPermissionDlg(CCategoryItem& group, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CGroupPermissionDlg>())
    , m_group(group)
{
    m_ui->setupUi(this);
    m_ui->rightsBox->setTitle(LoadString(StringId::RecordRightsBox));
    m_ui->addRecordBox->setText(LoadString(StringId::AddRecordRight));
    m_ui->editRecordBox->setText(LoadString(StringId::EditRecordRight));
    m_ui->deleteRecordBox->setText(LoadString(StringId::DeleteRecordRight));
    m_ui->precedenceBox->setTitle(LoadString(StringId::PrecedenceBox));
    m_ui->groupPrevailsButton->setText(LoadString(StringId::GroupPermissionsPrevail));
    m_ui->userPrevailsButton->setText(LoadString(StringId::UserPermissionsPrevail));
    m_ui->preferenceButton->setText(LoadString(StringId::PreferenceButton));

    // Each right's tick mirrors one bit of the stored word, read by shifting that bit down to bit
    // 0.
    for (int bit : { Permission::Add, Permission::Edit, Permission::Delete })
        SetGranted(bit, (group.GetRecordPermission() >> bit) & 1);
    const bool groupPrevails = group.IsGroupPermissionPrevailing();
    m_ui->groupPrevailsButton->setChecked(groupPrevails);
    m_ui->userPrevailsButton->setChecked(!groupPrevails);
}

CGroupPermissionDlg::~CGroupPermissionDlg() = default;

void CGroupPermissionDlg::CommitPermissions()
{
    // Bits above the three shown belong to no right of this client, but another
    // client may use them: they stay as they were. The precedence flag cannot
    // be changed on this page and is not touched either.
    uint16_t word = m_group.GetRecordPermission() & ~kShownBits;
    // For example, a stored word with Add and some unshown bit set, committed with only Edit
    // ticked, keeps the unshown bit, loses Add and gains Edit.
    for (int bit : { Permission::Add, Permission::Edit, Permission::Delete }) {
        if (IsGranted(bit))
            word |= uint16_t(1u << bit);
    }
    m_group.SetRecordPermission(word);
}

bool CGroupPermissionDlg::IsGranted(int bit) const
{
    switch (bit) {
    case Permission::Add:
        return m_ui->addRecordBox->isChecked();
    case Permission::Edit:
        return m_ui->editRecordBox->isChecked();
    case Permission::Delete:
        return m_ui->deleteRecordBox->isChecked();
    // Any other bit reads as not granted, matching SetGranted, which ignores it.
    default:
        return false;
    }
}

void CGroupPermissionDlg::SetGranted(int bit, bool granted)
{
    switch (bit) {
    case Permission::Add:
        m_ui->addRecordBox->setChecked(granted);
        break;
    case Permission::Edit:
        m_ui->editRecordBox->setChecked(granted);
        break;
    case Permission::Delete:
        m_ui->deleteRecordBox->setChecked(granted);
        break;
    default:
        break;
    }
}
