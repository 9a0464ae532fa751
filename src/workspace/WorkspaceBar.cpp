/*
 * Builds the bar of group and type selectors, presentation buttons, search box and action buttons,
 * and turns user choices into signals. Each selector entry stores its item's identifier as a
 * string under Qt::UserRole, and EntryUid parses it back. The Fill methods rebuild a selector and
 * append the edit entry, which enableEditEntry greys out according to m_managementAvailable.
 * m_groupIndex and m_typeIndex remember the last real choice, so picking an edit entry can put the
 * previous selection back.
 */
#include "workspace/WorkspaceBar.h"

#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "resources/Strings.h"
#include "workspace/RecordCounts.h"
#include "workspace/RecordIcons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

constexpr int kUidRole = Qt::UserRole;

QString entryText(const QString& name, std::size_t count)
{
    // For example, a group with three records reads "Name (3)".
    return QStringLiteral("%1 (%2)").arg(name).arg(count);
}

QString uidText(const CUID& uid)
{
    return QString::fromStdString(uid.ToString());
}

int indexOfUid(const QComboBox& selector, const CUID& uid)
{
    // Returns -1 when no entry carries the identifier.
    return selector.findData(uidText(uid), kUidRole);
}

// Wide enough for its longest entry, name and count: the layout may not
// squeeze it below that, and its list opens at least as wide.
QComboBox* makeSelector(QWidget* parent, const char* name)
{
    auto* selector = new QComboBox(parent);
    selector->setObjectName(QString::fromLatin1(name));
    selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    selector->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    selector->setMaxVisibleItems(20);
    return selector;
}

// Names longer than this are elided in the closed selector; its list shows
// them whole.
constexpr int kSelectorMaximumWidth = 320;

void fitSelectorToEntries(QComboBox& selector)
{
    selector.setMaximumWidth(kSelectorMaximumWidth);
    // The closed selector asks for its content width but never more than 320; the popup list is
    // then widened separately so that long names appear whole there.
    selector.setMinimumWidth(std::min(selector.sizeHint().width(), kSelectorMaximumWidth));
    int widest = 0;
    for (int i = 0; i < selector.count(); ++i)
        widest = std::max(widest, selector.view()->fontMetrics().horizontalAdvance(selector.itemText(i)));
    constexpr int kEntryPadding = 24; // the entry's margins and check mark room
    // For example, with a widest entry 200 pixels across, the list is at least 224 pixels plus one
    // scroll bar and both frame edges wide.
    selector.view()->setMinimumWidth(widest + kEntryPadding
                                     + selector.view()->verticalScrollBar()->sizeHint().width()
                                     + 2 * selector.view()->frameWidth());
}

} // namespace

CWorkspaceBar::CWorkspaceBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspaceBar"));
    m_groups = makeSelector(this, "groupSelector");
    m_groups->setPlaceholderText(LoadString(StringId::NoGroupCue));
    m_types = makeSelector(this, "typeSelector");
    auto* groupLabel = new QLabel(LoadString(StringId::SelectGroupLabel), this);
    groupLabel->setBuddy(m_groups);
    auto* typeLabel = new QLabel(LoadString(StringId::TypesLabel), this);
    typeLabel->setBuddy(m_types);

    m_presentations[0] = MakeButton("view-panel", QStringLiteral("Panel View"));
    m_presentations[1] = MakeButton("view-list", QStringLiteral("List View"));
    m_presentations[2] = MakeButton("view-tree", QStringLiteral("Tree View"));
    m_options = MakeButton("options", QStringLiteral("Options"));
    m_lock = MakeButton("lock", QStringLiteral("Lock"));
    m_users = MakeButton("users", QStringLiteral("Users"));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setPlaceholderText(LoadString(StringId::SearchCue));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(CRecordIcons::Glyph("search"), QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(180);
    m_search->setMaximumWidth(320);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 6);
    layout->setSpacing(6);
    layout->addWidget(groupLabel);
    layout->addWidget(m_groups);
    layout->addSpacing(8);
    layout->addWidget(typeLabel);
    layout->addWidget(m_types);
    layout->addSpacing(10);
    for (QToolButton* button : m_presentations)
        layout->addWidget(button);
    layout->addStretch(1);
    layout->addWidget(m_search, 2);
    layout->addSpacing(6);
    layout->addWidget(m_options);
    layout->addWidget(m_lock);
    layout->addWidget(m_users);

    connect(m_groups, &QComboBox::activated, this, &CWorkspaceBar::OnGroupActivated);
    connect(m_types, &QComboBox::activated, this, &CWorkspaceBar::OnTypeActivated);
    for (int i = 0; i < 3; ++i)
        connect(m_presentations[i], &QToolButton::clicked, this, [this, i] { emit PresentationChosen(i); });
    connect(m_search, &QLineEdit::textChanged, this, &CWorkspaceBar::SearchTextChanged);
    m_search->installEventFilter(this);
}

