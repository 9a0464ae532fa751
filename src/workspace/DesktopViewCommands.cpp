// The record commands of the main view: their actions in the menus, tool
// buttons and context menu, when each is available, the privilege each checks
// and what it does.

#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/DeleteRecordsJob.h"
#include "workspace/PanelModels.h"
#include "workspace/RecordTableModel.h"
#include "workspace/RecordTreeModel.h"
#include "workspace/ShownText.h"
#include "workspace/TessarinDesktopView.h"
#include "workspace/TessarinDetailView.h"
#include "workspace/WorkspaceBar.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

using Command = CTessarinDesktopView::Command;

// Dropped files of these kinds go to the import, which tells them apart by content.
const char* const kImportSuffixes[] = { "csv", "txt", "vid" };

// Where a record stands (type, group and the layout that comes with its type),
// so a failed write can put it back exactly.
struct RecordPlacement
{
    CUID type;
    CUID group;
    uint16_t icon = 0;
    uint16_t masks = 0;
    bool hadLabels = false;
    std::vector<std::string> labels;
    bool changed = false;

    static RecordPlacement Of(const CRecord& record)
    {
        RecordPlacement placement { record.GetTypeUID(), record.GetGroupUID(),     record.GetIcon(),
                                    record.GetMasks(),   record.HasCustomLabels(), {},
                                    record.IsChanged() };
        for (int i = 0; i < kFieldCount; ++i)
            placement.labels.push_back(record.GetCustomLabel(i));
        return placement;
    }

    void RestoreTo(CRecord& record) const
    {
        record.SetTypeUID(type);
        record.SetGroupUID(group);
        record.SetIcon(icon);
        record.SetMasks(masks);
        if (hadLabels)
            record.SetCustomLabels(labels);
        else
            record.ClearCustomLabels();
        record.SetChanged(changed);
    }
};

// A record joins another type as a load would show it: with the type's icon and
// masks, unless it has a field layout of its own, which it keeps.
void attachToType(CRecord& record, const CTypeItem& type)
{
    if (record.HasCustomFields())
        record.SetTypeUID(type.GetUID());
    else
        record.SetType(&type);
}

} // namespace

QAction* CTessarinDesktopView::GetAction(Command command) const
{
    return m_actions[static_cast<std::size_t>(command)];
}

