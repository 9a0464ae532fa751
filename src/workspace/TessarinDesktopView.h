#pragma once

#include "app/MainViewBase.h"
#include "exchange/TextFields.h"
#include "model/Category.h"
#include "model/RecordCompare.h"
#include "model/UID.h"
#include "storage/CustomIcons.h"
#include "workspace/ImportRecordsJob.h"
#include "workspace/OptionsTarget.h"
#include "workspace/RecordIcons.h"
#include "workspace/SearchFilter.h"

#include <QMetaType>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CApplicationLock;
struct AutoFillEntry;
struct FontScreen;
class CCategoryItem;
class CClipboardKeeper;
class CEmptyListHint;
class CMainFrame;
class CPanelTypeModel;
class CRecord;
class CRecordCounts;
class CRecordNameModel;
class CRecordTableModel;
class CRecordTreeModel;
class CTessarinDetailView;
class CTypeItem;
class CUserItem;
class CWorkspaceBar;
class QAction;
class QDialog;
class QMenu;
class QPainter;
class QPrinter;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTimer;
class QToolBar;
class QTreeView;

Q_DECLARE_METATYPE(std::vector<CRecord*>)

// The workspace a signed-in user sees: the records of one group at a time,
// filtered by type and by the search box, in one of three presentations
//   panel: the types of the group, the smart lists and the records of the
//          chosen type or smart list;
//   list:  every record of the current type as a sortable table;
//   tree:  types with their records below them;
// beside a detail pane for the selected record. The view owns the navigation
// state (group, type, presentation, sort key, search options), rebuilds its
// lists from the in-memory database after every change, and carries the
// record commands of its menus, tool buttons and context menu.
class CTessarinDesktopView : public CMainViewBase, public COptionsTarget
{
    Q_OBJECT

public:
    enum Presentation : int
    {
        Panel = 0,
        List = 1,
        Tree = 2,
    };

    // The commands of the menus, tool buttons, context menu and accelerators,
    // described by one table (DesktopViewCommands.cpp). Those whose work comes
    // with the record editor, import and export, printing, the duplicate finder,
    // the lock and auto-fill are shown but stay disabled until their handler is set.
    enum class Command : int
    {
        NewItem,
        EditItem,
        DeleteItem,
        DuplicateItem,
        CustomizeFields,
        Attachment,
        ShowDetails,
        Mask,
        SelectAll,
        PageUp,
        PageDown,
        Find,
        PanelView,
        ListView,
        TreeView,
        NewType,
        EditTypes,
        EditGroups,
        Print, // the list as a table
        PrintPreview,
        PrintRecord, // the selected record's detail sheet
        PrintSetup,
        DeDupe,
        EventViewer,
        ImportVid,
        ImportCsv,
        ImportFolder,
        ExportVid,
        ExportCsv,
        ExportMail,
        Options,
        Lock,
        AutoFill,
        Reload,
        // The clipboard: the selected record's fields 1 to 10 (Ctrl+1 ... Ctrl+0),
        // its group's name and its note, and clearing.
        CopyField1,
        CopyField2,
        CopyField3,
        CopyField4,
        CopyField5,
        CopyField6,
        CopyField7,
        CopyField8,
        CopyField9,
        CopyField10,
        CopyGroup,
        CopyNote,
        ClearClipboard,
        Count,
    };

    explicit CTessarinDesktopView(CTessarinDesktopApp& app, QWidget* parent = nullptr);
    ~CTessarinDesktopView() override;

    // The session's requests.
    void ClearRecordBuffers() override;
    // Rebuilds selectors and the record area from the in-memory database.
    void RefreshAll() override;
    // Saves the navigation state, stops the timers and clears the clipboard
    // when the user asked for that.
    void OnClosing() override;
    // The process is about to end without the window closing (the session
    // manager ends the desktop session): the clipboard is cleared as at closing.
    void OnEnding() override;

