#include "workspace/TessarinDesktopView.h"

#include "app/BasicProgressBar.h"
#include "app/MainFrame.h"
#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "platform/ClipboardKeeper.h"
#include "platform/GuiThread.h"
#include "platform/StyleChoosers.h"
#include "resources/Strings.h"
#include "storage/AppPrefs.h"
#include "storage/DatabaseObj.h"
#include "workspace/ApplicationLock.h"
#include "workspace/ColumnLayout.h"
#include "workspace/EmptyListHint.h"
#include "workspace/PanelModels.h"
#include "workspace/RecordCounts.h"
#include "workspace/RecordTableModel.h"
#include "workspace/RecordTreeModel.h"
#include "workspace/TessarinDetailView.h"
#include "workspace/WorkspaceBar.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

namespace {

// Imported records are shown among all types of the group, by field 1.
CSortKey ImportedRecordsOrder()
{
    // OnRecordsImported sets this key and ReportImportedRecords presorts with it. Both read it
    // from here, because RebuildList drops the prepared list unless its key equals m_sortKey.
    return CSortKey::Make(RecordColumn::FirstField, true);
}

// Trees of at most this many records open fully; larger ones start folded.
constexpr int kExpandAllLimit = 2000;
// The three smart rows are recently modified, recently viewed and most viewed. CreatePanelPage,
// RebuildSmartList and FillPanelRecordListFromSmartList all use the same row numbers 0 to 2.
constexpr int kSmartRows = 3;

// Selections the view makes itself (restoring rows after a rebuild) are not
// the user's choices: they count no view and leave the smart lists alone.
class QuietSelection
{
public:
    // A depth counter rather than a flag: when one guard sits inside another, as when
    // RebuildPanelTypeList calls FillPanelRecordList, the inner one closing does not end the
    // quiet.
    explicit QuietSelection(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~QuietSelection() { --m_depth; }
    QuietSelection(const QuietSelection&) = delete;
    QuietSelection& operator=(const QuietSelection&) = delete;

private:
    int& m_depth;
};

// Gives the position of the layout entry for a column number. When no entry holds the column, the
// column number itself comes back. With entries for columns {3, 0, 7}, column 7 gives 2 and column
// 5 gives 5.
int entryIndexOf(const CShowColumns& layout, int column)
{
    for (int i = 0; i < layout.GetCount(); ++i) {
        if (layout.At(i).column == column)
            return i;
    }
    return column;
}

// Rows with some air around icon and text, as the list presentation has.
class RoomyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The row is 8 pixels taller than the style asks, and never below 26: a 16 px hint becomes
        // 26, and a 20 px hint becomes 28.
        return { size.width(), std::max(size.height() + 8, 26) };
    }
};

// Makes the flat, one-level trees of the panel. They do not expand, allow a single selection, have
// headers that cannot be clicked so no header sort exists, and send right clicks through
// customContextMenuRequested.
QTreeView* makeListTree(QWidget* parent, const char* name)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setItemsExpandable(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setIconSize(QSize(18, 18));
    view->setTextElideMode(Qt::ElideRight);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsClickable(false);
    view->header()->setHighlightSections(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setItemDelegate(new RoomyDelegate(view));
    return view;
}

QColor colourOfPreference(int32_t value)
{
    // Red is in the low byte, green in the next and blue in the third, the same packing
    // ChooseRowColour writes. For example, 0x336699 gives red 0x99, green 0x66 and blue 0x33.
    const auto bits = static_cast<uint32_t>(value);
    return QColor(int(bits & 0xFF), int((bits >> 8) & 0xFF), int((bits >> 16) & 0xFF));
}

} // namespace

CTessarinDesktopView::CTessarinDesktopView(CTessarinDesktopApp& app, QWidget* parent)
    : CMainViewBase(app, parent)
    , m_locale(app.GetLocaleSettings())
{
    // Lets std::vector<CRecord*> travel through queued connections, as RecordsImported does across
    // threads.
    qRegisterMetaType<std::vector<CRecord*>>();
    setObjectName(QStringLiteral("desktopView"));
    setAcceptDrops(true);
    // Runs before the widgets are made, because CreateWidgets uses m_detailWidth for the splitter
    // and later steps use m_presentation.
    ReadNavigationState();
    CreateActions();
    CreateWidgets();
    CreateToolBar();
    ConnectSignals();
    SetManagementHandler([this](ItemKind kind) { ManageItems(kind); });
    InstallRecordEditKeys();
    CreateEmptyListHints();
    ApplyUserFont();
    ApplyRowColour();
    SetUpLockAndClipboard();
    LoadCustomIcons();

    // The selectors are filled before the first rebuild. FillGroupSelector may replace
    // m_currentGroup with the group the bar actually selected, and the rebuild then uses that
    // group.
    FillSelectors();
    ApplyColumnLayout(true);
    m_pages->setCurrentIndex(m_presentation);
    m_bar->SetPresentation(m_presentation);
    // Nothing is selected yet, so no record is reselected.
    RebuildPresentation(nullptr);
    m_detail->setVisible(m_showDetails);
    ShowSelectedRecord();
}

CTessarinDesktopView::~CTessarinDesktopView() = default;

const CUserItem* CTessarinDesktopView::User() const
{
    return m_app.GetCurrentUser();
}

// ---------------------------------------------------------------------------
// Construction

void CTessarinDesktopView::ReadNavigationState()
{
    const auto prefs = CAppPrefMgr::GetInstance();
    const CDatabaseObj& database = m_app.GetDatabase();

    m_currentType = prefs->GetCurrentType();
    const CTypeItem* type = database.GetTypes().FindType(m_currentType);
    // A stored type that no longer exists or was removed falls back to all types. The group below
    // is treated the same way.
    if (m_currentType != ALL_ITEMS_UID && (!type || type->IsRemoved()))
        m_currentType = ALL_ITEMS_UID;
    m_currentGroup = prefs->GetCurrentCategory();
    const CCategoryItem* group = database.GetGroups().FindGroup(m_currentGroup);
    if (!group || group->IsRemoved())
        m_currentGroup = ALL_ITEMS_UID;

    const int32_t lastView = prefs->GetLastView();
    // Any stored value other than Panel or Tree, including an out-of-range one, means List.
    m_presentation = lastView == Panel ? Panel : lastView == Tree ? Tree : List;
    // The whole sort key is stored in the preference's 32 bits.
    m_sortKey = CSortKey(static_cast<uint32_t>(prefs->GetSortInfo()));
    m_showDetails = prefs->GetShowDetailPane();
    m_detailWidth = std::max(prefs->GetDetailPaneWidth(), CAppPrefs::kMinimumDetailPaneWidth);
    // A nonzero search-column preference restricts the search to field 1.
    m_searchFieldMask = prefs->GetSearchColumn() ? CSearchFilter::kFirstFieldOnly : CSearchFilter::kAllFields;
}