void CTessarinDesktopView::CreateActions()
{
    struct Definition
    {
        Command command;
        const char* text;
        const char* tip;
        const char* glyph;
    };
    const Definition definitions[] = {
        { Command::NewItem, "&New Item...", "New Item", "new-item" },
        { Command::EditItem, "&Edit Item...", "Edit Item", "edit" },
        { Command::DeleteItem, "&Delete Item...", "Delete Item", "delete" },
        { Command::DuplicateItem, "Duplicate &Item...", "Duplicate Item", "duplicate" },
        { Command::CustomizeFields, "&Customize Fields...", nullptr, nullptr },
        { Command::Attachment, "Add Attachment", nullptr, nullptr },
        { Command::ShowDetails, "Show Details", nullptr, "details" },
        { Command::Mask, "Un&mask", nullptr, nullptr },
        { Command::SelectAll, "Select &All", nullptr, nullptr },
        { Command::PageUp, "Page Up", nullptr, nullptr },
        { Command::PageDown, "Page Down", nullptr, nullptr },
        { Command::Find, "&Find", nullptr, "search" },
        { Command::PanelView, "Panel View", nullptr, "view-panel" },
        { Command::ListView, "List View", nullptr, "view-list" },
        { Command::TreeView, "Tree View", nullptr, "view-tree" },
        { Command::NewType, "New &Type...", "New Type", "new-type" },
        { Command::EditTypes, "Edit &Types...", nullptr, nullptr },
        { Command::EditGroups, "Edit &Groups...", nullptr, nullptr },
        { Command::Print, "&Print...", "Print", "print" },
        { Command::PrintPreview, "Print Pre&view", nullptr, nullptr },
        { Command::DeDupe, "&DeDupe", nullptr, nullptr },
        { Command::ImportVid, "vID &File...", nullptr, nullptr },
        { Command::ImportCsv, "&CSV File...", nullptr, nullptr },
        { Command::ImportFolder, "vID F&older...", nullptr, nullptr },
        { Command::ExportVid, "vID &File...", nullptr, nullptr },
        { Command::ExportCsv, "&CSV File...", nullptr, nullptr },
        { Command::ExportMail, "Export and &E-Mail...", "Export and E-Mail", "export-mail" },
        { Command::Options, "Op&tions", nullptr, "options" },
        { Command::Lock, "&Lock", nullptr, "lock" },
        { Command::AutoFill, "Auto Fill", "Auto Fill", "autofill" },
        { Command::Reload, "Reload Database", "Reload Database", "reload" },
    };
    for (const Definition& definition : definitions) {
        auto* action = new QAction(QString::fromLatin1(definition.text), this);
        if (definition.tip)
            action->setToolTip(QString::fromLatin1(definition.tip));
        if (definition.glyph)
            action->setIcon(CRecordIcons::Glyph(definition.glyph));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false); // until UpdateCommandStates says otherwise
        m_actions[static_cast<std::size_t>(definition.command)] = action;
        addAction(action);
    }
    GetAction(Command::DeleteItem)->setShortcut(QKeySequence::Delete);
    GetAction(Command::Mask)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    GetAction(Command::SelectAll)->setShortcut(QKeySequence::SelectAll);
    GetAction(Command::Find)->setShortcut(QKeySequence::Find);
    GetAction(Command::NewItem)->setShortcut(QKeySequence::New);

    m_maskTool = new QAction(CRecordIcons::Glyph("unmask"), LoadString(StringId::UnmaskButton), this);
    m_attachmentTool = new QAction(CRecordIcons::Glyph("attach"), LoadString(StringId::AddAttachment), this);
    m_attachmentTool->setEnabled(false);
    GetAction(Command::ShowDetails)->setToolTip(QStringLiteral("Show / Hide Details"));

    connect(GetAction(Command::DeleteItem), &QAction::triggered, this, &CTessarinDesktopView::DeleteItems);
    connect(GetAction(Command::ShowDetails), &QAction::triggered, this,
            &CTessarinDesktopView::ToggleDetailPane);
    connect(GetAction(Command::Mask), &QAction::triggered, this, &CTessarinDesktopView::ToggleMask);
    connect(m_maskTool, &QAction::triggered, this, &CTessarinDesktopView::ToggleMask);
    connect(GetAction(Command::SelectAll), &QAction::triggered, this, &CTessarinDesktopView::SelectAll);
    connect(GetAction(Command::PageUp), &QAction::triggered, this, [this] { ScrollPage(-1); });
    connect(GetAction(Command::PageDown), &QAction::triggered, this, [this] { ScrollPage(1); });
    connect(GetAction(Command::Find), &QAction::triggered, this, &CTessarinDesktopView::FocusSearch);
    connect(GetAction(Command::PanelView), &QAction::triggered, this, [this] { SetPresentation(Panel); });
    connect(GetAction(Command::ListView), &QAction::triggered, this, [this] { SetPresentation(List); });
    connect(GetAction(Command::TreeView), &QAction::triggered, this, [this] { SetPresentation(Tree); });
    connect(GetAction(Command::Reload), &QAction::triggered, this, &CTessarinDesktopView::ReloadDatabase);
}

void CTessarinDesktopView::CreateToolBar()
{
    m_toolBar->addAction(GetAction(Command::NewItem));
    m_toolBar->addAction(GetAction(Command::NewType));
    m_toolBar->addAction(GetAction(Command::DuplicateItem));
    m_toolBar->addSeparator();
    m_toolBar->addAction(GetAction(Command::ShowDetails));
    m_toolBar->addSeparator();
    m_toolBar->addAction(GetAction(Command::EditItem));
    m_toolBar->addAction(GetAction(Command::DeleteItem));
    m_toolBar->addAction(m_maskTool);
    m_toolBar->addSeparator();
    m_toolBar->addAction(GetAction(Command::ExportMail));
    m_toolBar->addAction(GetAction(Command::AutoFill));
    m_toolBar->addAction(GetAction(Command::Print));
    m_toolBar->addAction(m_attachmentTool);
    m_toolBar->addSeparator();
    m_toolBar->addAction(GetAction(Command::Reload));

    // The workspace bar's own buttons stand for the same commands.
    connect(m_bar->OptionsButton(), &QToolButton::clicked, GetAction(Command::Options), &QAction::trigger);
    connect(m_bar->LockButton(), &QToolButton::clicked, GetAction(Command::Lock), &QAction::trigger);
}