    // Navigation state.
    CUID GetCurrentGroup() const { return m_currentGroup; }
    CUID GetCurrentType() const { return m_currentType; }
    Presentation GetPresentation() const { return m_presentation; }
    CSortKey GetSortKey() const { return m_sortKey; }
    bool IsDetailPaneShown() const { return m_showDetails; }
    bool IsUnmasked() const { return m_unmasked; }
    unsigned GetSearchFieldMask() const { return m_searchFieldMask; }
    const CShowColumns& GetColumnLayout() const { return m_layout; }

    // What a person does in the workspace bar.
    void SetPresentation(Presentation presentation);
    void ChooseGroup(const CUID& group);
    void ChooseType(const CUID& type);
    void SetSearchText(const QString& text);

    // The selected record: in the panel the record list's current row, in the
    // list the one selected row (none when several are), in the tree a record
    // node; else none.
    CRecord* GetSelectedRecord() const;
    // The records the commands act on: in the list every selected row, from the
    // last row upwards; elsewhere the selected record.
    std::vector<CRecord*> GetSelectedRecords() const;
    // Selects the record in the current presentation as a click would; false
    // when it is not shown there.
    bool SelectRecord(CRecord* record);
    void ShowRecordDetails(CRecord* record);
    void UpdateAttachmentButton(CRecord* record);

    // Told by the record editor.
    void OnRecordAdded(CRecord* record, bool select);
    void OnRecordChanged(CRecord* record);
    // Told by type and group management.
    void OnTypeAdded(CTypeItem* type);
    void OnTypeChanged(CTypeItem* type);
    void OnTypeRemoved(CTypeItem* type);
    void OnGroupAdded(CCategoryItem* group);
    void OnGroupChanged(CCategoryItem* group);
    void OnGroupRemoved(CCategoryItem* group);
    bool IsEditorOpen() const;

    // Callable from any thread: a worker waits until the view has rebuilt.
    // Everything changed (a reload, a deletion by the duplicate finder).
    void RequestRebuild();
    // An import added these records.
    void ReportImportedRecords(const std::vector<CRecord*>& records);
    // The selected records were deleted.
    void ReportSelectedRecordsRemoved();

    // Locking and the clipboard.
    CApplicationLock& Lock() const { return *m_lock; }
    CClipboardKeeper& Clipboard() const { return *m_clipboard; }
    // The Lock command and button; the timer and the desktop's screen lock lock too.
    void LockApplication();
    bool IsLocked() const;
    // Copies field 0..9 of the selected record, its group's name, its note.
    void CopyField(int index);
    void CopyGroup();
    void CopyNote();
    // The detail pane's copy entries: the k-th (1..10) non-empty field of the record.
    void CopyNonEmptyField(CRecord* record, int k);
    // Only when the user asked for it (CLEARCLIPBOARDONEXIT).
    void ClearClipboardOnExit();
    // The "Options" sheet (also the tray's "Preference"); stores the security
    // choices after OK.
    void ShowOptions();

    // Auto-fill (AutoFillCommand.cpp): the selected record when it is a web
    // log-in, else none.
    const CRecord* AutoFillTarget() const;
    // Opens the target's address in a browser window and fills its log-in form.
    void AutoFill();
    // The same with values not (yet) stored: the record editor's, whose
    // failure message goes over the editor.
    void AutoFill(const AutoFillEntry& entry, QWidget* over = nullptr);

    // The Options sheet's view of the workspace.
    void SetClipboardTimer(bool enabled, int minutes) override;
    void SetMinimiseToTray(bool on) override;
    QFont ListFont() const override;
    QColor RowColour() const override;
    bool ChooseListFont(QWidget* parent) override;
    bool ChooseRowColour(QWidget* parent) override;
    CShowColumns CurrentColumnLayout() const override;
    std::array<QString, 10> CurrentFieldLabels() const override;
    void ApplyColumnLayoutChange(const CShowColumns& layout) override;