void CTessarinDesktopView::CreateWidgets()
{
    CDatabaseObj& database = m_app.GetDatabase();
    m_bar = new CWorkspaceBar(this);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("viewToolBar"));
    m_toolBar->setIconSize(QSize(20, 20));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setMovable(false);

    m_pages = new QStackedWidget(this);
    // The pages must be added in the order Panel, List, Tree, because m_pages->setCurrentIndex
    // takes a Presentation value directly as the page index.
    m_pages->addWidget(CreatePanelPage());
    m_pages->addWidget(CreateListPage());
    m_pages->addWidget(CreateTreePage());

    m_detail = new CTessarinDetailView(this);
    // The detail pane reads names and icons from the same lists and icon set as the list model.
    m_detail->SetSources(&database.GetTypes(), &database.GetGroups(), &m_icons);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("recordSplitter"));
    // Neither pane can be dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_pages);
    m_splitter->addWidget(m_detail);
    // Extra width goes to the records, and the detail pane keeps its width.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // 700 is only the starting share for the records; the detail pane gets its stored width.
    m_splitter->setSizes({ 700, m_detailWidth });

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* records = new QWidget(this);
    auto* recordsLayout = new QVBoxLayout(records);
    recordsLayout->setContentsMargins(8, 8, 8, 8);
    recordsLayout->addWidget(m_splitter);

    m_workspace = new QWidget(this);
    m_workspace->setObjectName(QStringLiteral("workspace"));
    auto* layout = new QVBoxLayout(m_workspace);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_bar);
    layout->addWidget(rule);
    layout->addWidget(records, 1);

    // While the application is locked nothing of the safe may show, not even
    // the names in the selectors: the whole workspace gives way to this.
    auto* cover = new QLabel(LoadString(StringId::LockedCover), this);
    cover->setObjectName(QStringLiteral("lockCover"));
    cover->setAlignment(Qt::AlignCenter);
    // Plain text, so the loaded string is shown exactly as written.
    cover->setTextFormat(Qt::PlainText);
    cover->setAutoFillBackground(true);
    m_lockCover = cover;
    // This layout belongs to the view itself and shows either the workspace or the cover, never
    // both at once.
    auto* pages = new QStackedLayout(this);
    pages->addWidget(m_workspace);
    pages->addWidget(m_lockCover);
    pages->setCurrentWidget(m_workspace);

    m_saveLayoutTimer = new QTimer(this);
    m_saveLayoutTimer->setObjectName(QStringLiteral("columnLayoutSaveTimer"));
    m_saveLayoutTimer->setSingleShot(true);
    // A drag fires many sectionResized signals, and each one restarts this single-shot timer
    // through OnHeaderResized. So one save happens 400 ms after the last change.
    m_saveLayoutTimer->setInterval(400);
    // A reload or delete job behind the progress window is replacing the lists
    // the layout is read with: the save waits until it has ended.
    connect(m_saveLayoutTimer, &QTimer::timeout, this,
            [this] { CBasicProgressBar::RunWhenIdle(this, [this] { SaveColumnLayout(); }); });
}

QWidget* CTessarinDesktopView::CreateListPage()
{
    CDatabaseObj& database = m_app.GetDatabase();
    m_listModel = new CRecordTableModel(this);
    m_listModel->SetSources(&database.GetTypes(), &database.GetGroups(), &m_icons, m_locale);

    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("recordList"));
    m_listView->setModel(m_listModel);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setShowGrid(false);
    m_listView->setAlternatingRowColors(true);
    m_listView->setWordWrap(false);
    m_listView->setTextElideMode(Qt::ElideRight);
    m_listView->setIconSize(QSize(18, 18));
    m_listView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Header clicks reach ClickHeader through sectionClicked, and the model re-sorts by CSortKey
    // there.
    m_listView->setSortingEnabled(false); // the view sorts by its own key
    QHeaderView* rows = m_listView->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same fixed height: the font's height plus 10, at least 24. ApplyUserFont
    // sets it again after a font change.
    rows->setDefaultSectionSize(std::max(24, m_listView->fontMetrics().height() + 10));
    QHeaderView* header = m_listView->horizontalHeader();
    // The header cannot make a column narrower than the minimum the stored layouts keep.
    header->setMinimumSectionSize(CShowColumns::kMinimumWidth);
    header->setSectionsClickable(true);
    // Sections cannot be moved, so the column order comes only from the layout.
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    // No section stretches, so every width shown is a width from the layout or a fixed one.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return m_listView;
}

QWidget* CTessarinDesktopView::CreateTreePage()
{
    m_treeModel = new CRecordTreeModel(this);
    m_treeModel->SetIcons(&m_icons);
    m_treeView = new QTreeView(this);
    m_treeView->setObjectName(QStringLiteral("recordTree"));
    m_treeView->setModel(m_treeModel);
    m_treeView->setHeaderHidden(true);
    m_treeView->setUniformRowHeights(true);
    m_treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeView->setIconSize(QSize(18, 18));
    // A double click on a type row opens or closes it and also emits doubleClicked. RecordAt gives
    // null for such a row, and that null is what RequestEdit receives.
    m_treeView->setExpandsOnDoubleClick(true);
    m_treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeView->setItemDelegate(new RoomyDelegate(m_treeView));
    return m_treeView;
}

QWidget* CTessarinDesktopView::CreatePanelPage()
{
    m_panelTypeModel = new CPanelTypeModel(this);
    m_panelTypeModel->SetIcons(&m_icons);
    m_panelTypes = makeListTree(this, "panelTypeList");
    m_panelTypes->setModel(m_panelTypeModel);
    m_panelTypes->setAcceptDrops(true);
    m_panelTypes->setDropIndicatorShown(true);
    // Records can only be dropped here, dragged from the record list. CPanelTypeModel reports each
    // drop through RecordDropped.
    m_panelTypes->setDragDropMode(QAbstractItemView::DropOnly);

    m_smartModel = new QStandardItemModel(kSmartRows, 1, this);
    m_smartModel->setHorizontalHeaderLabels({ LoadString(StringId::SmartTypesColumn) });
    // One built-in icon for each smart row. The text is filled in later by RebuildSmartList.
    const int smartIcons[kSmartRows] = { 29, 44, 10 };
    for (int row = 0; row < kSmartRows; ++row) {
        auto* item = new QStandardItem(CRecordIcons::BuiltIn(smartIcons[row]), QString());
        item->setEditable(false);
        m_smartModel->setItem(row, 0, item);
    }
    m_panelSmart = makeListTree(this, "panelSmartList");
    m_panelSmart->setModel(m_smartModel);

    m_panelRecordModel = new CRecordNameModel(this);
    m_panelRecordModel->SetIcons(&m_icons);
    m_panelRecordModel->SetTitle(LoadString(StringId::DescriptionColumn));
    m_panelRecords = makeListTree(this, "panelRecordList");
    m_panelRecords->setModel(m_panelRecordModel);
    m_panelRecords->setDragEnabled(true);
    m_panelRecords->setDragDropMode(QAbstractItemView::DragOnly);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(6);
    leftLayout->addWidget(m_panelTypes, 1);
    leftLayout->addWidget(m_panelSmart);
    // Just high enough for its three rows.
    const int smartHeight = m_panelSmart->header()->sizeHint().height()
        + kSmartRows * m_panelSmart->sizeHintForRow(0) + 2 * m_panelSmart->frameWidth() + 2;
    m_panelSmart->setFixedHeight(smartHeight);

    auto* panel = new QSplitter(Qt::Horizontal, this);
    panel->setObjectName(QStringLiteral("panelSplitter"));
    panel->setChildrenCollapsible(false);
    panel->addWidget(left);
    panel->addWidget(m_panelRecords);
    // When the window is resized, the left column keeps its width and the record list takes the
    // change.
    panel->setStretchFactor(0, 0);
    panel->setStretchFactor(1, 1);
    panel->setSizes({ 230, 470 });
    return panel;
}

void CTessarinDesktopView::SetManagementHandler(std::function<void(ItemKind kind)> handler)
{
    m_manage = std::move(handler);
    // Without a handler, the bar's management entries are turned off and the menu's command
    // handlers are set empty, so the bar and the menu always offer the same thing.
    m_bar->SetManagementAvailable(bool(m_manage));
    // The menu's Edit Types... and Edit Groups... open the same management.
    SetCommandHandler(Command::EditTypes,
                      m_manage ? std::function<void()>([this] { m_manage(ItemKind::Type); })
                               : std::function<void()>());
    SetCommandHandler(Command::EditGroups,
                      m_manage ? std::function<void()>([this] { m_manage(ItemKind::Group); })
                               : std::function<void()>());
}