void CTessarinDesktopView::InstallFrameMenus(CMainFrame& frame)
{
    QMenuBar* bar = frame.menuBar();
    QAction* beforeHelp = frame.HelpMenu() ? frame.HelpMenu()->menuAction() : nullptr;

    if (QMenu* file = frame.FileMenu()) {
        QAction* before = frame.ResetPasswordAction();
        auto* import = new QMenu(QStringLiteral("&Import"), this);
        import->addActions({ GetAction(Command::ImportVid), GetAction(Command::ImportCsv),
                             GetAction(Command::ImportFolder) });
        auto* exportMenu = new QMenu(QStringLiteral("E&xport"), this);
        exportMenu->addActions(
            { GetAction(Command::ExportVid), GetAction(Command::ExportCsv), GetAction(Command::ExportMail) });
        file->insertMenu(before, import);
        file->insertMenu(before, exportMenu);
        file->insertSeparator(before);
        file->insertActions(
            before,
            { GetAction(Command::Print), GetAction(Command::PrintPreview), GetAction(Command::DeDupe) });
        file->insertSeparator(before);
        file->insertActions(before, { GetAction(Command::Options), GetAction(Command::Lock) });
        file->insertSeparator(before);
    }

    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    edit->addActions({ GetAction(Command::Find), GetAction(Command::SelectAll) });
    edit->addSeparator();
    edit->addAction(GetAction(Command::Mask));

    auto* view = new QMenu(QStringLiteral("&View"), this);
    auto* presentations = view->addMenu(QStringLiteral("&Record Views"));
    presentations->addActions(
        { GetAction(Command::PanelView), GetAction(Command::ListView), GetAction(Command::TreeView) });
    view->addSeparator();
    view->addAction(GetAction(Command::ShowDetails));

    auto* item = new QMenu(QStringLiteral("&Item"), this);
    item->addActions({ GetAction(Command::NewItem), GetAction(Command::EditItem),
                       GetAction(Command::DuplicateItem), GetAction(Command::DeleteItem) });
    item->addSeparator();
    item->addActions({ GetAction(Command::CustomizeFields), GetAction(Command::Attachment) });
    item->addSeparator();
    item->addActions(
        { GetAction(Command::NewType), GetAction(Command::EditTypes), GetAction(Command::EditGroups) });

    for (QMenu* menu : { edit, view, item }) {
        if (beforeHelp)
            bar->insertMenu(beforeHelp, menu);
        else
            bar->addMenu(menu);
    }
}

void CTessarinDesktopView::UpdateCommandStates()
{
    const bool list = m_presentation == List;
    CRecord* selected = GetSelectedRecord();
    const int rows = list ? SelectedListRowCount() : (selected ? 1 : 0);
    GetAction(Command::DeleteItem)->setEnabled(rows > 0);
    GetAction(Command::ShowDetails)->setEnabled(true);
    GetAction(Command::ShowDetails)
        ->setText(LoadString(m_showDetails ? StringId::HideDetails : StringId::ShowDetails));
    GetAction(Command::Mask)->setEnabled(true);
    GetAction(Command::Mask)->setText(LoadString(m_unmasked ? StringId::MaskMenu : StringId::UnmaskMenu));
    m_maskTool->setText(LoadString(m_unmasked ? StringId::MaskButton : StringId::UnmaskButton));
    m_maskTool->setToolTip(m_maskTool->text());
    m_maskTool->setIcon(CRecordIcons::Glyph(m_unmasked ? "mask" : "unmask"));
    GetAction(Command::SelectAll)->setEnabled(list);
    const bool hasRows = list && m_listModel->rowCount() > 0;
    GetAction(Command::PageUp)->setEnabled(hasRows);
    GetAction(Command::PageDown)->setEnabled(hasRows);
    GetAction(Command::Find)->setEnabled(true);
    GetAction(Command::PanelView)->setEnabled(m_presentation != Panel);
    GetAction(Command::ListView)->setEnabled(m_presentation != List);
    GetAction(Command::TreeView)->setEnabled(m_presentation != Tree);
    GetAction(Command::Reload)->setEnabled(true);
    // The record editor, type and group management, printing, import and
    // export, the duplicate finder, the lock, options and auto-fill are not in
    // this build yet: their entries stay disabled.
    for (Command later :
         { Command::NewItem, Command::EditItem, Command::DuplicateItem, Command::CustomizeFields,
           Command::NewType, Command::EditTypes, Command::EditGroups, Command::Print, Command::PrintPreview,
           Command::DeDupe, Command::ImportVid, Command::ImportCsv, Command::ImportFolder, Command::ExportVid,
           Command::ExportCsv, Command::ExportMail, Command::Options, Command::Lock, Command::AutoFill })
        GetAction(later)->setEnabled(false);
    m_bar->OptionsButton()->setEnabled(false);
    m_bar->LockButton()->setEnabled(false);
    m_bar->UsersButton()->setEnabled(false);
}