// Escape in the search box clears it; in an empty box it is left to the window.
bool CWorkspaceBar::eventFilter(QObject* watched, QEvent* event)
{
    // Modifier-free Escape in a non-empty box is consumed after clearing; in every other case the
    // key goes on to normal handling.
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !m_search->text().isEmpty()) {
        m_search->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

CWorkspaceBar::~CWorkspaceBar() = default;

QToolButton* CWorkspaceBar::MakeButton(const char* glyph, const QString& tip)
{
    auto* button = new QToolButton(this);
    button->setIcon(CRecordIcons::Glyph(glyph));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setObjectName(QString::fromLatin1(glyph) + QStringLiteral("Button"));
    return button;
}

QToolButton* CWorkspaceBar::PresentationButton(int presentation) const
{
    // Any index other than 0, 1 or 2 gives nullptr.
    return presentation >= 0 && presentation < 3 ? m_presentations[presentation] : nullptr;
}

void CWorkspaceBar::SetPresentation(int presentation)
{
    // An index outside 0 to 2 leaves all three buttons enabled.
    for (int i = 0; i < 3; ++i)
        m_presentations[i]->setEnabled(i != presentation);
}

CUID CWorkspaceBar::EntryUid(const QComboBox& selector, int index)
{
    // Also covers index -1, the "no selection" of an empty or placeholder selector.
    if (index < 0 || index >= selector.count())
        return NULL_UID;
    return CUID::FromString(selector.itemData(index, kUidRole).toString().toStdString());
}

namespace {

// The selectors' last entry is the "Edit ..." one.
void enableEditEntry(QComboBox& selector, bool enabled)
{
    auto* model = qobject_cast<QStandardItemModel*>(selector.model());
    const int last = selector.count() - 1;
    // Only acts when the model is a QStandardItemModel and the last entry really carries
    // EDIT_ENTRY_UID, so a selector that has not been filled is left alone.
    if (!model || last < 0 || CWorkspaceBar::EntryUid(selector, last) != EDIT_ENTRY_UID)
        return;
    if (QStandardItem* item = model->item(last))
        item->setEnabled(enabled);
}

} // namespace

CUID CWorkspaceBar::FillGroupSelector(const CCategoryList& groups, const CRecordCounts& counts,
                                      const CUID& current)
{
    m_groups->clear();
    for (const CCategoryItem* group : groups.Groups()) {
        if (!group->IsRemoved())
            m_groups->addItem(entryText(FromCp1252(group->GetName()), counts.OfGroup(group->GetUID())),
                              uidText(group->GetUID()));
    }
    m_groups->addItem(LoadString(StringId::EditGroupsEntry), uidText(EDIT_ENTRY_UID));
    enableEditEntry(*m_groups, m_managementAvailable);
    fitSelectorToEntries(*m_groups);
    // Only the edit entry was added, so there is no live group. Index -1 then shows the
    // placeholder text, and ALL_ITEMS_UID is returned.
    const bool noGroup = m_groups->count() == 1;
    int selected = noGroup ? -1 : indexOfUid(*m_groups, current);
    // A current group that is gone (not found, -1) falls back to the first group.
    if (selected < 0 && !noGroup)
        selected = 0;
    m_groups->setCurrentIndex(selected);
    // Remembered so that a later choice of "Edit Groups..." can restore this entry.
    m_groupIndex = selected;
    return noGroup ? ALL_ITEMS_UID : EntryUid(*m_groups, selected);
}

void CWorkspaceBar::FillTypeSelector(const CTypesList& types, const CRecordCounts& counts,
                                     const CUID& current)
{
    m_types->clear();
    // "All Types" is always index 0, which SelectType falls back to.
    m_types->addItem(entryText(LoadString(StringId::AllTypes), counts.all), uidText(ALL_ITEMS_UID));
    for (const CTypeItem* type : types.Types()) {
        if (!type->IsRemoved())
            m_types->addItem(entryText(FromCp1252(type->GetName()), counts.OfType(type->GetUID())),
                             uidText(type->GetUID()));
    }
    m_types->addItem(LoadString(StringId::EditTypesEntry), uidText(EDIT_ENTRY_UID));
    enableEditEntry(*m_types, m_managementAvailable);
    fitSelectorToEntries(*m_types);
    SelectType(current);
}

void CWorkspaceBar::SetManagementAvailable(bool available)
{
    // Stored so that the edit entries of later refills get the same state.
    m_managementAvailable = available;
    enableEditEntry(*m_groups, available);
    enableEditEntry(*m_types, available);
}

void CWorkspaceBar::SelectGroup(const CUID& uid)
{
    const int index = indexOfUid(*m_groups, uid);
    // An identifier that is not found, ALL_ITEMS_UID included, gives -1 and leaves no group
    // selected; the edit entry is never selected.
    m_groups->setCurrentIndex(uid == EDIT_ENTRY_UID ? -1 : index);
    m_groupIndex = m_groups->currentIndex();
}

void CWorkspaceBar::SelectType(const CUID& uid)
{
    // An unknown type or the edit entry falls back to "All Types".
    int index = uid == EDIT_ENTRY_UID ? -1 : indexOfUid(*m_types, uid);
    if (index < 0)
        index = 0;
    m_types->setCurrentIndex(index);
    m_typeIndex = index;
}

void CWorkspaceBar::OnGroupActivated(int index)
{
    const CUID uid = EntryUid(*m_groups, index);
    // The selector already shows the edit entry, so the previous entry is put back before the
    // request is emitted; no GroupChosen follows.
    if (uid == EDIT_ENTRY_UID) {
        m_groups->setCurrentIndex(m_groupIndex);
        emit EditGroupsChosen();
        return;
    }
    m_groupIndex = index;
    emit GroupChosen(uid);
}

void CWorkspaceBar::OnTypeActivated(int index)
{
    const CUID uid = EntryUid(*m_types, index);
    if (uid == EDIT_ENTRY_UID) {
        m_types->setCurrentIndex(m_typeIndex);
        emit EditTypesChosen();
        return;
    }
    // Only real choices update the remembered index that the edit branch restores.
    m_typeIndex = index;
    emit TypeChosen(uid);
}