void CTessarinDesktopView::ConnectSignals()
{
    connect(m_bar, &CWorkspaceBar::GroupChosen, this, &CTessarinDesktopView::ChooseGroup);
    connect(m_bar, &CWorkspaceBar::TypeChosen, this, &CTessarinDesktopView::ChooseType);
    connect(m_bar, &CWorkspaceBar::EditGroupsChosen, this, [this] {
        if (m_manage)
            m_manage(ItemKind::Group);
    });
    connect(m_bar, &CWorkspaceBar::EditTypesChosen, this, [this] {
        if (m_manage)
            m_manage(ItemKind::Type);
    });
    connect(m_bar, &CWorkspaceBar::PresentationChosen, this,
            [this](int presentation) { SetPresentation(static_cast<Presentation>(presentation)); });
    connect(m_bar, &CWorkspaceBar::SearchTextChanged, this, &CTessarinDesktopView::RunSearch);

    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTessarinDesktopView::OnSelectionChanged);
    connect(m_listView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { RequestEdit(m_listModel->RecordAt(index.row())); });
    connect(m_listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        ShowContextMenu(m_listView->viewport()->mapToGlobal(pos), m_listView);
    });
    QHeaderView* header = m_listView->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &CTessarinDesktopView::ClickHeader);
    connect(header, &QHeaderView::sectionResized, this, &CTessarinDesktopView::OnHeaderResized);

    connect(m_treeView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTessarinDesktopView::OnSelectionChanged);
    connect(m_treeView, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { RequestEdit(m_treeModel->RecordAt(index)); });
    connect(m_treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_treeView->indexAt(pos);
        // The menu opens only over a record row. setCurrentIndex makes the clicked record the
        // selected one first, so the menu acts on it.
        if (!m_treeModel->RecordAt(index))
            return;
        m_treeView->setCurrentIndex(index);
        ShowContextMenu(m_treeView->viewport()->mapToGlobal(pos), m_treeView);
    });

    connect(m_panelTypes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTessarinDesktopView::OnPanelTypeRowChosen);
    connect(m_panelSmart->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTessarinDesktopView::OnPanelSmartRowChosen);
    connect(m_panelRecords->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CTessarinDesktopView::OnSelectionChanged);
    connect(m_panelRecords, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { RequestEdit(m_panelRecordModel->RecordAt(index.row())); });
    connect(m_panelRecords, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_panelRecords->indexAt(pos);
        if (!m_panelRecordModel->RecordAt(index.row()))
            return;
        m_panelRecords->setCurrentIndex(index);
        ShowContextMenu(m_panelRecords->viewport()->mapToGlobal(pos), m_panelRecords);
    });
    connect(m_panelTypeModel, &CPanelTypeModel::RecordDropped, this,
            &CTessarinDesktopView::OnRecordDroppedOnType);

    connect(m_detail, &CTessarinDetailView::EditRequested, this, &CTessarinDesktopView::RequestEdit);
    connect(m_detail, &CTessarinDetailView::CopyRequested, this, &CTessarinDesktopView::CopyNonEmptyField);
    connect(m_detail, &CTessarinDetailView::AttachmentRequested, this,
            &CTessarinDesktopView::OfferAttachment);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // The width is taken only while the pane is shown, because a hidden pane would report no
        // width and overwrite the stored one.
        if (m_detail->isVisible())
            m_detailWidth = std::max(m_splitter->sizes().value(1), CAppPrefs::kMinimumDetailPaneWidth);
    });

    // Workers wait until the view has rebuilt.
    connect(this, &CTessarinDesktopView::RebuildRequested, this, &CTessarinDesktopView::RefreshAll,
            Qt::BlockingQueuedConnection);
    connect(this, &CTessarinDesktopView::RecordsImported, this, &CTessarinDesktopView::OnRecordsImported,
            Qt::BlockingQueuedConnection);
    connect(this, &CTessarinDesktopView::SelectedRecordsRemoved, this,
            &CTessarinDesktopView::OnSelectedRecordsRemoved, Qt::BlockingQueuedConnection);
}

FontScreen CTessarinDesktopView::ListFontScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    FontScreen fontScreen;
    // Without a primary screen, 96 dpi is assumed.
    fontScreen.logicalDpiY = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
    fontScreen.isFaceInstalled = [](const std::string& face) {
        return QFontDatabase::families().contains(FromCp1252(face), Qt::CaseInsensitive);
    };
    return fontScreen;
}

void CTessarinDesktopView::ApplyUserFont()
{
    const FontScreen fontScreen = ListFontScreen();
    LogFont stored;
    // With no user, or no stored font, the lists keep their current font.
    if (!User() || !CAppPrefs::GetFont(User(), fontScreen, stored))
        return;
    if (stored.height == 0 && stored.faceName.empty())
        return; // nothing chosen: the desktop's font
    QFont font = m_listView->font();
    if (!stored.faceName.empty())
        font.setFamily(FromCp1252(stored.faceName));
    if (stored.height < 0)
        font.setPixelSize(std::clamp(-stored.height, 6, 72));
    else if (stored.height > 0)
        font.setPixelSize(std::clamp(stored.height * 4 / 5, 6, 72)); // a cell height holds some leading
    if (stored.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(stored.weight, 100, 900)));
    font.setItalic(stored.italic);
    font.setUnderline(stored.underline);
    font.setStrikeOut(stored.strikeOut);
    for (QWidget* list : std::initializer_list<QWidget*> { m_listView, m_treeView, m_panelTypes, m_panelSmart,
                                                           m_panelRecords })
        list->setFont(font);
    // The list's fixed row height follows the new font: its height plus 10, at least 24.
    m_listView->verticalHeader()->setDefaultSectionSize(std::max(24, QFontMetrics(font).height() + 10));
    m_detail->SetValueFont(font);
}

void CTessarinDesktopView::ApplyRowColour()
{
    const int32_t stored = CAppPrefMgr::GetInstance()->GetRowColor();
    const QColor colour = colourOfPreference(stored);
    for (QAbstractItemView* list : std::initializer_list<QAbstractItemView*> {
             m_listView, m_treeView, m_panelTypes, m_panelSmart, m_panelRecords }) {
        // The raw stored value is compared with the default constant; the colour made from it is
        // not compared.
        if (stored == CAppPrefs::kDefaultRowColor) {
            list->setPalette(QPalette()); // white: the desktop's own list colours, alternating rows included
            continue;
        }
        QPalette palette = list->palette();
        // Base and AlternateBase get the same colour, so a chosen colour shows no alternating
        // rows.
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::AlternateBase, colour);
        list->setPalette(palette);
    }
}

bool CTessarinDesktopView::ChooseListFont(QWidget* parent)
{
    const std::optional<QFont> chosen = ChooseFont(parent, ListFont());
    if (!chosen)
        return false;
    const FontScreen screen = ListFontScreen();
    LogFont font;
    const int pixels = chosen->pixelSize() > 0 ? chosen->pixelSize()
                                               : qRound(chosen->pointSizeF() * screen.logicalDpiY / 72.0);
    // Stored as a negative number of at least 1 pixel, so ApplyUserFont reads it back as a pixel
    // size.
    font.height = -std::max(pixels, 1);
    font.weight = chosen->weight();
    font.italic = chosen->italic();
    font.underline = chosen->underline();
    font.strikeOut = chosen->strikeOut();
    // A family name the safe's texts cannot hold is left out: the desktop's font then stands in.
    font.faceName = ToCp1252(chosen->family()).value_or(std::string());
    // A name too long for the preference field is dropped as well, leaving the desktop's font.
    if (font.faceName.size() >= AppPrefLimit::FontName)
        font.faceName.clear();
    CAppPrefs::SetFont(User(), screen, font);
    ApplyUserFont();
    return true;
}

bool CTessarinDesktopView::ChooseRowColour(QWidget* parent)
{
    const std::optional<QColor> chosen = ChooseColour(parent, RowColour());
    if (!chosen)
        return false;
    // Packs the colour into the same byte order that colourOfPreference reads back.
    const auto value = static_cast<int32_t>(uint32_t(chosen->red()) | uint32_t(chosen->green()) << 8
                                            | uint32_t(chosen->blue()) << 16);
    CAppPrefMgr::GetInstance()->SetRowColor(User(), value);
    ApplyRowColour();
    return true;
}

QFont CTessarinDesktopView::ListFont() const
{
    return m_listView->font();
}

QColor CTessarinDesktopView::RowColour() const
{
    return colourOfPreference(CAppPrefMgr::GetInstance()->GetRowColor());
}

CShowColumns CTessarinDesktopView::CurrentColumnLayout() const
{
    // Returns the stored layout, not m_layout, whose widths may be made up for display.
    return m_storedLayout;
}

std::array<QString, 10> CTessarinDesktopView::CurrentFieldLabels() const
{
    std::array<QString, 10> labels;
    if (const CTypeItem* type = CurrentTypeItem()) {
        for (int index = 0; index < kFieldCount; ++index)
            labels[static_cast<std::size_t>(index)] = FromCp1252(type->GetFieldText(index));
    }
    return labels;
}