void CTessarinDesktopView::UpdateAttachmentButton(CRecord* record)
{
    const QString text = LoadString(record && record->HasAttachment() ? StringId::DeleteAttachment
                                                                      : StringId::AddAttachment);
    GetAction(Command::Attachment)->setText(text);
    m_attachmentTool->setText(text);
    m_attachmentTool->setToolTip(text);
    m_attachmentTool->setIcon(CRecordIcons::Glyph(record && record->HasAttachment() ? "detach" : "attach"));
    // Attachments and printing come with their own commands; until then the
    // buttons stay disabled whatever is selected. No auto-fill target exists yet.
    GetAction(Command::Attachment)->setEnabled(false);
    m_attachmentTool->setEnabled(false);
    GetAction(Command::Print)->setEnabled(false);
    GetAction(Command::AutoFill)->setEnabled(false);
}

void CTessarinDesktopView::RequestEdit(CRecord* record)
{
    // The record editor opens here once it is part of the client.
    (void)record;
}

// ---------------------------------------------------------------------------
// Privileges

CCategoryItem* CTessarinDesktopView::GroupOf(const CRecord& record) const
{
    return m_app.GetDatabase().GetGroups().FindGroup(record.GetGroupUID());
}

bool CTessarinDesktopView::MayDo(int bit, const CRecord& record) const
{
    const CUserItem* user = User();
    return user && user->CanDo(Permission::KindRecord, bit, GroupOf(record));
}

bool CTessarinDesktopView::CanEditAll(const std::vector<CRecord*>& records) const
{
    return std::all_of(records.begin(), records.end(),
                       [this](const CRecord* record) { return MayDo(Permission::Edit, *record); });
}

bool CTessarinDesktopView::WriteRecord(CRecord& record)
{
    return m_app.GetDatabase().GetItemWriter().WriteItem(WriteAction::Change, ItemKind::Record, &record);
}

// ---------------------------------------------------------------------------
// Commands

void CTessarinDesktopView::DeleteItems()
{
    const std::vector<CRecord*> records = GetSelectedRecords();
    if (records.empty())
        return;
    if (m_presentation == List) {
        for (const CRecord* record : records) { // from the last row upwards
            if (!MayDo(Permission::Delete, *record)) {
                ShowMessage(this, RefusalMessage(Refusal::DeleteSelectedRecords));
                return;
            }
        }
    } else if (!MayDo(Permission::Delete, *records.front())) {
        ShowMessage(this, RefusalMessage(Refusal::DeleteRecord));
        return;
    }
    MessageRequest question {
        this, LoadString(StringId::DeleteItemsQuestion), {}, MessageIcon::Question, MessageButtons::YesNo
    };
    question.noIsDefault = true;
    if (ShowMessage(question) != MessageAnswer::Yes)
        return;

    ShowRecordDetails(nullptr);
    CDeleteRecordsJob job(m_app, records);
    const CDeleteRecordsJob::Result result = job.Run(window(), [this] { ReportSelectedRecordsRemoved(); });
    if (result.failed) {
        // What was deleted before the failure is gone from the safe: take it
        // out of the lists too, then say so.
        if (result.deleted > 0)
            OnSelectedRecordsRemoved();
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
    }
}