    // Record commands.
    // The record editor's: new, edit (also a double click or Return on a
    // record) and duplicate (RecordEditCommands.cpp).
    void NewItem();
    void EditItem();
    void DuplicateItem();
    // confirmed: the user has already answered the question (in the record editor).
    void DeleteItems(bool confirmed = false);
    // Adds an attachment to the selected record, or deletes the one it has.
    void ToggleAttachment();
    // The details pane's attachment link: open the file or save it into a folder.
    void OfferAttachment(CRecord* record);
    void ChangeTypeOfSelected(const CUID& type);
    void ChangeGroupOfSelected(const CUID& group);
    void DropRecordOnType(CRecord* record, CTypeItem* type);
    void ToggleDetailPane();
    void ToggleMask();
    void SelectAll();
    void ScrollPage(int pages);
    void FocusSearch();
    void ReloadDatabase();
    // Files dropped onto the window: vID and CSV files are imported, others refused.
    void DropFiles(const QStringList& paths);
    // Import and export (ExchangeCommands.cpp).
    enum class ExportKind
    {
        Vid,
        Csv,
    };
    void ExportRecords(ExportKind kind);
    // The import menu: CsvExport reads the file as CSV, PlainText tells the
    // format from the content (vID file), Vid4 imports a vID5 folder.
    void ImportRecords(ExchangeFormat format);
    // Printing (PrintCommands.cpp): the list as a table report, on a printer
    // or in the preview; the selected record as a detail sheet; the page set-up.
    void PrintList();
    void PreviewList();
    void PrintSelectedRecord();
    // The record editor's "Print...": the record it saved.
    void PrintRecordSheet(CRecord* record);
    void SetUpPrinterPage();
    // Finds records that repeat an earlier one and deletes them after asking.
    void DeDupe();
    // The audit trail's window; one at a time.
    void ShowEventViewer();
    // The selected record's own labels and masks (CustomizeFieldsCommand.cpp).
    void CustomizeFields();
    // A click on the list header's section (its position among the visible columns).
    void ClickHeader(int section);
    // The record context menu for the current selection, as a right click shows it.
    std::unique_ptr<QMenu> CreateContextMenu();
    QAction* GetAction(Command command) const;
    // What a command does. Menus, tool buttons and the context menu run it; a
    // command without a handler stays disabled everywhere.
    void SetCommandHandler(Command command, std::function<void()> handler);
    void RunCommand(Command command);
    // It has a handler and the state of the view allows it now.
    bool IsCommandAvailable(Command command) const;