void CTessarinDesktopView::ApplyColumnLayoutChange(const CShowColumns& layout)
{
    // When the layout is unchanged, nothing is saved, applied or rebuilt.
    if (layout == m_storedLayout)
        return;
    m_storedLayout = layout;
    m_layout = RecordColumn::LayoutForDisplay(m_storedLayout);
    // Marked as changed so that SaveColumnLayout, which skips unchanged layouts, writes it.
    m_layoutChanged = true;
    SaveColumnLayout();
    ApplyColumnLayout(false);
    // Only the list shows columns; its rebuild keeps the selected record selected.
    if (m_presentation == List)
        RebuildPresentation(GetSelectedRecord());
}

void CTessarinDesktopView::LoadCustomIcons()
{
    m_customIcons.Clear();
    // If loading fails, the icon set gets no custom icons. m_iconsLoaded is set either way, so
    // RefreshAll does not try again until ClearRecordBuffers resets it.
    if (CDatabaseObj::LoadCustomIcons(m_customIcons))
        m_icons.SetCustomIcons(m_customIcons);
    m_iconsLoaded = true;
}

bool CTessarinDesktopView::event(QEvent* event)
{
    // ParentChange arrives each time the view is reparented. The frame's menus are installed once,
    // the first time the window is a CMainFrame.
    if (event->type() == QEvent::ParentChange && !m_menusInstalled) {
        if (auto* frame = qobject_cast<CMainFrame*>(window())) {
            m_menusInstalled = true;
            InstallFrameMenus(*frame);
        }
    }
    return CMainViewBase::event(event);
}

// ---------------------------------------------------------------------------
// The session's requests

void CTessarinDesktopView::ClearRecordBuffers()
{
    // The reload makes new records: what was selected is found again by identifier.
    m_selectionBeforeReload.clear();
    const std::vector<CRecord*> selected = GetSelectedRecords();
    const CRecord* current = CurrentRecord(selected);
    // The current record's UID goes first, so RecordsOfUids can put that record back in front
    // after the reload.
    if (current)
        m_selectionBeforeReload.push_back(current->GetUID());
    for (const CRecord* record : selected) {
        if (record != current)
            m_selectionBeforeReload.push_back(record->GetUID());
    }
    // Clearing the models clears their selections. Inside the guard this counts no view and leaves
    // the smart lists alone.
    QuietSelection quiet(m_quietSelection);
    // A pending save would read the lists the reload replaces. m_layoutChanged stays set, so the
    // next save still writes the widths.
    m_saveLayoutTimer->stop();
    m_listModel->Clear();
    m_treeModel->Clear();
    m_panelTypeModel->Clear();
    m_panelRecordModel->Clear();
    m_detail->Clear();
    m_customIcons.Clear();
    m_icons.Clear();
    m_iconsLoaded = false;
}

void CTessarinDesktopView::RefreshAll()
{
    // After a reload the records are new objects, found again by identifier;
    // after other rebuilds the selected ones are still there, unless removed.
    std::vector<CRecord*> keep
        = m_selectionBeforeReload.empty() ? GetSelectedRecords() : RecordsOfUids(m_selectionBeforeReload);
    std::erase_if(keep, [](const CRecord* record) { return record->IsRemoved(); });
    // After a reload the list model has been cleared, so the list has no focused row and
    // CurrentRecord returns keep.front(), which RecordsOfUids put first as the former current
    // record.
    CRecord* current = CurrentRecord(keep);
    m_selectionBeforeReload.clear();
    CTypeItem* type = CurrentTypeItem();
    const CTypeItem* stored = m_app.GetDatabase().GetTypes().FindType(m_currentType);
    // If the current type is gone, the view falls back to all types and reloads that layout from
    // the preferences.
    if (m_currentType != ALL_ITEMS_UID && (!stored || stored->IsRemoved())) {
        m_currentType = ALL_ITEMS_UID;
        ApplyColumnLayout(true);
    } else if (type) {
        // A reload makes new type items: they take the layout the user has.
        type->SetColumns(m_storedLayout);
        ApplyColumnLayout(false);
    }
    if (!m_iconsLoaded)
        LoadCustomIcons();
    // Names are refreshed before the selectors and the rebuild, which read them.
    m_listModel->RefreshNames();
    FillSelectors();
    RebuildKeepingSelection(keep, current);
    // View and edit counts may have changed, so the smart list's numbers are redrawn.
    if (m_presentation == Panel)
        RebuildSmartList();
    ShowSelectedRecord();
}

// Of the selected records, the one with the keyboard focus (in the list), or
// the first.
CRecord* CTessarinDesktopView::CurrentRecord(const std::vector<CRecord*>& selected) const
{
    if (selected.empty())
        return nullptr;
    // In the list this is the row with the keyboard focus; elsewhere it is the single selected
    // record. If that record is not among the selected ones, the first selected record is used.
    CRecord* focused = m_presentation == List ? m_listModel->RecordAt(m_listView->currentIndex().row())
                                              : GetSelectedRecord();
    return std::find(selected.begin(), selected.end(), focused) != selected.end() ? focused
                                                                                  : selected.front();
}

std::vector<CRecord*> CTessarinDesktopView::RecordsOfUids(const std::vector<CUID>& uids) const
{
    std::vector<CRecord*> records;
    if (uids.empty())
        return records;
    const std::unordered_set<CUID> wanted(uids.begin(), uids.end());
    CRecord* first = nullptr;
    // One pass over all records in load order, checking each against a hash set. UIDs with no
    // record are skipped.
    for (CRecord* record : m_app.GetDatabase().GetRecords().Records()) {
        if (!wanted.count(record->GetUID()))
            continue;
        if (record->GetUID() == uids.front())
            first = record;
        else
            records.push_back(record);
    }
    if (first)
        records.insert(records.begin(), first); // the current one first
    return records;
}

void CTessarinDesktopView::RebuildKeepingSelection(const std::vector<CRecord*>& records, CRecord* current)
{
    // The other presentations allow a single selection, so only the current record is restored
    // there.
    if (m_presentation != List) {
        RebuildPresentation(current);
        return;
    }
    RebuildList();
    QuietSelection quiet(m_quietSelection);
    RestoreListSelection(records, current);
    const int row = current ? m_listModel->RowOf(current) : -1;
    if (row >= 0)
        m_listView->scrollTo(m_listModel->index(row, 0));
}

void CTessarinDesktopView::OnClosing()
{
    const auto prefs = CAppPrefMgr::GetInstance();
    const CUserItem* user = User();
    // A save still waiting on the timer is done now.
    if (m_saveLayoutTimer->isActive())
        SaveColumnLayout();
    // As with the splitter signal, the width is taken only from a visible pane.
    if (m_detail->isVisible())
        m_detailWidth = std::max(m_splitter->sizes().value(1), CAppPrefs::kMinimumDetailPaneWidth);
    prefs->SetSortInfo(user, static_cast<int32_t>(m_sortKey.GetValue()));
    prefs->SetShowDetailPane(user, m_showDetails);
    prefs->SetDetailPaneWidth(user, m_detailWidth);
    prefs->SetCurrentType(user, m_currentType);
    prefs->SetCurrentCategory(user, m_currentGroup);
    m_lock->SetAutoLock(false, m_lock->SleepMinutes());
    m_lock->SetLockOnScreenLock(false);
    m_clipboard->SetClipboardTimer(false, 0);
    ClearClipboardOnExit();
    CloseAutoFillBrowsers();
}

void CTessarinDesktopView::OnEnding()
{
    ClearClipboardOnExit();
}

void CTessarinDesktopView::RequestRebuild()
{
    // On the GUI thread the rebuild runs at once. A worker emits instead and waits for the rebuild
    // to finish.
    if (IsGuiThread())
        RefreshAll();
    else
        emit RebuildRequested();
}