template<typename Change> void CTessarinDesktopView::ChangeSelected(Change change)
{
    std::vector<CRecord*> records = GetSelectedRecords();
    std::reverse(records.begin(), records.end()); // top row first
    CRecord* lastChanged = nullptr;
    for (CRecord* record : records) {
        const RecordPlacement before = RecordPlacement::Of(*record);
        if (!change(*record))
            continue;
        record->SetChanged(true);
        if (WriteRecord(*record)) {
            lastChanged = record;
            m_listModel->RecordChanged(record);
            continue;
        }
        before.RestoreTo(*record);
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        if (m_presentation != List)
            break;
    }
    if (lastChanged)
        m_app.OnRecordEdited(lastChanged);
    // The counts of both selectors follow the move. The list keeps its rows,
    // redrawn in place, so the records just changed stay in sight and selected;
    // tree and panel are ordered by type and group and are built anew.
    FillSelectors();
    if (m_presentation != List)
        RebuildPresentation(GetSelectedRecord());
    ShowSelectedRecord();
}

void CTessarinDesktopView::ChangeTypeOfSelected(const CUID& typeUid)
{
    const CTypeItem* type = m_app.GetDatabase().GetTypes().FindType(typeUid);
    if (!type || type->IsRemoved())
        return;
    ChangeSelected([type](CRecord& record) {
        if (record.GetTypeUID() == type->GetUID())
            return false;
        attachToType(record, *type);
        return true;
    });
}

void CTessarinDesktopView::ChangeGroupOfSelected(const CUID& groupUid)
{
    const CCategoryItem* group = m_app.GetDatabase().GetGroups().FindGroup(groupUid);
    if (!group || group->IsRemoved())
        return;
    ChangeSelected([groupUid](CRecord& record) {
        if (record.GetGroupUID() == groupUid)
            return false;
        record.SetGroupUID(groupUid);
        return true;
    });
}

void CTessarinDesktopView::OnRecordDroppedOnType(const CUID& localUid, CTypeItem* type)
{
    auto* record = dynamic_cast<CRecord*>(m_app.GetDatabase().GetRecords().FindByLocalUID(localUid));
    // After the drag has ended: the lists are rebuilt, which the drop must not see.
    QMetaObject::invokeMethod(
        this, [this, record, type] { DropRecordOnType(record, type); }, Qt::QueuedConnection);
}