    // The parts, for tests and for the frame.
    CWorkspaceBar* Bar() const { return m_bar; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QTableView* ListView() const { return m_listView; }
    CRecordTableModel* ListModel() const { return m_listModel; }
    QTreeView* TreeView() const { return m_treeView; }
    CRecordTreeModel* TreeModel() const { return m_treeModel; }
    QTreeView* PanelTypeList() const { return m_panelTypes; }
    QTreeView* PanelSmartList() const { return m_panelSmart; }
    QTreeView* PanelRecordList() const { return m_panelRecords; }
    CPanelTypeModel* PanelTypeModel() const { return m_panelTypeModel; }
    CRecordNameModel* PanelRecordModel() const { return m_panelRecordModel; }
    QStandardItemModel* SmartListModel() const { return m_smartModel; }
    CTessarinDetailView* DetailView() const { return m_detail; }
    // The line an empty record area of the current presentation shows, or empty.
    QString EmptyListHintText() const;
    const CRecordIcons& Icons() const { return m_icons; }
    // The safe's custom icons; after adding to them, IconsAdded() shows the new ones.
    CCustomIconResList& CustomIcons() { return m_customIcons; }
    void IconsAdded() { m_icons.SetCustomIcons(m_customIcons); }

    // Type and group management (ItemManagementCommands.cpp): "Edit Types..."
    // and "Edit Groups..." of the menus, the selectors and the record editor,
    // over the given window; afterwards the view shows what changed.
    void ManageItems(ItemKind kind, QWidget* over = nullptr);
    // The New Type tool button.
    void NewType();
    // Replaces what "Edit Groups..." / "Edit Types..." of the selectors and the
    // menus do (tests); without a handler they are greyed.
    void SetManagementHandler(std::function<void(ItemKind kind)> handler);

signals:
    void RebuildRequested();
    void RecordsImported(const std::vector<CRecord*>& records);
    void SelectedRecordsRemoved();

protected:
    bool event(QEvent* event) override;
    // A dropped file, or one handed over by another instance of the program.
    void ImportFile(const QString& path) override;
    bool HasImportGroup() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction.
    void ReadNavigationState();
    void CreateWidgets();
    QWidget* CreateListPage();
    QWidget* CreateTreePage();
    QWidget* CreatePanelPage();
    void CreateActions();
    void CreateToolBar();
    void ConnectSignals();
    void InstallFrameMenus(CMainFrame& frame);
    static FontScreen ListFontScreen();
    void ApplyUserFont();
    void ApplyRowColour();
    void SetUpLockAndClipboard();
    void OnLocked();
    void OnUnlocked();
    void OnUnlockRefused();
    void UpdateCopyCommandTexts(const CRecord* record);
    // The clipboard changes hands without the view knowing: asked again when it may have.
    void UpdateClearClipboardCommand();
    void StoreSecurityOptions(const SecurityOptions& chosen);
    // A lock ends the fills still waiting for their pages; closing the
    // workspace closes their browser windows too.
    void AbandonAutoFills();
    void CloseAutoFillBrowsers();
    void LoadCustomIcons();

    // Building the lists.
    void FillSelectors();
    void FillGroupSelector(const CRecordCounts& counts);
    void FillGroupSelector();
    void FillTypeSelector(const CRecordCounts& counts);
    void FillTypeSelector();
    std::vector<CTypeItem*> LiveTypes() const;
    CTypeItem* CurrentTypeItem() const;
    void RebuildPresentation(CRecord* select);
    void RebuildList();
    void RebuildTree(CRecord* select);
    void RebuildPanel(CRecord* select);
    void RebuildPanelTypeList(CRecord* select);
    void RebuildSmartList();
    void FillPanelRecordList(int typeRow, CRecord* select);
    void FillPanelRecordListFromSmartList(int smartRow);
    void RunSearch();
    void CreateEmptyListHints();
    QString EmptyListReason(Presentation presentation) const;
    void UpdateEmptyListHints();
    // The records shown, in the order of the current presentation.
    std::vector<CRecord*> ShownRecords() const;
    // Rebuilds the record area and selects these records again, as the view's
    // own doing: they count no view.
    void RebuildKeepingSelection(const std::vector<CRecord*>& records, CRecord* current);
    std::vector<CRecord*> RecordsOfUids(const std::vector<CUID>& uids) const;
    CRecord* CurrentRecord(const std::vector<CRecord*>& selected) const;
    void OnRecordsImported(const std::vector<CRecord*>& records);
    void OnSelectedRecordsRemoved();

    // Columns and sorting.
    void ApplyColumnLayout(bool reload);
    void SaveColumnLayout();
    void ApplyHeaderWidths();
    void ShowSortIndicator();
    void OnHeaderResized(int section, int oldSize, int newSize);

    // Selection.
    void OnSelectionChanged();
    void OnRecordSelected(CRecord* record);
    void OnPanelTypeRowChosen();
    void OnPanelSmartRowChosen();
    void OnPanelListChosen(QTreeView& chosen, QTreeView& other, const std::function<void(int)>& fill);
    void RestoreListSelection(const std::vector<CRecord*>& records, CRecord* current);
    int SelectedListRowCount() const;
    void ClearSelections();
    void ShowSelectedRecord();
    void UpdateCommandStates();

    // Commands.
    const CUserItem* User() const;
    CCategoryItem* GroupOf(const CRecord& record) const;
    bool MayDo(int bit, const CRecord& record) const;
    bool CanEditAll(const std::vector<CRecord*>& records) const;
    bool WriteRecord(CRecord& record);
    template<typename Change> void ChangeSelected(Change change);
    template<typename Items, typename Uid, typename Apply>
    void FillMoveMenu(QMenu& menu, const Items& items, Uid uidOfRecord, Apply apply);
    void ShowContextMenu(const QPoint& globalPos, QWidget* origin);
    void AddContextEntry(QMenu& menu, Command command, std::size_t count);
    void AddMoveSubmenus(QMenu& menu, const std::vector<CRecord*>& records);
    void OnRecordDroppedOnType(const CUID& localUid, CTypeItem* type);
    void RequestEdit(CRecord* record);
    void InstallRecordEditKeys();
    // Import and export.
    // The live group chosen in the selector, which takes imported records.
    CCategoryItem* ImportGroup() const;
    bool IsPersonalGroupSelected() const;
    bool MayImportFromMenu() const;
    bool MayImportFiles() const;
    void ImportFileAs(const QString& path, ExchangeFormat requested);
    void RunImport(const CUID& group, CImportRecordsJob::Source source);

    // Printing.
    QPrinter& Printer();
    QString ReportTitle() const;
    void DrawListReport(QPrinter& printer);
    void DrawRecordReport(QPrinter& printer, const CRecord& record);
    bool MayPrint();
    // False (after saying so) when the printer or its file cannot be written.
    bool BeginPainting(QPainter& painter, QPrinter& printer);

    // True when the record is still on the server; otherwise tells the user to reload.
    bool StillStored(CRecord& record);
    // The selected record when the user may change it and it is still on the
    // server; otherwise tells the user why not and gives nullptr.
    CRecord* SelectedRecordToChange();

    // Navigation state.
    CUID m_currentGroup = ALL_ITEMS_UID;
    CUID m_currentType = ALL_ITEMS_UID;
    Presentation m_presentation = List;
    CSortKey m_sortKey;
    bool m_showDetails = true;
    int m_detailWidth = 250;
    bool m_unmasked = false;
    unsigned m_searchFieldMask = CSearchFilter::kAllFields;
    CSearchFilter m_filter;
    CShowColumns m_layout; // as shown
    CShowColumns m_storedLayout; // as stored: the widths the user sized, the rest as they were
    LocaleSettings m_locale;

    CCustomIconResList m_customIcons;
    CRecordIcons m_icons;
    bool m_iconsLoaded = false;
    int m_quietSelection = 0; // selections made by the view itself, not by the user
    // What was selected when a reload let go of the records, by identifier.
    std::vector<CUID> m_selectionBeforeReload;
    bool m_applyingLayout = false;
    bool m_layoutChanged = false; // by the user, since it was applied or saved
    bool m_menusInstalled = false;
    std::function<void(ItemKind kind)> m_manage;
    // The list an import's worker sorted for the rebuild that shows its records,
    // so that the user interface thread does not sort a large list itself.
    struct PreparedList
    {
        CUID type;
        CUID group;
        CSortKey key;
        std::vector<CRecord*> records;
        std::vector<CRecord*> sorted;
    };
    std::optional<PreparedList> m_preparedList;

    std::unique_ptr<CApplicationLock> m_lock;
    CClipboardKeeper* m_clipboard = nullptr;

    // Widgets.
    QWidget* m_workspace = nullptr; // everything but the cover shown while locked
    QWidget* m_lockCover = nullptr;
    CWorkspaceBar* m_bar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTableView* m_listView = nullptr;
    CRecordTableModel* m_listModel = nullptr;
    QTreeView* m_treeView = nullptr;
    CRecordTreeModel* m_treeModel = nullptr;
    QTreeView* m_panelTypes = nullptr;
    QTreeView* m_panelSmart = nullptr;
    QTreeView* m_panelRecords = nullptr;
    CPanelTypeModel* m_panelTypeModel = nullptr;
    QStandardItemModel* m_smartModel = nullptr;
    CRecordNameModel* m_panelRecordModel = nullptr;
    CTessarinDetailView* m_detail = nullptr;
    std::array<CEmptyListHint*, 3> m_emptyHints {}; // by presentation
    QTimer* m_saveLayoutTimer = nullptr;
    std::array<QAction*, static_cast<std::size_t>(Command::Count)> m_actions {};
    std::array<std::function<void()>, static_cast<std::size_t>(Command::Count)> m_handlers {};
    QAction* m_maskTool = nullptr; // the tool button reads "Mask" / "Unmask"
    QAction* m_attachmentTool = nullptr;
    std::unique_ptr<QPrinter> m_printer; // the printer and page chosen last, for the session
    QPointer<QDialog> m_eventViewer;
};