void CTessarinDesktopView::ReportImportedRecords(const std::vector<CRecord*>& records)
{
    if (IsGuiThread()) {
        OnRecordsImported(records);
        return;
    }
    // The worker waits for the rebuild anyway: it sorts the list the rebuild
    // shows (all types of the group, by field 1), while the user interface
    // thread, in the progress window's loop, changes none of what it reads.
    if (m_presentation == List) {
        // Built for all types of the current group, the same list OnRecordsImported switches to,
        // so RebuildList can take it.
        PreparedList prepared { ALL_ITEMS_UID, m_currentGroup, ImportedRecordsOrder(), {}, {} };
        prepared.records = m_app.GetDatabase().GetRecords().GetMatches(prepared.type, prepared.group);
        // The sort runs on the worker thread; RebuildList then only adopts the result.
        prepared.sorted = m_listModel->SortedCopy(prepared.records, prepared.key);
        m_preparedList = std::move(prepared);
    }
    emit RecordsImported(records);
}

void CTessarinDesktopView::ReportSelectedRecordsRemoved()
{
    if (IsGuiThread())
        OnSelectedRecordsRemoved();
    else
        emit SelectedRecordsRemoved();
}

// ---------------------------------------------------------------------------
// Navigation

void CTessarinDesktopView::SetPresentation(Presentation presentation)
{
    // Any value outside Panel to Tree becomes List.
    if (presentation < Panel || presentation > Tree)
        presentation = List;
    // The selected record stays selected where the new presentation shows it.
    CRecord* selected = GetSelectedRecord();
    {
        // The blocker keeps clearing the box from running RunSearch; the filter is reset directly
        // below.
        const QSignalBlocker blocker(m_bar->SearchBox());
        m_bar->SearchBox()->clear();
    }
    m_filter = CSearchFilter();
    m_listModel->SetSearch(m_filter);
    GetAction(Command::AutoFill)->setEnabled(false);
    // The presentation being left keeps no selection, so coming back to it starts with none.
    ClearSelections();
    m_presentation = presentation;
    m_pages->setCurrentIndex(presentation);
    m_bar->SetPresentation(presentation);
    CAppPrefMgr::GetInstance()->SetLastView(User(), presentation);
    // The record that was selected before the switch is selected again if the new presentation
    // shows it.
    RebuildPresentation(selected);
    m_detail->setVisible(m_showDetails);
    ShowSelectedRecord();
    UpdateEmptyListHints();
    if (presentation == List)
        m_listView->setFocus();
}

