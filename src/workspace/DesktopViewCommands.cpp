// The record commands of the main view: their actions in the menus, tool
// buttons and context menu, when each is available, the privilege each checks
// and what it does.

#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/ClipboardKeeper.h"
#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/ApplicationLock.h"
#include "workspace/AutoFillRules.h"
#include "workspace/DeleteRecordsJob.h"
#include "workspace/EventViewerDlg.h"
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
#include <optional>

namespace {

using Command = CTessarinDesktopView::Command;

// The ten copy commands must follow one another in the enum, starting at CopyField1. Index 0 gives
// CopyField1 and index 9 gives CopyField10.
Command CopyFieldCommand(int index)
{
    return static_cast<Command>(static_cast<int>(Command::CopyField1) + index);
}

// This is the inverse of CopyFieldCommand, and it only means something for the ten copy commands.
// CopyField3 gives field 2.
int FieldOfCopyCommand(Command command)
{
    return static_cast<int>(command) - static_cast<int>(Command::CopyField1);
}

// Dropped files of these kinds go to the import, which tells them apart by content.
const char* const kImportSuffixes[] = { "csv", "txt", "vid" };

// Where a record stands (type, group and the layout that comes with its type),
// so a failed write can put it back exactly.
struct RecordPlacement
{
    // The group, icon, masks and labels fields below are copied back as they are, without going
    // through SetType.
    CUID type;
    CUID group;
    uint16_t icon = 0;
    uint16_t masks = 0;
    // This tells RestoreTo to clear custom labels rather than set ten empty ones, so a record that
    // had none comes back without any.
    bool hadLabels = false;
    std::vector<std::string> labels;
    // A failed write also puts back the record's own changed flag, since the attempt sets it to
    // true before writing.
    bool changed = false;

    // All ten custom labels are copied even when the record has none, so that RestoreTo can set
    // them back as a whole.
    static RecordPlacement Of(const CRecord& record)
    {
        RecordPlacement placement { record.GetTypeUID(), record.GetGroupUID(),     record.GetIcon(),
                                    record.GetMasks(),   record.HasCustomLabels(), {},
                                    record.IsChanged() };
        for (int i = 0; i < kFieldCount; ++i)
            placement.labels.push_back(record.GetCustomLabel(i));
        return placement;
    }