void CTessarinDesktopView::DropRecordOnType(CRecord* record, CTypeItem* type)
{
    if (!record || !type || record->IsRemoved() || type->IsRemoved()
        || record->GetTypeUID() == type->GetUID())
        return;
    if (!MayDo(Permission::Edit, *record)) {
        ShowMessage(this, RefusalMessage(Refusal::EditRecord));
        return;
    }
    const RecordPlacement before = RecordPlacement::Of(*record);
    attachToType(*record, *type);
    record->SetChanged(true);
    if (!WriteRecord(*record)) {
        before.RestoreTo(*record);
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    m_app.OnRecordEdited(record);
    FillTypeSelector();
    if (m_presentation == Panel) {
        RebuildPanelTypeList(record);
        RebuildSmartList();
    } else {
        RebuildPresentation(record);
    }
    ShowSelectedRecord();
}

void CTessarinDesktopView::ToggleDetailPane()
{
    if (m_showDetails && m_detail->isVisible())
        m_detailWidth = std::max(m_splitter->sizes().value(1), CAppPrefs::kMinimumDetailPaneWidth);
    m_showDetails = !m_showDetails;
    m_detail->setVisible(m_showDetails);
    if (m_showDetails) {
        const int total = m_splitter->width();
        m_splitter->setSizes({ std::max(100, total - m_detailWidth), m_detailWidth });
    }
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::ToggleMask()
{
    m_unmasked = !m_unmasked;
    m_listModel->SetUnmasked(m_unmasked);
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::SelectAll()
{
    if (m_presentation != List)
        return;
    m_listView->selectAll();
    UpdateAttachmentButton(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::ScrollPage(int pages)
{
    if (m_presentation != List || m_listModel->rowCount() == 0)
        return;
    QScrollBar* bar = m_listView->verticalScrollBar();
    bar->setValue(bar->value() + pages * bar->pageStep());
}

void CTessarinDesktopView::FocusSearch()
{
    m_bar->SearchBox()->setFocus(Qt::ShortcutFocusReason);
    m_bar->SearchBox()->selectAll();
}

void CTessarinDesktopView::ReloadDatabase()
{
    m_app.ReloadDatabase();
}

void CTessarinDesktopView::DropFiles(const QStringList& paths)
{
    const CUserItem* user = User();
    if (!user || !user->CanDo(Permission::KindData, Permission::Import, nullptr)) {
        ShowMessage(this, RefusalMessage(Refusal::ImportRecord));
        return;
    }
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        const bool known
            = std::any_of(std::begin(kImportSuffixes), std::end(kImportSuffixes), [&](const char* known) {
                  return suffix.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
              });
        if (known)
            ImportFile(path); // the import finds the format from the content
        else
            ShowMessage(
                this,
                LoadString(StringId::UnknownFileType).replace(QStringLiteral("%s"), ApplicationTitle()));
    }
}

void CTessarinDesktopView::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void CTessarinDesktopView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the import shows its own windows.
    QMetaObject::invokeMethod(
        this, [this, paths] { DropFiles(paths); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Context menu

// The Type or Group submenu: one entry per live item, checked when every
// selected record is already there.
template<typename Items, typename Uid, typename Apply>
void CTessarinDesktopView::FillMoveMenu(QMenu& menu, const Items& items, Uid uidOfRecord, Apply apply)
{
    const std::vector<CRecord*> records = GetSelectedRecords();
    for (const auto* item : items) {
        if (item->IsRemoved())
            continue;
        QAction* action = menu.addAction(PlainMenuText(FromCp1252(item->GetName())));
        const CUID uid = item->GetUID();
        action->setCheckable(true);
        action->setChecked(std::all_of(records.begin(), records.end(),
                                       [&](const CRecord* record) { return uidOfRecord(*record) == uid; }));
        connect(action, &QAction::triggered, this, [this, apply, uid] { (this->*apply)(uid); });
    }
}

std::unique_ptr<QMenu> CTessarinDesktopView::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("recordContextMenu"));
    const std::vector<CRecord*> records = GetSelectedRecords();
    const std::size_t count = records.size();
    CRecord* selected = GetSelectedRecord();

    QAction* edit = menu->addAction(CRecordIcons::Glyph("edit"), QStringLiteral("&Edit Item..."));
    edit->setEnabled(false); // with the record editor
    menu->addSeparator();
    QMenu* types = menu->addMenu(LoadString(StringId::TypeColumn));
    QMenu* groups = menu->addMenu(LoadString(StringId::GroupColumn));
    const bool mayMove = count > 0 && CanEditAll(records);
    types->setEnabled(mayMove);
    groups->setEnabled(mayMove);
    if (mayMove) {
        FillMoveMenu(
            *types, m_app.GetDatabase().GetTypes().Types(),
            [](const CRecord& record) { return record.GetTypeUID(); },
            &CTessarinDesktopView::ChangeTypeOfSelected);
        FillMoveMenu(
            *groups, m_app.GetDatabase().GetGroups().Groups(),
            [](const CRecord& record) { return record.GetGroupUID(); },
            &CTessarinDesktopView::ChangeGroupOfSelected);
    }
    menu->addSeparator();
    QAction* customize = menu->addAction(QStringLiteral("Customize &Fields..."));
    customize->setEnabled(false);
    QAction* remove = menu->addAction(CRecordIcons::Glyph("delete"), QStringLiteral("Delete"));
    remove->setEnabled(count > 0);
    connect(remove, &QAction::triggered, this, &CTessarinDesktopView::DeleteItems);
    QAction* duplicate = menu->addAction(CRecordIcons::Glyph("duplicate"), QStringLiteral("Duplicate..."));
    duplicate->setEnabled(false);
    menu->addSeparator();
    QAction* exportMail
        = menu->addAction(CRecordIcons::Glyph("export-mail"), QStringLiteral("E&xport/Email vID"));
    exportMail->setEnabled(false);
    QAction* autoFill = menu->addAction(CRecordIcons::Glyph("autofill"), QStringLiteral("Auto Fill"));
    autoFill->setEnabled(false);
    QAction* print = menu->addAction(CRecordIcons::Glyph("print"), QStringLiteral("&Print"));
    print->setEnabled(false);
    const bool hasAttachment = selected && selected->HasAttachment();
    QAction* attachment
        = menu->addAction(CRecordIcons::Glyph(hasAttachment ? "detach" : "attach"),
                          LoadString(hasAttachment ? StringId::DeleteAttachment : StringId::AddAttachment));
    attachment->setEnabled(false);
    return menu;
}

void CTessarinDesktopView::ShowContextMenu(const QPoint& globalPos, QWidget*)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    menu->exec(globalPos);
}