void CTessarinDesktopView::ChooseGroup(const CUID& group)
{
    m_currentGroup = group;
    m_bar->SelectGroup(group);
    switch (m_presentation) {
    // The list filters by both type and group; the tree and the panel, which show all types, need
    // no type filter.
    case List:
        RebuildList();
        FillTypeSelector();
        break;
    case Tree:
        FillTypeSelector();
        RebuildTree(nullptr);
        break;
    case Panel:
        RebuildPanelTypeList(nullptr);
        break;
    }
    ShowRecordDetails(nullptr);
    UpdateAttachmentButton(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::ChooseType(const CUID& type)
{
    // Must come before m_currentType changes, because SaveColumnLayout writes to the type
    // CurrentTypeItem finds. Run afterwards, it would store the old widths on the new type.
    SaveColumnLayout();
    m_currentType = type;
    m_bar->SelectType(type);
    // Loads the new type's layout, or the preferences' layout for all types.
    ApplyColumnLayout(true);
    // Only the list filters by type, so the tree and the panel stay as they are.
    if (m_presentation == List)
        RebuildList();
    ShowRecordDetails(nullptr);
    UpdateAttachmentButton(GetSelectedRecord());
    UpdateCommandStates();
    UpdateEmptyListHints();
}

void CTessarinDesktopView::SetSearchText(const QString& text)
{
    m_bar->SearchBox()->setText(text); // runs the search through the box's signal
}

void CTessarinDesktopView::RunSearch()
{
    const auto prefs = CAppPrefMgr::GetInstance();
    // A new filter is built on every change, with the current case and whole-word preferences.
    m_filter = CSearchFilter(m_bar->SearchBox()->text(), prefs->GetCaseSensitiveSearch(),
                             prefs->GetWholeWordSearch(), m_searchFieldMask);
    CRecord* selected = GetSelectedRecord();
    switch (m_presentation) {
    case List: {
        const std::vector<CRecord*> kept = GetSelectedRecords();
        QuietSelection quiet(m_quietSelection);
        // The model filters its already sorted rows without sorting again. The previous selection
        // is restored among the rows that still pass.
        m_listModel->SetSearch(m_filter);
        RestoreListSelection(kept, selected);
        break;
    }
    case Tree:
        RebuildTree(selected);
        break;
    case Panel:
        RebuildPanelTypeList(selected);
        break;
    }
    // Read again after the rebuild, since the search may have hidden the record that was selected.
    selected = GetSelectedRecord();
    ShowRecordDetails(selected);
    UpdateAttachmentButton(selected);
    UpdateCommandStates();
    UpdateEmptyListHints();
}

// ---------------------------------------------------------------------------
// Building the lists

std::vector<CTypeItem*> CTessarinDesktopView::LiveTypes() const
{
    std::vector<CTypeItem*> types;
    for (CTypeItem* type : m_app.GetDatabase().GetTypes().Types()) {
        // Removed types are skipped, and the types list's order is kept.
        if (!type->IsRemoved())
            types.push_back(type);
    }
    return types;
}

CTypeItem* CTessarinDesktopView::CurrentTypeItem() const
{
    // All types and a null UID both mean there is no current type item, and so does a removed
    // type.
    if (m_currentType == ALL_ITEMS_UID || m_currentType.IsNull())
        return nullptr;
    CTypeItem* type = m_app.GetDatabase().GetTypes().FindType(m_currentType);
    return type && !type->IsRemoved() ? type : nullptr;
}

void CTessarinDesktopView::FillSelectors()
{
    // The counts are computed once and shared by both selectors.
    const CRecordCounts counts = CRecordCounts::Of(m_app.GetDatabase().GetRecords());
    FillGroupSelector(counts);
    FillTypeSelector(counts);
}

void CTessarinDesktopView::FillGroupSelector(const CRecordCounts& counts)
{
    // The bar returns the group it actually selected, which differs when the old one is gone.
    // OnGroupRemoved relies on this.
    m_currentGroup = m_bar->FillGroupSelector(m_app.GetDatabase().GetGroups(), counts, m_currentGroup);
}

void CTessarinDesktopView::FillGroupSelector()
{
    FillGroupSelector(CRecordCounts::Of(m_app.GetDatabase().GetRecords()));
}

void CTessarinDesktopView::FillTypeSelector(const CRecordCounts& counts)
{
    m_bar->FillTypeSelector(m_app.GetDatabase().GetTypes(), counts, m_currentType);
}

void CTessarinDesktopView::FillTypeSelector()
{
    FillTypeSelector(CRecordCounts::Of(m_app.GetDatabase().GetRecords()));
}

void CTessarinDesktopView::RebuildPresentation(CRecord* select)
{
    switch (m_presentation) {
    case List:
        RebuildList();
        if (select) {
            // Quiet, so selecting the record again counts no view.
            QuietSelection quiet(m_quietSelection);
            SelectRecord(select);
        }
        break;
    case Tree:
        RebuildTree(select);
        break;
    case Panel:
        RebuildPanel(select);
        break;
    }
}

void CTessarinDesktopView::RebuildList()
{
    // The selection and the focused row are read before the model changes its rows.
    const std::vector<CRecord*> kept = GetSelectedRecords();
    CRecord* current = m_listModel->RecordAt(m_listView->currentIndex().row());
    QuietSelection quiet(m_quietSelection);
    // The search is set before the records, so SetRecords and SetSortedRecords filter with the
    // current search.
    m_listModel->SetSearch(m_filter);
    // The worker's prepared list is used only if it was made for exactly this type, group and key;
    // otherwise the records are fetched and sorted here.
    if (m_preparedList && m_preparedList->type == m_currentType && m_preparedList->group == m_currentGroup
        && m_preparedList->key == m_sortKey)
        m_listModel->SetSortedRecords(std::move(m_preparedList->records), std::move(m_preparedList->sorted),
                                      m_sortKey);
    else
        m_listModel->SetRecords(m_app.GetDatabase().GetRecords().GetMatches(m_currentType, m_currentGroup),
                                m_sortKey);
    // The prepared list is dropped in both cases, so it serves one rebuild at most.
    m_preparedList.reset();
    RestoreListSelection(kept, current);
    ShowSortIndicator();
}

void CTessarinDesktopView::RestoreListSelection(const std::vector<CRecord*>& records, CRecord* current)
{
    QItemSelectionModel* selection = m_listView->selectionModel();
    selection->clearSelection();
    if (records.empty())
        return;
    const std::unordered_set<const CRecord*> wanted(records.begin(), records.end());
    QItemSelection rows;
    // Each range covers every column, because the list selects whole rows.
    const int lastColumn = std::max(0, m_listModel->columnCount() - 1);
    const auto& shown = m_listModel->Rows();
    int first = -1;
    // The loop runs one step past the last row so that a run reaching the end is closed too. With
    // wanted rows 2, 3, 4 and 7, it makes the ranges 2 to 4 and 7 to 7.
    for (int row = 0; row <= static_cast<int>(shown.size()); ++row) {
        const bool hit = row < static_cast<int>(shown.size())
            && !shown[static_cast<std::size_t>(row)]->IsRemoved()
            && wanted.count(shown[static_cast<std::size_t>(row)]);
        if (hit && first < 0)
            first = row;
        if (!hit && first >= 0) {
            rows.select(m_listModel->index(first, 0), m_listModel->index(row - 1, lastColumn));
            first = -1;
        }
    }
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    const int currentRow = current ? m_listModel->RowOf(current) : -1;
    if (currentRow >= 0)
        selection->setCurrentIndex(m_listModel->index(currentRow, 0), QItemSelectionModel::NoUpdate);
}

void CTessarinDesktopView::RebuildTree(CRecord* select)
{
    QuietSelection quiet(m_quietSelection);
    const CDatabaseObj& database = m_app.GetDatabase();
    m_treeModel->Rebuild(LiveTypes(), database.GetRecords(), m_currentGroup, m_filter);
    int total = 0;
    for (int row = 0; row < m_treeModel->TypeCount(); ++row)
        total += m_treeModel->CountOf(row);
    // With more than 2000 records the tree starts folded, so the per-type sort runs only for types
    // that are opened, plus the type of the record selected below.
    if (total <= kExpandAllLimit)
        m_treeView->expandAll();
    const QModelIndex index = m_treeModel->IndexOf(select);
    if (index.isValid()) {
        // The parent is opened so that the selected record shows even in a folded tree.
        m_treeView->expand(index.parent());
        m_treeView->setCurrentIndex(index);
        m_treeView->scrollTo(index);
    }
}

void CTessarinDesktopView::RebuildPanel(CRecord* select)
{
    RebuildPanelTypeList(select);
    RebuildSmartList();
}

void CTessarinDesktopView::RebuildPanelTypeList(CRecord* select)
{
    QuietSelection quiet(m_quietSelection);
    const QModelIndex current = m_panelTypes->currentIndex();
    // The type row is kept only while it is selected; when a smart row is chosen instead, no type
    // is kept.
    const CTypeItem* shownType
        = m_panelTypes->selectionModel()->hasSelection() ? m_panelTypeModel->TypeAt(current.row()) : nullptr;
    const CUID keep = shownType ? shownType->GetUID() : NULL_UID;
    m_panelTypeModel->Rebuild(LiveTypes(), m_app.GetDatabase().GetRecords(), m_currentGroup, m_filter);
    // The type of the record to select wins over the kept one. If neither is in the list, the
    // first row is taken.
    int row = m_panelTypeModel->RowOfType(select ? select->GetTypeUID() : keep);
    if (row < 0 && m_panelTypeModel->rowCount() > 0)
        row = 0;
    // The smart list lets go of its row, since a type row is chosen now.
    m_panelSmart->selectionModel()->clearSelection();
    if (row >= 0)
        m_panelTypes->setCurrentIndex(m_panelTypeModel->index(row));
    FillPanelRecordList(row, select);
}

void CTessarinDesktopView::RebuildSmartList()
{
    const std::array<std::size_t, kSmartRows> counts {
        m_app.GetRecentlyModified().size(),
        m_app.GetRecentlyViewed().size(),
        m_app.GetMostViewed().size(),
    };
    const std::array<StringId, kSmartRows> labels { StringId::RecentlyModified, StringId::RecentlyViewed,
                                                    StringId::MostViewed };
    for (int row = 0; row < kSmartRows; ++row) {
        // Each row shows its label followed by the count in parentheses, with no space between
        // them.
        m_smartModel->item(row)->setText(
            QStringLiteral("%1(%2)").arg(LoadString(labels[std::size_t(row)])).arg(counts[std::size_t(row)]));
    }
}

void CTessarinDesktopView::FillPanelRecordList(int typeRow, CRecord* select)
{
    QuietSelection quiet(m_quietSelection);
    m_panelRecordModel->SetRecords(m_panelTypeModel->RecordsAt(typeRow), true);
    const int row = m_panelRecordModel->RowOf(select);
    if (row >= 0) {
        m_panelRecords->setCurrentIndex(m_panelRecordModel->index(row));
        m_panelRecords->scrollTo(m_panelRecordModel->index(row));
    }
}

void CTessarinDesktopView::FillPanelRecordListFromSmartList(int smartRow)
{
    QuietSelection quiet(m_quietSelection);
    std::vector<CRecord*> records;
    switch (smartRow) {
    case 0:
        records = m_app.GetRecentlyModified();
        break;
    case 1:
        records = m_app.GetRecentlyViewed();
        break;
    case 2:
        records = m_app.GetMostViewed();
        break;
    default:
        break;
    }
    // Entries that are null or removed are left out; the rest keep the order the application's
    // list gives.
    std::erase_if(records, [](const CRecord* record) { return !record || record->IsRemoved(); });
    m_panelRecordModel->SetRecords(std::move(records), false);
}

void CTessarinDesktopView::OnPanelTypeRowChosen()
{
    OnPanelListChosen(*m_panelTypes, *m_panelSmart, [this](int row) { FillPanelRecordList(row, nullptr); });
}

void CTessarinDesktopView::OnPanelSmartRowChosen()
{
    OnPanelListChosen(*m_panelSmart, *m_panelTypes,
                      [this](int row) { FillPanelRecordListFromSmartList(row); });
}

// A row chosen in the type list or the smart list: the other list lets go of
// its row and the record list shows what was chosen.
void CTessarinDesktopView::OnPanelListChosen(QTreeView& chosen, QTreeView& other,
                                             const std::function<void(int)>& fill)
{
    // Changes the view makes itself do not refill the record list.
    if (m_quietSelection)
        return;
    const QModelIndexList rows = chosen.selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    {
        QuietSelection quiet(m_quietSelection);
        // Cleared under the guard, so the other list's own handler does not run back into this
        // one.
        other.selectionModel()->clearSelection();
    }
    // The record list shows the first selected row.
    fill(rows.first().row());
    ShowRecordDetails(nullptr);
    UpdateAttachmentButton(nullptr);
    UpdateCommandStates();
}

// ---------------------------------------------------------------------------
// Columns and sorting

void CTessarinDesktopView::ApplyColumnLayout(bool reload)
{
    CTypeItem* type = CurrentTypeItem();
    if (reload) {
        // With reload, the layout comes from the current type, or from the preferences for all
        // types. m_layout is the form shown on screen, and any earlier unsaved change is
        // forgotten.
        m_storedLayout = type ? type->GetColumns() : CAppPrefMgr::GetInstance()->GetColumns();
        m_layout = RecordColumn::LayoutForDisplay(m_storedLayout);
        m_layoutChanged = false;
    }
    // While this is set, OnHeaderResized ignores the resizes the code makes itself, so they are
    // never stored as the user's choice.
    m_applyingLayout = true;
    m_listModel->SetLayout(m_layout, type);
    ApplyHeaderWidths();
    ShowSortIndicator();
    m_applyingLayout = false;
}

void CTessarinDesktopView::ApplyHeaderWidths()
{
    QHeaderView* header = m_listView->horizontalHeader();
    for (int section = 0; section < m_listModel->ColumnCount(); ++section) {
        const int column = m_listModel->ColumnAt(section);
        // Fixed-width columns get their own width and cannot be dragged. The others take the
        // layout's width, at least the minimum.
        if (RecordColumn::HasFixedWidth(column)) {
            header->setSectionResizeMode(section, QHeaderView::Fixed);
            header->resizeSection(section, RecordColumn::FixedWidth(column));
        } else {
            header->setSectionResizeMode(section, QHeaderView::Interactive);
            const int width = m_layout.At(entryIndexOf(m_layout, column)).width;
            header->resizeSection(section, std::max<int>(width, CShowColumns::kMinimumWidth));
        }
    }
}

void CTessarinDesktopView::SaveColumnLayout()
{
    m_saveLayoutTimer->stop();
    // Only what the user sized is kept: the widths a layout is first shown with
    // are not the user's choice.
    if (!m_layoutChanged)
        return;
    m_layoutChanged = false;
    // With a current type, its layout goes on the type; with all types, it goes to the
    // preferences, and only when it differs and there is a user.
    if (CTypeItem* type = CurrentTypeItem()) {
        type->SetColumns(m_storedLayout);
        return;
    }
    if (m_storedLayout != CAppPrefMgr::GetInstance()->GetColumns() && User())
        CAppPrefMgr::GetInstance()->SetColumns(User(), m_storedLayout);
}

void CTessarinDesktopView::OnHeaderResized(int section, int, int newSize)
{
    if (m_applyingLayout)
        return;
    const int column = m_listModel->ColumnAt(section);
    if (RecordColumn::HasFixedWidth(column))
        return;
    const int width = std::max<int>(newSize, CShowColumns::kMinimumWidth);
    // Each layout is looked up by its own entry index, since the display layout and the stored one
    // may hold their entries at different positions.
    m_layout.SetWidth(entryIndexOf(m_layout, column), width);
    // Only this column is the user's choice: the widths shown for the others
    // may be made up for display and stay out of the stored layout.
    m_storedLayout.SetWidth(entryIndexOf(m_storedLayout, column), width);
    m_layoutChanged = true;
    m_saveLayoutTimer->start();
}

void CTessarinDesktopView::ShowSortIndicator()
{
    const int section = m_listModel->SectionOf(m_sortKey.GetColumn());
    QHeaderView* header = m_listView->horizontalHeader();
    // When the sorted column is hidden, SectionOf gives -1 and no indicator is shown.
    header->setSortIndicatorShown(section >= 0);
    header->setSortIndicator(section, m_sortKey.IsAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CTessarinDesktopView::ClickHeader(int section)
{
    // The section's column number is passed, and AfterHeaderClick makes the new key from it and
    // the old key.
    m_sortKey = m_sortKey.AfterHeaderClick(m_listModel->ColumnAt(section));
    if (m_presentation == List) {
        const std::vector<CRecord*> kept = GetSelectedRecords();
        CRecord* current = m_listModel->RecordAt(m_listView->currentIndex().row());
        QuietSelection quiet(m_quietSelection);
        // The model sorts its rows again and filters them with the current search.
        m_listModel->Sort(m_sortKey);
        RestoreListSelection(kept, current);
        if (current && m_listModel->RowOf(current) >= 0)
            m_listView->scrollTo(m_listModel->index(m_listModel->RowOf(current), 0));
    }
    ShowSortIndicator();
}

// ---------------------------------------------------------------------------
// Selection

CRecord* CTessarinDesktopView::GetSelectedRecord() const
{
    switch (m_presentation) {
    case Panel:
        if (!m_panelRecords->selectionModel()->hasSelection())
            return nullptr;
        // In the panel, the current row counts once any row is selected.
        return m_panelRecordModel->RecordAt(m_panelRecords->currentIndex().row());
    case List: {
        // With several rows selected there is no single record, so the detail pane shows nothing.
        if (SelectedListRowCount() != 1)
            return nullptr;
        const QItemSelection selection = m_listView->selectionModel()->selection();
        // With exactly one row selected, it is the top of the first range.
        return m_listModel->RecordAt(selection.first().top());
    }
    case Tree: {
        const QModelIndexList selected = m_treeView->selectionModel()->selectedIndexes();
        // A selected type row gives null, because RecordAt returns records only.
        return selected.isEmpty() ? nullptr : m_treeModel->RecordAt(selected.first());
    }
    }
    return nullptr;
}

int CTessarinDesktopView::SelectedListRowCount() const
{
    const QItemSelection selection = m_listView->selectionModel()->selection();
    // A single range is counted by its height. Otherwise the rows go into a set, since ranges can
    // overlap.
    if (selection.size() == 1)
        return selection.first().height();
    std::unordered_set<int> rows;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    return static_cast<int>(rows.size());
}

std::vector<CRecord*> CTessarinDesktopView::GetSelectedRecords() const
{
    if (m_presentation != List) {
        CRecord* record = GetSelectedRecord();
        return record ? std::vector<CRecord*> { record } : std::vector<CRecord*> {};
    }
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_listView->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    // Rows are sorted in descending order and duplicates removed, so the records come out from the
    // bottom up. Ranges 2 to 3 and 3 to 5 give rows 5, 4, 3, 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<CRecord*> records;
    records.reserve(rows.size());
    for (int row : rows) {
        if (CRecord* record = m_listModel->RecordAt(row))
            records.push_back(record);
    }
    return records;
}

bool CTessarinDesktopView::SelectRecord(CRecord* record)
{
    if (!record)
        return false;
    QModelIndex index;
    QAbstractItemView* view = nullptr;
    switch (m_presentation) {
    case List:
        // A record the list does not show gives row -1, an invalid index, and the method then
        // returns false.
        index = m_listModel->index(m_listModel->RowOf(record), 0);
        view = m_listView;
        break;
    case Tree:
        index = m_treeModel->IndexOf(record);
        view = m_treeView;
        if (index.isValid())
            m_treeView->expand(index.parent());
        break;
    case Panel:
        if (m_panelRecordModel->RowOf(record) < 0)
            RebuildPanelTypeList(record);
        index = m_panelRecordModel->index(m_panelRecordModel->RowOf(record));
        view = m_panelRecords;
        break;
    }
    if (!view || !index.isValid())
        return false;
    view->selectionModel()->setCurrentIndex(
        index,
        QItemSelectionModel::ClearAndSelect
            | (m_presentation == List ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    view->scrollTo(index);
    return true;
}

void CTessarinDesktopView::ClearSelections()
{
    QuietSelection quiet(m_quietSelection);
    // The panel's type and smart lists keep their rows.
    for (QAbstractItemView* list :
         std::initializer_list<QAbstractItemView*> { m_listView, m_treeView, m_panelRecords })
        list->selectionModel()->clearSelection();
}

void CTessarinDesktopView::OnSelectionChanged()
{
    if (m_quietSelection)
        return;
    CRecord* record = GetSelectedRecord();
    ShowRecordDetails(record);
    UpdateAttachmentButton(record);
    // Only a real record counts as viewed; an empty selection or a type row does not.
    if (record)
        OnRecordSelected(record);
    UpdateCommandStates();
}

void CTessarinDesktopView::OnRecordSelected(CRecord* record)
{
    m_app.OnRecordViewed(record);
    // The view count is written through the item writer on each selection the user makes.
    m_app.GetDatabase().GetItemWriter().IncrementViewCount(*record);
    if (m_presentation == Panel)
        RebuildSmartList();
}

// The selected record in the detail pane, and the commands that depend on it.
void CTessarinDesktopView::ShowSelectedRecord()
{
    CRecord* selected = GetSelectedRecord();
    ShowRecordDetails(selected);
    UpdateAttachmentButton(selected);
    UpdateCommandStates();
}

void CTessarinDesktopView::ShowRecordDetails(CRecord* record)
{
    m_detail->ShowRecord(record, m_unmasked);
}

// ---------------------------------------------------------------------------
// Notifications

void CTessarinDesktopView::OnRecordAdded(CRecord* record, bool select)
{
    if (!record)
        return;
    FillSelectors();
    // Only the list is updated here, and only when it shows the record's type and group. Insert
    // puts the record where the sort key places it.
    const bool shown = m_presentation == List && record->Matches(m_currentType, m_currentGroup);
    if (shown) {
        m_listModel->Insert(record);
        if (select) {
            // The old selection is cleared so the new record ends up selected alone.
            m_listView->selectionModel()->clearSelection();
            SelectRecord(record);
        }
    }
    m_app.OnRecordAdded(record);
}

void CTessarinDesktopView::OnRecordChanged(CRecord* record)
{
    if (!record)
        return;
    const int row = m_listModel->RowOf(record);
    if (row >= 0) {
        m_listModel->RecordChanged(record);
        m_listView->scrollTo(m_listModel->index(row, 0));
    }
    m_panelRecordModel->RecordChanged(record);
    // The detail pane is refreshed when it shows the record or the record has a row in the list.
    if (m_detail->GetRecord() == record || row >= 0)
        ShowRecordDetails(record);
    FillSelectors();
    m_app.OnRecordEdited(record);
}

void CTessarinDesktopView::OnTypeAdded(CTypeItem*)
{
    FillTypeSelector();
}

void CTessarinDesktopView::OnTypeChanged(CTypeItem* type)
{
    FillTypeSelector();
    m_listModel->RefreshNames();
    if (type && type->GetUID() == m_currentType)
        ApplyColumnLayout(false); // its labels are the column titles
    // Every cell is redrawn, since cells can show the type's name.
    if (m_listModel->rowCount() > 0)
        emit m_listModel->dataChanged(
            m_listModel->index(0, 0),
            m_listModel->index(m_listModel->rowCount() - 1, std::max(0, m_listModel->columnCount() - 1)));
    // The tree and the panel show type names in their rows, so they are rebuilt.
    if (m_presentation != List)
        RebuildPresentation(GetSelectedRecord());
}

void CTessarinDesktopView::OnTypeRemoved(CTypeItem* type)
{
    // When the current type is removed, the view falls back to all types and that layout.
    if (type && type->GetUID() == m_currentType) {
        m_currentType = ALL_ITEMS_UID;
        m_bar->SelectType(ALL_ITEMS_UID);
        ApplyColumnLayout(true);
    }
    FillSelectors();
    RebuildPresentation(nullptr);
    ShowRecordDetails(GetSelectedRecord());
    UpdateCommandStates();
}

void CTessarinDesktopView::OnGroupAdded(CCategoryItem*)
{
    FillGroupSelector();
}

void CTessarinDesktopView::OnGroupChanged(CCategoryItem*)
{
    FillGroupSelector();
    m_listModel->RefreshNames();
    if (m_listModel->rowCount() > 0)
        emit m_listModel->dataChanged(
            m_listModel->index(0, 0),
            m_listModel->index(m_listModel->rowCount() - 1, std::max(0, m_listModel->columnCount() - 1)));
}

void CTessarinDesktopView::OnGroupRemoved(CCategoryItem*)
{
    // The selector picks the first remaining group, or none ("No Group").
    FillGroupSelector();
    // Rebuilds with the group that FillGroupSelector has just chosen.
    ChooseGroup(m_currentGroup);
}

bool CTessarinDesktopView::IsEditorOpen() const
{
    return CTessarinDesktopApp::IsEditorOpen();
}

void CTessarinDesktopView::OnRecordsImported(const std::vector<CRecord*>& records)
{
    (void)records; // the rebuild below shows them, sorted by field 1
    if (m_currentType != ALL_ITEMS_UID) {
        // The type's widths are saved before the view leaves the type.
        SaveColumnLayout();
        m_currentType = ALL_ITEMS_UID;
        ApplyColumnLayout(true);
    }
    FillSelectors();
    // The same key the worker presorted with, so RebuildList can take m_preparedList.
    m_sortKey = ImportedRecordsOrder();
    RebuildPresentation(nullptr);
    // A prepared list the rebuild did not use is dropped here.
    m_preparedList.reset();
    ShowSelectedRecord();
}

// The record that takes the place of the first removed one in the shown
// order: the next that stays, or else the nearest one above.
namespace {

CRecord* successorOfRemoved(const std::vector<CRecord*>& shown)
{
    const auto firstRemoved
        = std::find_if(shown.begin(), shown.end(), [](const CRecord* record) { return record->IsRemoved(); });
    if (firstRemoved == shown.end())
        return nullptr;
    // Finds the first record at or after the first removed one that stays. With A, B removed, C
    // removed, D, this gives D; with A, B removed, C removed, it gives A from above.
    const auto below
        = std::find_if(firstRemoved, shown.end(), [](const CRecord* record) { return !record->IsRemoved(); });
    if (below != shown.end())
        return *below;
    const auto above = std::find_if(std::make_reverse_iterator(firstRemoved), shown.rend(),
                                    [](const CRecord* record) { return !record->IsRemoved(); });
    return above != shown.rend() ? *above : nullptr;
}

} // namespace

std::vector<CRecord*> CTessarinDesktopView::ShownRecords() const
{
    switch (m_presentation) {
    case List:
        return m_listModel->Rows();
    case Panel:
        return m_panelRecordModel->Records();
    case Tree:
        break;
    }
    std::vector<CRecord*> records;
    // The tree is read through its model, so each type's children come in label order, which sorts
    // every type.
    for (int row = 0; row < m_treeModel->rowCount(); ++row) {
        const QModelIndex type = m_treeModel->index(row, 0);
        for (int child = 0; child < m_treeModel->rowCount(type); ++child)
            records.push_back(m_treeModel->RecordAt(m_treeModel->index(child, 0, type)));
    }
    return records;
}

void CTessarinDesktopView::OnSelectedRecordsRemoved()
{
    // The next row is selected, so the user can go on from where they were.
    CRecord* next = successorOfRemoved(ShownRecords());
    switch (m_presentation) {
    case List: {
        QuietSelection quiet(m_quietSelection);
        // Drops removed rows without sorting again.
        m_listModel->DropRemoved();
        m_listView->selectionModel()->clearSelection();
        FillSelectors();
        break;
    }
    case Tree:
        FillGroupSelector();
        RebuildTree(nullptr);
        break;
    case Panel:
        FillGroupSelector();
        // The panel's type list is rebuilt around the successor's type.
        RebuildPanelTypeList(next);
        RebuildSmartList();
        break;
    }
    if (next) {
        QuietSelection quiet(m_quietSelection);
        SelectRecord(next);
    }
    ShowSelectedRecord();
    UpdateEmptyListHints();
}

// ---------------------------------------------------------------------------
// Empty lists

void CTessarinDesktopView::CreateEmptyListHints()
{
    const std::pair<Presentation, QAbstractItemView*> lists[] = {
        { Panel, m_panelRecords },
        { List, m_listView },
        { Tree, m_treeView },
    };
    for (const auto& [presentation, list] : lists) {
        // The hints are kept by Presentation value. Each one asks for its reason when it updates,
        // through a lambda that holds its presentation by value.
        m_emptyHints[std::size_t(presentation)] = new CEmptyListHint(
            *list, [this, presentation = presentation] { return EmptyListReason(presentation); });
    }
}

// Why a presentation shows no record: the search, or in the list the type
// filter. An empty group or safe needs no explaining.
QString CTessarinDesktopView::EmptyListReason(Presentation presentation) const
{
    if (m_filter.IsActive()) {
        // In the panel the record list is also empty while no type row is chosen.
        if (presentation == Panel && m_panelTypeModel->rowCount() > 0)
            return {};
        // The trimmed search text is put into the message.
        return LoadString(StringId::NoRecordsMatch).arg(m_bar->SearchBox()->text().trimmed());
    }
    // Only the list filters by type, so an empty type gets its own message there.
    if (presentation == List && m_currentType != ALL_ITEMS_UID)
        return LoadString(StringId::NoRecordsOfType);
    return {};
}

void CTessarinDesktopView::UpdateEmptyListHints()
{
    for (CEmptyListHint* hint : m_emptyHints)
        hint->Update();
}

QString CTessarinDesktopView::EmptyListHintText() const
{
    // The hint of the presentation shown now.
    return m_emptyHints[std::size_t(m_presentation)]->ShownText();
}