    // Each piece of the layout is set back on its own. SetType is not used here, so the type's
    // current icon and masks do not override the saved ones.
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
    // SetTypeUID alone leaves the record's icon, masks and labels untouched.
    if (record.HasCustomFields())
        record.SetTypeUID(type.GetUID());
    else
        record.SetType(&type);
}

// When a command can be chosen (besides having a handler).
enum class When
{
    Always,
    RecordSelected, // a selected record (one row in the list)
    RowsSelected, // list: at least one selected row; elsewhere a selected record
    // Enabled only while the list presentation is shown.
    ListShown,
    // Needs the list presentation and at least one row in the list model.
    ListHasRows,
    // NotPanel, NotList and NotTree disable the switch to the presentation that is already shown.
    NotPanel,
    NotList,
    NotTree,
    // Needs autofill to be built and AutoFillTarget to return a target.
    AutoFillTarget,
    FieldFilled, // the selected record's field of a Copy Field command has a value
    NoteFilled, // the selected record has a note
    // Needs the clipboard keeper to exist and to report that it can clear the clipboard.
    ClipboardClearable,
};

// Which selections the record context menu offers a command for.
enum class InContextMenu
{
    // AddContextEntry puts no count limit on No or Always. Only kContextMenu decides which
    // commands appear in the menu at all.
    No,
    OneRecord, // exactly one selected record
    SomeRecords, // one or more
    // The entry is enabled by the command's own availability alone, whatever the number of
    // selected records.
    Always,
};

// One row per command: its texts (from the strings table), glyph, shortcut and
// when it is enabled. Menus, tool buttons and the context menu all take their
// entries from here, and every command runs through its one handler; a command
// whose handler is not set (its dialog is not part of the client yet) stays
// disabled everywhere. A new command is a new row and a handler.
struct CommandRow
{
    Command command;
    StringId text;
    std::optional<StringId> tip; // the tool button's
    // When this is null, the action has no icon.
    const char* glyph;
    When when;
    InContextMenu inContextMenu;
    std::optional<StringId> contextText; // when it reads otherwise there
    // When this is null, the action has no shortcut. Otherwise the text is parsed as QKeySequence
    // portable text, so "Ctrl+N" means the same key on every platform.
    const char* shortcut; // portable key text
};

// CreateActions, RowOf and UpdateCommandStates only know commands through this table, and each
// command appears in it once. A command without a row gets no action, and asking RowOf for it
// reaches Q_UNREACHABLE.
const CommandRow kCommands[] = {
    { Command::NewItem, StringId::NewItemCommand, StringId::NewItemTip, "new-item", When::Always,
      InContextMenu::No, std::nullopt, "Ctrl+N" },
    { Command::EditItem, StringId::EditItemCommand, StringId::EditItemTip, "edit", When::RecordSelected,
      InContextMenu::OneRecord, std::nullopt, nullptr },
    { Command::DeleteItem, StringId::DeleteItemCommand, StringId::DeleteItemTip, "delete", When::RowsSelected,
      InContextMenu::SomeRecords, StringId::DeleteContext, "Del" },
    { Command::DuplicateItem, StringId::DuplicateItemCommand, StringId::DuplicateItemTip, "duplicate",
      When::RecordSelected, InContextMenu::OneRecord, StringId::DuplicateContext, nullptr },
    { Command::CustomizeFields, StringId::CustomizeFieldsCommand, std::nullopt, nullptr, When::RecordSelected,
      InContextMenu::OneRecord, StringId::CustomizeFieldsContext, nullptr },
    { Command::Attachment, StringId::AddAttachment, std::nullopt, nullptr, When::RecordSelected,
      InContextMenu::OneRecord, std::nullopt, nullptr },
    { Command::ShowDetails, StringId::ShowDetails, StringId::DetailsTip, "details", When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::Mask, StringId::UnmaskMenu, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, "Ctrl+M" },
    { Command::SelectAll, StringId::SelectAllCommand, std::nullopt, nullptr, When::ListShown,
      InContextMenu::No, std::nullopt, "Ctrl+A" },
    { Command::PageUp, StringId::PageUpCommand, std::nullopt, nullptr, When::ListHasRows, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::PageDown, StringId::PageDownCommand, std::nullopt, nullptr, When::ListHasRows,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::Find, StringId::FindCommand, std::nullopt, "search", When::Always, InContextMenu::No,
      std::nullopt, "Ctrl+F" },
    { Command::PanelView, StringId::PanelViewCommand, std::nullopt, "view-panel", When::NotPanel,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::ListView, StringId::ListViewCommand, std::nullopt, "view-list", When::NotList,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::TreeView, StringId::TreeViewCommand, std::nullopt, "view-tree", When::NotTree,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::NewType, StringId::NewTypeCommand, StringId::NewTypeTip, "new-type", When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::EditTypes, StringId::EditTypesCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::EditGroups, StringId::EditGroupsCommand, std::nullopt, nullptr, When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    // Print and Print Preview refuse outside the list themselves, with a message
    // saying why; the tool button and the context menu print the selected record.
    { Command::Print, StringId::PrintCommand, std::nullopt, "print", When::Always, InContextMenu::No,
      std::nullopt, "Ctrl+P" },
    { Command::PrintPreview, StringId::PrintPreviewCommand, std::nullopt, nullptr, When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::PrintRecord, StringId::PrintContext, StringId::PrintTip, "print", When::RecordSelected,
      InContextMenu::OneRecord, std::nullopt, nullptr },
    { Command::PrintSetup, StringId::PrintSetupCommand, std::nullopt, nullptr, When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::DeDupe, StringId::DeDupeCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::EventViewer, StringId::EventViewerCommand, std::nullopt, nullptr, When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::ImportVid, StringId::VidFileCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::ImportCsv, StringId::CsvFileCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::ImportFolder, StringId::VidFolderCommand, std::nullopt, nullptr, When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    { Command::ExportVid, StringId::VidFileCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::ExportCsv, StringId::CsvFileCommand, std::nullopt, nullptr, When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::ExportMail, StringId::ExportMailCommand, StringId::ExportMailTip, "export-mail", When::Always,
      InContextMenu::SomeRecords, StringId::ExportMailContext, nullptr },
    { Command::Options, StringId::OptionsCommand, std::nullopt, "options", When::Always, InContextMenu::No,
      std::nullopt, nullptr },
    { Command::Lock, StringId::LockCommand, std::nullopt, "lock", When::Always, InContextMenu::No,
      std::nullopt, "Ctrl+L" },
    { Command::AutoFill, StringId::AutoFillCommand, StringId::AutoFillCommand, "autofill",
      When::AutoFillTarget, InContextMenu::Always, std::nullopt, nullptr },
    { Command::Reload, StringId::ReloadCommand, StringId::ReloadCommand, "reload", When::Always,
      InContextMenu::No, std::nullopt, nullptr },
    // The copy entries' texts name the selected record's labels (UpdateCopyCommandTexts).
    { Command::CopyField1, StringId::CopyField1Menu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+1" },
    { Command::CopyField2, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+2" },
    { Command::CopyField3, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+3" },
    { Command::CopyField4, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+4" },
    { Command::CopyField5, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+5" },
    { Command::CopyField6, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+6" },
    { Command::CopyField7, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+7" },
    { Command::CopyField8, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+8" },
    { Command::CopyField9, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+9" },
    { Command::CopyField10, StringId::CopyCustomMenu, std::nullopt, nullptr, When::FieldFilled,
      InContextMenu::No, std::nullopt, "Ctrl+0" },
    { Command::CopyGroup, StringId::CopyGroupMenu, std::nullopt, nullptr, When::RecordSelected,
      InContextMenu::No, std::nullopt, "Ctrl+B" },
    { Command::CopyNote, StringId::CopyNoteMenu, std::nullopt, nullptr, When::NoteFilled, InContextMenu::No,
      std::nullopt, "Ctrl+O" },
    { Command::ClearClipboard, StringId::ClearClipboardMenu, std::nullopt, nullptr, When::ClipboardClearable,
      InContextMenu::No, std::nullopt, nullptr },
};

// The context menu's entries in order; Command::Count marks where the Type and
// Group submenus go, and a null row a separator.
constexpr Command kSubmenus = Command::Count;
// AddContextEntry only shows the entries listed here. For example, AutoFill is marked
// InContextMenu::Always but is offered in the context menu only because it appears in this list.
const std::optional<Command> kContextMenu[] = {
    Command::EditItem,    std::nullopt,           kSubmenus,    std::nullopt,        Command::CustomizeFields,
    Command::DeleteItem,  Command::DuplicateItem, std::nullopt, Command::ExportMail, Command::AutoFill,
    Command::PrintRecord, Command::Attachment,
};

// This is a linear search over kCommands. It runs for every availability check, and it returns a
// reference into the static table.
const CommandRow& RowOf(Command command)
{
    for (const CommandRow& row : kCommands) {
        if (row.command == command)
            return row;
    }
    Q_UNREACHABLE();
}

} // namespace

// The action is indexed by the enum value. It is valid only after CreateActions has filled
// m_actions.
QAction* CTessarinDesktopView::GetAction(Command command) const
{
    return m_actions[static_cast<std::size_t>(command)];
}

// Every action starts disabled, so the first UpdateCommandStates decides what the user can choose.
// The handlers are set after all actions exist, because SetCommandHandler may refresh every action
// at once.
void CTessarinDesktopView::CreateActions()
{
    for (const CommandRow& row : kCommands) {
        // A text may name its shortcut after a tab; the action shows its own.
        auto* action = new QAction(LoadString(row.text).section(QLatin1Char('\t'), 0, 0), this);
        if (row.tip)
            action->setToolTip(LoadString(*row.tip));
        if (row.glyph)
            action->setIcon(CRecordIcons::Glyph(row.glyph));
        if (row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
        // The shortcuts fire only while the focus is in this view or one of its children.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false); // until UpdateCommandStates says otherwise
        const Command command = row.command;
        // Every way of triggering the action goes through RunCommand, which checks availability
        // again at that moment.
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        m_actions[static_cast<std::size_t>(command)] = action;
        // Adding the action to the view keeps its shortcut working even when the action sits in no
        // visible menu or tool bar.
        addAction(action);
    }

    // The tool buttons whose text differs from the menu's run the same commands.
    m_maskTool = new QAction(CRecordIcons::Glyph("unmask"), LoadString(StringId::UnmaskButton), this);
    m_attachmentTool = new QAction(CRecordIcons::Glyph("attach"), LoadString(StringId::AddAttachment), this);
    m_attachmentTool->setEnabled(false);
    connect(m_maskTool, &QAction::triggered, this, [this] { RunCommand(Command::Mask); });
    connect(m_attachmentTool, &QAction::triggered, this, [this] { RunCommand(Command::Attachment); });

    // The commands whose work is the view's own.
    SetCommandHandler(Command::NewItem, [this] { NewItem(); });
    SetCommandHandler(Command::EditItem, [this] { EditItem(); });
    SetCommandHandler(Command::DuplicateItem, [this] { DuplicateItem(); });
    SetCommandHandler(Command::DeleteItem, [this] { DeleteItems(); });
    SetCommandHandler(Command::CustomizeFields, [this] { CustomizeFields(); });
    SetCommandHandler(Command::ShowDetails, [this] { ToggleDetailPane(); });
    SetCommandHandler(Command::Mask, [this] { ToggleMask(); });
    SetCommandHandler(Command::SelectAll, [this] { SelectAll(); });
    SetCommandHandler(Command::PageUp, [this] { ScrollPage(-1); });
    SetCommandHandler(Command::PageDown, [this] { ScrollPage(1); });
    SetCommandHandler(Command::Find, [this] { FocusSearch(); });
    SetCommandHandler(Command::PanelView, [this] { SetPresentation(Panel); });
    SetCommandHandler(Command::ListView, [this] { SetPresentation(List); });
    SetCommandHandler(Command::TreeView, [this] { SetPresentation(Tree); });
    SetCommandHandler(Command::Reload, [this] { ReloadDatabase(); });
    SetCommandHandler(Command::Attachment, [this] { ToggleAttachment(); });
    SetCommandHandler(Command::ImportVid, [this] { ImportRecords(ExchangeFormat::PlainText); });
    SetCommandHandler(Command::ImportCsv, [this] { ImportRecords(ExchangeFormat::CsvExport); });
    SetCommandHandler(Command::ImportFolder, [this] { ImportRecords(ExchangeFormat::Vid4); });
    SetCommandHandler(Command::ExportVid, [this] { ExportRecords(ExportKind::Vid); });
    SetCommandHandler(Command::ExportCsv, [this] { ExportRecords(ExportKind::Csv); });
    // ExportMail runs the same Vid export as ExportVid.
    SetCommandHandler(Command::ExportMail, [this] { ExportRecords(ExportKind::Vid); });
    SetCommandHandler(Command::NewType, [this] { NewType(); });
    SetCommandHandler(Command::Lock, [this] { LockApplication(); });
    SetCommandHandler(Command::Options, [this] { ShowOptions(); });
    SetCommandHandler(Command::AutoFill, [this] { AutoFill(); });
    SetCommandHandler(Command::Print, [this] { PrintList(); });
    SetCommandHandler(Command::PrintPreview, [this] { PreviewList(); });
    SetCommandHandler(Command::PrintRecord, [this] { PrintSelectedRecord(); });
    SetCommandHandler(Command::PrintSetup, [this] { SetUpPrinterPage(); });
    SetCommandHandler(Command::DeDupe, [this] { DeDupe(); });
    SetCommandHandler(Command::EventViewer, [this] { ShowEventViewer(); });
    // The tooltip explains the missing build. The command still stays disabled, because
    // AutoFillTarget also requires IsAutoFillBuilt.
    if (!IsAutoFillBuilt())
        GetAction(Command::AutoFill)->setToolTip(LoadString(StringId::AutoFillNotBuilt));
    // Each handler captures its own index, so CopyField10 copies field 9.
    for (int index = 0; index < kFieldCount; ++index)
        SetCommandHandler(CopyFieldCommand(index), [this, index] { CopyField(index); });
    SetCommandHandler(Command::CopyGroup, [this] { CopyGroup(); });
    SetCommandHandler(Command::CopyNote, [this] { CopyNote(); });
    // ClearClipboard uses m_clipboard without a null check here; RunCommand only calls it after
    // ClipboardClearable has confirmed that m_clipboard exists.
    SetCommandHandler(Command::ClearClipboard, [this] { m_clipboard->ClearClipboard(); });
}

void CTessarinDesktopView::SetCommandHandler(Command command, std::function<void()> handler)
{
    // An empty function clears the handler, which makes IsCommandAvailable false for this command
    // everywhere.
    m_handlers[static_cast<std::size_t>(command)] = std::move(handler);
    // UpdateCommandStates uses m_bar and the tool actions. Before the widgets exist, the state is
    // left for the first later refresh.
    if (m_bar) // once the widgets are made
        UpdateCommandStates();
}

void CTessarinDesktopView::RunCommand(Command command)
{
    if (!IsCommandAvailable(command))
        return;
    // A copy: the handler may replace itself.
    const std::function<void()> handler = m_handlers[static_cast<std::size_t>(command)];
    // The handler was checked for emptiness in IsCommandAvailable before this copy was taken.
    handler();
}

bool CTessarinDesktopView::IsCommandAvailable(Command command) const
{
    // A missing handler or a locked application disables every command, before the row is even
    // looked at.
    if (!m_handlers[static_cast<std::size_t>(command)] || IsLocked())
        return false;
    switch (RowOf(command).when) {
    case When::Always:
        return true;
    case When::RecordSelected:
        return GetSelectedRecord() != nullptr;
    case When::RowsSelected:
        // In the list, five selected rows give a count of 5. In tree or panel, the test is whether
        // one record is selected.
        return m_presentation == List ? SelectedListRowCount() > 0 : GetSelectedRecord() != nullptr;
    case When::ListShown:
        return m_presentation == List;
    case When::ListHasRows:
        // This reads m_listModel only when the list is shown.
        return m_presentation == List && m_listModel->rowCount() > 0;
    case When::NotPanel:
        return m_presentation != Panel;
    case When::NotList:
        return m_presentation != List;
    case When::NotTree:
        return m_presentation != Tree;
    case When::AutoFillTarget:
        // IsAutoFillBuilt is tested first, so AutoFillTarget is asked only when autofill exists.
        return IsAutoFillBuilt() && AutoFillTarget() != nullptr;
    case When::FieldFilled: {
        const CRecord* record = GetSelectedRecord();
        // The command's field is checked on the selected record, so CopyField4 is disabled while
        // field 3 is empty.
        return record && !record->GetFieldText(FieldOfCopyCommand(command)).empty();
    }
    case When::NoteFilled: {
        const CRecord* record = GetSelectedRecord();
        return record && !record->GetNote().empty();
    }
    case When::ClipboardClearable:
        return m_clipboard && m_clipboard->CanClearClipboard();
    }
    // This is reached only by a When value that the switch above does not list.
    return false;
}

void CTessarinDesktopView::CreateToolBar()
{
    // The tool bar shows the same actions as the menus, so their enabled state and shortcuts are
    // shared. Only the mask and attachment buttons use their own actions.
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
    m_toolBar->addAction(GetAction(Command::PrintRecord));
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
    // A menu chosen is input too, even when it came without a click or a key.
    connect(bar, &QMenuBar::triggered, m_lock.get(), &CApplicationLock::RestartLockTimer);
    frame.SetMinimiseToTray(CAppPrefMgr::GetInstance()->GetMinimiseToSysTray());
    // The window is shown before the command runs. RunCommand can still refuse, for example while
    // the application is locked.
    connect(&frame, &CMainFrame::TrayAddRequested, this, [this, &frame] {
        frame.ShowFromTray();
        RunCommand(Command::NewItem);
    });
    connect(&frame, &CMainFrame::TrayPreferenceRequested, this, [this, &frame] {
        frame.ShowFromTray();
        RunCommand(Command::Options);
    });
    // The Edit, View and Item menus go before Help when the frame has one, and are appended
    // otherwise.
    QAction* beforeHelp = frame.HelpMenu() ? frame.HelpMenu()->menuAction() : nullptr;

    if (QMenu* file = frame.FileMenu()) {
        // Each insertion goes before this same action, so the entries appear in call order above
        // it. If it is null, the insert calls append at the end of the File menu.
        QAction* before = frame.ResetPasswordAction();
        auto* import = new QMenu(LoadString(StringId::ImportMenu), this);
        import->addActions({ GetAction(Command::ImportVid), GetAction(Command::ImportCsv),
                             GetAction(Command::ImportFolder) });
        auto* exportMenu = new QMenu(LoadString(StringId::ExportMenu), this);
        exportMenu->addActions(
            { GetAction(Command::ExportVid), GetAction(Command::ExportCsv), GetAction(Command::ExportMail) });
        file->insertMenu(before, import);
        file->insertMenu(before, exportMenu);
        file->insertSeparator(before);
        file->insertActions(
            before,
            { GetAction(Command::Print), GetAction(Command::PrintPreview), GetAction(Command::PrintSetup) });
        file->insertSeparator(before);
        file->insertAction(before, GetAction(Command::DeDupe));
        file->insertSeparator(before);
        file->insertActions(before, { GetAction(Command::Options), GetAction(Command::Lock) });
        file->insertSeparator(before);
    }

    auto* edit = new QMenu(LoadString(StringId::EditMenu), this);
    edit->addActions({ GetAction(Command::Find), GetAction(Command::SelectAll) });
    edit->addSeparator();
    edit->addAction(GetAction(Command::Mask));
    edit->addSeparator();
    // The ten copy entries follow one another, in field order; their texts come from
    // UpdateCopyCommandTexts.
    for (int index = 0; index < kFieldCount; ++index)
        edit->addAction(GetAction(CopyFieldCommand(index)));
    edit->addActions({ GetAction(Command::CopyGroup), GetAction(Command::CopyNote) });
    edit->addSeparator();
    edit->addAction(GetAction(Command::ClearClipboard));
    // The clipboard may have changed hands since the entry was last looked at.
    connect(edit, &QMenu::aboutToShow, this, &CTessarinDesktopView::UpdateClearClipboardCommand);

    auto* view = new QMenu(LoadString(StringId::ViewMenu), this);
    auto* presentations = view->addMenu(LoadString(StringId::RecordViewsMenu));
    presentations->addActions(
        { GetAction(Command::PanelView), GetAction(Command::ListView), GetAction(Command::TreeView) });
    view->addSeparator();
    view->addAction(GetAction(Command::ShowDetails));
    view->addSeparator();
    view->addAction(GetAction(Command::EventViewer));

    auto* item = new QMenu(LoadString(StringId::ItemMenu), this);
    item->addActions({ GetAction(Command::NewItem), GetAction(Command::EditItem),
                       GetAction(Command::DuplicateItem), GetAction(Command::DeleteItem) });
    item->addSeparator();
    item->addActions({ GetAction(Command::CustomizeFields), GetAction(Command::Attachment),
                       GetAction(Command::AutoFill) });
    item->addSeparator();
    item->addActions(
        { GetAction(Command::NewType), GetAction(Command::EditTypes), GetAction(Command::EditGroups) });

    // Edit, View and Item keep this order, each one placed in front of Help.
    for (QMenu* menu : { edit, view, item }) {
        if (beforeHelp)
            bar->insertMenu(beforeHelp, menu);
        else
            bar->addMenu(menu);
    }
}

void CTessarinDesktopView::UpdateCommandStates()
{
    // Every row's action is re-evaluated; the copy texts, the show and mask texts and the tool
    // buttons follow.
    for (const CommandRow& row : kCommands)
        GetAction(row.command)->setEnabled(IsCommandAvailable(row.command));
    // With no selection, this puts back the default copy texts.
    UpdateCopyCommandTexts(GetSelectedRecord());
    GetAction(Command::ShowDetails)
        ->setText(LoadString(m_showDetails ? StringId::HideDetails : StringId::ShowDetails));
    GetAction(Command::Mask)->setText(LoadString(m_unmasked ? StringId::MaskMenu : StringId::UnmaskMenu));
    m_maskTool->setText(LoadString(m_unmasked ? StringId::MaskButton : StringId::UnmaskButton));
    // The tooltip repeats the button text, which switches between mask and unmask.
    m_maskTool->setToolTip(m_maskTool->text());
    m_maskTool->setIcon(CRecordIcons::Glyph(m_unmasked ? "mask" : "unmask"));
    // The separate tool actions and bar buttons copy the enabled state of their commands instead
    // of computing it again.
    m_maskTool->setEnabled(GetAction(Command::Mask)->isEnabled());
    m_attachmentTool->setEnabled(GetAction(Command::Attachment)->isEnabled());
    m_bar->OptionsButton()->setEnabled(GetAction(Command::Options)->isEnabled());
    m_bar->LockButton()->setEnabled(GetAction(Command::Lock)->isEnabled());
    // The Users button is disabled on every refresh.
    m_bar->UsersButton()->setEnabled(false); // user management is not part of the client yet
}

void CTessarinDesktopView::UpdateClearClipboardCommand()
{
    // Only the clipboard entry is refreshed, so opening the Edit menu does not recompute the other
    // commands.
    GetAction(Command::ClearClipboard)->setEnabled(IsCommandAvailable(Command::ClearClipboard));
}

void CTessarinDesktopView::UpdateCopyCommandTexts(const CRecord* record)
{
    // The type is looked up once, so the record's field labels can come from its type.
    const CTypeItem* type = record ? m_app.GetDatabase().GetTypes().FindType(record->GetTypeUID()) : nullptr;
    for (int index = 0; index < kFieldCount; ++index) {
        // The digit follows the shortcut keys: index 0 gives 1 and index 9 gives 0, matching
        // Ctrl+0 for field 10.
        const int digit = (index + 1) % 10;
        // The stored label is converted from Cp1252. No record gives an empty label, which selects
        // the default texts below.
        const QString label = record ? FromCp1252(record->GetFieldLabel(index, type, false)) : QString();
        QString text;
        if (!label.isEmpty()) {
            const QString form = LoadString(StringId::CopyFieldMenu);
            const qsizetype at = form.indexOf(QLatin1String("%s"));
            // The label goes where the form has "%s", and each "%d" after that point becomes the
            // digit. For field 3 the digit is 3.
            text = form.left(at) + PlainMenuText(label)
                + form.mid(at + 2).replace(QLatin1String("%d"), QString::number(digit));
        } else if (index == 0)
            text = LoadString(StringId::CopyField1Menu);
        else
            text = LoadString(StringId::CopyCustomMenu).arg(index + 1).arg(digit);
        // As in CreateActions, any text after a tab is dropped so that the action shows its own
        // shortcut.
        GetAction(CopyFieldCommand(index))->setText(text.section(QLatin1Char('\t'), 0, 0));
    }
}

void CTessarinDesktopView::UpdateAttachmentButton(CRecord* record)
{
    // The text and glyph switch to delete when the record already has an attachment, and to add
    // when there is none or no record.
    const QString text = LoadString(record && record->HasAttachment() ? StringId::DeleteAttachment
                                                                      : StringId::AddAttachment);
    GetAction(Command::Attachment)->setText(text);
    m_attachmentTool->setText(text);
    m_attachmentTool->setToolTip(text);
    m_attachmentTool->setIcon(CRecordIcons::Glyph(record && record->HasAttachment() ? "detach" : "attach"));
    // Only the commands that depend on the selected record's attachment or selection are
    // refreshed, not the whole table.
    for (Command command : { Command::Attachment, Command::PrintRecord, Command::AutoFill })
        GetAction(command)->setEnabled(IsCommandAvailable(command));
    m_attachmentTool->setEnabled(GetAction(Command::Attachment)->isEnabled());
}

void CTessarinDesktopView::ShowEventViewer()
{
    // A viewer is created only when m_eventViewer holds none. Otherwise the existing window is
    // brought to the front.
    if (!m_eventViewer) {
        auto* viewer
            = new CEventViewerDlg(CLogEvents::GetInstance()->GetEvents(), ReloadEventLogFromServer, this);
        // The dialog deletes itself when it is closed.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        m_eventViewer = viewer;
    }
    m_eventViewer->show();
    m_eventViewer->raise();
    m_eventViewer->activateWindow();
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
    // No logged-in user means no right at all. Otherwise the right is checked against the record's
    // group.
    return user && user->CanDo(Permission::KindRecord, bit, GroupOf(record));
}

bool CTessarinDesktopView::CanEditAll(const std::vector<CRecord*>& records) const
{
    // An empty list gives true; AddMoveSubmenus tests for emptiness separately.
    return std::all_of(records.begin(), records.end(),
                       [this](const CRecord* record) { return MayDo(Permission::Edit, *record); });
}

bool CTessarinDesktopView::WriteRecord(CRecord& record)
{
    // A failed write leaves the record in memory as the caller changed it; the callers restore it
    // themselves.
    return m_app.GetDatabase().GetItemWriter().WriteItem(WriteAction::Change, ItemKind::Record, &record);
}

// ---------------------------------------------------------------------------
// Commands

void CTessarinDesktopView::DeleteItems(bool confirmed)
{
    const std::vector<CRecord*> records = GetSelectedRecords();
    if (records.empty())
        return;
    // In the list, the first record the user may not delete refuses the whole selection before
    // anything is asked. Elsewhere there is at most one selected record, and only that one is
    // checked.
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
    // No is the default button, so pressing Enter does not delete.
    question.noIsDefault = true;
    // A call with confirmed set skips the question; the permission checks above still apply.
    if (!confirmed && ShowMessage(question) != MessageAnswer::Yes)
        return;

    // The detail pane is cleared before the job starts, so it never shows a record that is being
    // deleted.
    ShowRecordDetails(nullptr);
    CDeleteRecordsJob job(m_app, records);
    // The rebuild passed here runs only when every record was deleted.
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
    // This turns the bottom-up selection order around, so writes and failure messages follow the
    // rows from the top.
    std::reverse(records.begin(), records.end()); // top row first
    CRecord* lastChanged = nullptr;
    for (CRecord* record : records) {
        // The snapshot is taken before the change, so a refused write can put back type, group and
        // layout exactly.
        const RecordPlacement before = RecordPlacement::Of(*record);
        // A record that is already in the target type or group is skipped and never written.
        if (!change(*record))
            continue;
        // The flag is set before the write, because RestoreTo takes it back when the write fails.
        record->SetChanged(true);
        if (WriteRecord(*record)) {
            lastChanged = record;
            m_listModel->RecordChanged(record);
            continue;
        }
        before.RestoreTo(*record);
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        // In the list, a failure reports and moves on to the next record. In tree or panel, the
        // first failure ends the loop.
        if (m_presentation != List)
            break;
    }
    // The application hears of one edit only, for the last record written. When nothing was
    // written, it hears nothing.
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
    // An unknown or removed type changes nothing and says nothing.
    if (!type || type->IsRemoved())
        return;
    ChangeSelected([type](CRecord& record) {
        // Returning false means a record already of this type is neither written nor counted.
        if (record.GetTypeUID() == type->GetUID())
            return false;
        attachToType(record, *type);
        return true;
    });
}

void CTessarinDesktopView::ChangeGroupOfSelected(const CUID& groupUid)
{
    const CCategoryItem* group = m_app.GetDatabase().GetGroups().FindGroup(groupUid);
    // An unknown or removed group changes nothing.
    if (!group || group->IsRemoved())
        return;
    // Moving records into a group puts new records there: without the add
    // right in that group a move would get round the group's permissions.
    const CUserItem* user = User();
    // The edit right on each record was already checked before the menu was filled
    // (AddMoveSubmenus); here the add right is checked for the target group.
    if (!user || !user->CanDo(Permission::KindRecord, Permission::Add, group)) {
        ShowMessage(this, RefusalMessage(Refusal::AddRecord));
        return;
    }
    ChangeSelected([groupUid](CRecord& record) {
        if (record.GetGroupUID() == groupUid)
            return false;
        record.SetGroupUID(groupUid);
        return true;
    });
}

void CTessarinDesktopView::OnRecordDroppedOnType(const CUID& localUid, CTypeItem* type)
{
    // The cast gives null when the local identifier does not name a record; DropRecordOnType
    // rejects that case.
    auto* record = dynamic_cast<CRecord*>(m_app.GetDatabase().GetRecords().FindByLocalUID(localUid));
    // After the drag has ended: the lists are rebuilt, which the drop must not see.
    QMetaObject::invokeMethod(
        this, [this, record, type] { DropRecordOnType(record, type); }, Qt::QueuedConnection);
}

void CTessarinDesktopView::DropRecordOnType(CRecord* record, CTypeItem* type)
{
    // All of this is checked again after the queued call, because the record or type may have been
    // removed meanwhile. A drop onto the record's own type does nothing.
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
    // On failure, the type and layout are put back and nothing else is refreshed.
    if (!WriteRecord(*record)) {
        before.RestoreTo(*record);
        ShowMessage(this, LoadString(StringId::OperationFailed), MessageIcon::Warning);
        return;
    }
    m_app.OnRecordEdited(record);
    FillTypeSelector();
    // The panel only rebuilds its type list and smart list; list and tree rebuild the whole
    // presentation around the record.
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
    // The width is saved only when a visible pane is hidden, and never below the minimum. A pane
    // that is already hidden keeps the width saved earlier.
    if (m_showDetails && m_detail->isVisible())
        m_detailWidth = std::max(m_splitter->sizes().value(1), CAppPrefs::kMinimumDetailPaneWidth);
    m_showDetails = !m_showDetails;
    m_detail->setVisible(m_showDetails);
    if (m_showDetails) {
        const int total = m_splitter->width();
        // The list keeps at least 100 pixels. With a total of 900 and a width of 300 this gives
        // {600, 300}; with a total of 350 it gives {100, 300}.
        m_splitter->setSizes({ std::max(100, total - m_detailWidth), m_detailWidth });
    }
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::ToggleMask()
{
    // The list model and the detail pane both follow the new state. The menu and tool texts switch
    // in UpdateCommandStates.
    m_unmasked = !m_unmasked;
    m_listModel->SetUnmasked(m_unmasked);
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::SelectAll()
{
    // Only the list supports multiple selection, so this does nothing elsewhere.
    if (m_presentation != List)
        return;
    m_listView->selectAll();
    // The attachment entries follow the selected record after the selection has changed.
    UpdateAttachmentButton(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::ScrollPage(int pages)
{
    if (m_presentation != List || m_listModel->rowCount() == 0)
        return;
    QScrollBar* bar = m_listView->verticalScrollBar();
    // pages is -1 or 1 and moves the list by one page step. A value of 40 with a step of 20 and
    // pages -1 becomes 20. QScrollBar keeps the value within its range.
    bar->setValue(bar->value() + pages * bar->pageStep());
}

void CTessarinDesktopView::FocusSearch()
{
    m_bar->SearchBox()->setFocus(Qt::ShortcutFocusReason);
    // Any existing search text is selected, so typing replaces it.
    m_bar->SearchBox()->selectAll();
}

void CTessarinDesktopView::ReloadDatabase()
{
    m_app.ReloadDatabase();
}

void CTessarinDesktopView::DropFiles(const QStringList& paths)
{
    const CUserItem* user = User();
    // The import right is checked once for the whole drop; without it, no file is looked at.
    if (!user || !user->CanDo(Permission::KindData, Permission::Import, nullptr)) {
        ShowMessage(this, RefusalMessage(Refusal::ImportRecord));
        return;
    }
    for (const QString& path : paths) {
        const QString suffix = QFileInfo(path).suffix();
        // The suffix comparison ignores case, so "CSV" counts as known.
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
    // The drag is accepted when at least one of the URLs is a local file. dropEvent then keeps
    // only those.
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
    // The drop is accepted at once, and the import runs later from the event loop.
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
        // Removed items get no entry.
        if (item->IsRemoved())
            continue;
        QAction* action = menu.addAction(PlainMenuText(FromCp1252(item->GetName())));
        const CUID uid = item->GetUID();
        action->setCheckable(true);
        // An item is checked when all the selected records already use it. With several records
        // spread over types, none is checked.
        action->setChecked(std::all_of(records.begin(), records.end(),
                                       [&](const CRecord* record) { return uidOfRecord(*record) == uid; }));
        // apply is a member function pointer, called with the item's identifier when the entry is
        // chosen.
        connect(action, &QAction::triggered, this, [this, apply, uid] { (this->*apply)(uid); });
    }
}

std::unique_ptr<QMenu> CTessarinDesktopView::CreateContextMenu()
{
    // The menu is built anew each time, so its entries reflect the selection at the moment it
    // opens.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("recordContextMenu"));
    const std::vector<CRecord*> records = GetSelectedRecords();
    const std::size_t count = records.size();
    for (const std::optional<Command>& entry : kContextMenu) {
        // A null entry becomes a separator. kSubmenus becomes the Type and Group submenus, and any
        // other entry becomes a command.
        if (!entry)
            menu->addSeparator();
        else if (*entry == kSubmenus)
            AddMoveSubmenus(*menu, records);
        else
            AddContextEntry(*menu, *entry, count);
    }
    return menu;
}

// A command in the context menu: the command's own handler, enabled when the
// command is and the number of selected records suits it.
void CTessarinDesktopView::AddContextEntry(QMenu& menu, Command which, std::size_t count)
{
    const CommandRow& row = RowOf(which);
    const QAction* command = GetAction(which);
    // Without its own context text, the entry takes the action's current text, which includes the
    // add or delete text for attachments.
    const QString text = row.contextText ? LoadString(*row.contextText) : command->text();
    // The entry is its own QAction; enabling it does not touch the command's shared action.
    QAction* entry = menu.addAction(command->icon(), text);
    bool suits = true;
    switch (row.inContextMenu) {
    case InContextMenu::OneRecord:
        // For example, Edit is disabled here when three records are selected, even though EditItem
        // itself is available.
        suits = count == 1;
        break;
    case InContextMenu::SomeRecords:
        suits = count > 0;
        break;
    case InContextMenu::Always:
    case InContextMenu::No:
        break;
    }
    // Both the selection count and the command's own availability must allow the entry.
    entry->setEnabled(suits && IsCommandAvailable(which));
    connect(entry, &QAction::triggered, this, [this, which] { RunCommand(which); });
}

// The Type and Group submenus, filled only when every selected record may be edited.
void CTessarinDesktopView::AddMoveSubmenus(QMenu& menu, const std::vector<CRecord*>& records)
{
    QMenu* types = menu.addMenu(LoadString(StringId::TypeColumn));
    QMenu* groups = menu.addMenu(LoadString(StringId::GroupColumn));
    // The submenus appear even when they are disabled. A single record that the user may not edit
    // leaves both of them empty and disabled.
    const bool mayMove = !records.empty() && CanEditAll(records);
    types->setEnabled(mayMove);
    groups->setEnabled(mayMove);
    if (!mayMove)
        return;
    FillMoveMenu(
        *types, m_app.GetDatabase().GetTypes().Types(),
        [](const CRecord& record) { return record.GetTypeUID(); },
        &CTessarinDesktopView::ChangeTypeOfSelected);
    FillMoveMenu(
        *groups, m_app.GetDatabase().GetGroups().Groups(),
        [](const CRecord& record) { return record.GetGroupUID(); },
        &CTessarinDesktopView::ChangeGroupOfSelected);
}

void CTessarinDesktopView::ShowContextMenu(const QPoint& globalPos, QWidget*)
{
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // exec blocks until the menu closes, so any chosen entry has run its command before the menu
    // is deleted on return.
    menu->exec(globalPos);
}
