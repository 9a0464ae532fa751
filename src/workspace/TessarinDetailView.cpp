/*
 * Builds a two-page pane: page 0 is a hint shown when there is no record, and page 1 is a
 * scrolling page with the record's header, one caption-and-value row per listed field, the
 * attachment row and the note. ShowRecord is the one entry point that rebuilds the field rows,
 * refreshes the cached texts the accessors return and switches pages; Clear and SetValueFont both
 * go through it. Values are plain text except links, which are built as escaped markup and routed
 * through OpenLink to the replaceable opener rather than Qt's own link handling. Double clicks on
 * the pane or on any filtered label become EditRequested, and the context menu offers one copy
 * entry per field that holds text.
 */
#include "workspace/TessarinDetailView.h"

#include "model/Cp1252.h"
#include "model/ItemLists.h"
#include "platform/AppStyle.h"
#include "resources/Strings.h"
#include "workspace/RecordIcons.h"
#include "workspace/ShownText.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 16;

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Blanks only: a tab or line break inside a value is part of it.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool looksLikeEmailAddress(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || at >= text.size() - 1)
        return false;
    if (text.at(at - 1) == QLatin1Char(' ') || text.at(at + 1) == QLatin1Char(' '))
        return false;
    return text.indexOf(QLatin1Char('.'), at + 2) >= 0;
}

// Both the address and the shown text are HTML-escaped, so a value containing '<' or '"' cannot
// break out of the anchor.
QString linkHtml(const QString& text, const QUrl& url)
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

// A field is listed when it holds a value or its type gives it a real label, so
// a record shows the fields its type is about even while they are empty.
bool isListed(const CRecord& record, const CTypeItem* type, int index)
{
    // A field with text is always listed. Otherwise, without a type or for a record with its own
    // labels, only a custom label counts; with a type, its label counts only when it is set and
    // differs from the default label for that index.
    if (record.HasFieldText(index))
        return true;
    if (!type || record.HasCustomFields())
        return !record.GetCustomLabel(index).empty();
    const std::string& label = type->GetFieldText(index);
    return !label.empty() && label != DefaultFieldLabel(index);
}

} // namespace

CTessarinDetailView::CTessarinDetailView(QWidget* parent)
    : QFrame(parent)
    , m_openLink([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("detailView"));
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(200);
    m_pages = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // The empty page must be added first and the record page second: ShowRecord switches pages by
    // index 0 and 1.
    BuildEmptyPage();
    BuildRecordPage();
    m_valueFont = font();
    // Starts on the empty page with every cached text cleared.
    Clear();
}

CTessarinDetailView::~CTessarinDetailView() = default;

void CTessarinDetailView::BuildEmptyPage()
{
    auto* page = new QWidget(m_pages);
    auto* hint = new QLabel(QStringLiteral("Select a record to see its details."), page);
    hint->setObjectName(QStringLiteral("detailEmptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setEnabled(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(hint);
    m_pages->addWidget(page);
}

void CTessarinDetailView::BuildRecordPage()
{
    m_scroll = new QScrollArea(m_pages);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("detailContent"));
    // The content widget and every label install this object as event filter, so a double click
    // anywhere on the page reaches eventFilter.
    content->installEventFilter(this);

    m_icon = new QLabel(content);
    m_icon->setFixedSize(36, 36);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("detailTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->installEventFilter(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // MakeCaption runs before the content widget is set on the scroll area, so this label is first
    // parented to m_scroll; adding it to the content's layout later reparents it.
    m_subtitle = MakeCaption({});
    m_subtitle->setWordWrap(true);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(m_title);
    heading->addWidget(m_subtitle);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    header->addLayout(heading, 1);

    auto* rule = new QFrame(content);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    m_fieldRows = new QVBoxLayout;
    m_fieldRows->setSpacing(10);

    m_attachmentRow = new QWidget(content);
    auto* clip = new QLabel(m_attachmentRow);
    clip->setPixmap(CRecordIcons::Glyph("attachment").pixmap(16, 16));
    // The name is a link that offers to open or save the file; like every
    // link here it is markup made from the escaped name.
    m_attachment = MakeValue(false);
    // Reparented explicitly, because MakeValue fell back to m_scroll as parent at this point.
    m_attachment->setParent(m_attachmentRow);
    m_attachment->setObjectName(QStringLiteral("attachmentLink"));
    m_attachment->setTextFormat(Qt::RichText);
    m_attachment->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                          | Qt::LinksAccessibleByKeyboard);
    m_attachment->setToolTip(LoadString(StringId::AttachmentLinkTip));
    // The href ("attachment:") is ignored; activation only triggers OpenAttachment.
    connect(m_attachment, &QLabel::linkActivated, this, &CTessarinDetailView::OpenAttachment);
    auto* attachmentLayout = new QHBoxLayout(m_attachmentRow);
    attachmentLayout->setContentsMargins(0, 0, 0, 0);
    attachmentLayout->setSpacing(6);
    attachmentLayout->addWidget(clip, 0, Qt::AlignTop);
    attachmentLayout->addWidget(m_attachment, 1);

    m_noteCaption = MakeCaption(QStringLiteral("Note"));
    m_note = MakeValue(false);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(rule);
    layout->addLayout(m_fieldRows);
    layout->addWidget(m_attachmentRow);
    auto* note = new QVBoxLayout;
    note->setSpacing(2);
    note->addWidget(m_noteCaption);
    note->addWidget(m_note);
    layout->addLayout(note);
    layout->addStretch(1);
    m_scroll->setWidget(content);
    m_pages->addWidget(m_scroll);
}

QLabel* CTessarinDetailView::MakeCaption(const QString& text)
{
    auto* caption = new QLabel(m_scroll->widget() ? m_scroll->widget() : m_scroll);
    caption->setTextFormat(Qt::PlainText); // labels, type and group names come from the safe
    caption->setText(text);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    caption->setFont(small);
    MuteText(*caption);
    caption->installEventFilter(this);
    return caption;
}

// A value is shown as the characters it holds; only a link is markup, made
// here from the escaped value.
QLabel* CTessarinDetailView::MakeValue(bool link)
{
    auto* value = new QLabel(m_scroll->widget() ? m_scroll->widget() : m_scroll);
    value->setWordWrap(true);
    value->setTextFormat(link ? Qt::RichText : Qt::PlainText);
    value->setTextInteractionFlags(link ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                        : Qt::TextSelectableByMouse);
    // Link activation is left to linkActivated, so every link opens through OpenLink and the
    // replaceable opener, never directly.
    value->setOpenExternalLinks(false);
    value->setFont(m_valueFont);
    value->installEventFilter(this);
    if (link)
        connect(value, &QLabel::linkActivated, this, [this](const QString& href) { OpenLink(QUrl(href)); });
    return value;
}

void CTessarinDetailView::SetSources(const CTypesList* types, const CCategoryList* groups,
                                     const CRecordIcons* icons)
{
    m_types = types;
    m_groups = groups;
    m_icons = icons;
}

void CTessarinDetailView::SetValueFont(const QFont& font)
{
    m_valueFont = font;
    // These two labels persist across records and are updated here; the field rows are rebuilt by
    // ShowRecord below so that they pick up m_valueFont.
    m_attachment->setFont(font);
    m_note->setFont(font);
    if (m_record)
        ShowRecord(m_record, m_unmasked);
}

QString CTessarinDetailView::TitleText() const
{
    // Without a record the label may still hold a previous title, so nothing is reported.
    return m_record ? m_title->text() : QString();
}

void CTessarinDetailView::ClearFieldRows()
{
    // Each item in m_fieldRows is a row layout, and deleting the item deletes that layout; its
    // caption and value labels are hidden at once so they vanish before their deferred deletion.
    while (QLayoutItem* item = m_fieldRows->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* part = row->takeAt(0)) {
                // Later: the label may be the one whose click or double click led here.
                if (QWidget* widget = part->widget()) {
                    widget->hide();
                    widget->deleteLater();
                }
                delete part;
            }
        }
        delete item;
    }
    m_fields.clear();
}

void CTessarinDetailView::AddFieldRow(const Field& field)
{
    auto* row = new QVBoxLayout;
    row->setSpacing(2);
    row->addWidget(MakeCaption(field.label));
    const bool link = !field.link.isEmpty();
    QLabel* value = MakeValue(link);
    value->setText(link ? linkHtml(field.value, field.link) : field.value);
    if (link)
        value->setToolTip(PlainToolTip(field.link.toString()));
    row->addWidget(value);
    m_fieldRows->addLayout(row);
    // m_fields is kept in the same order as the rows, so Fields() mirrors what is on screen.
    m_fields.push_back(field);
}

void CTessarinDetailView::ShowRecord(CRecord* record, bool unmasked)
{
    // Rows and cached texts are cleared before the null check, so Clear leaves no stale fields
    // behind.
    ClearFieldRows();
    m_record = record;
    m_unmasked = unmasked;
    m_typeText.clear();
    m_groupText.clear();
    m_attachmentText.clear();
    m_noteText.clear();
    if (!record) {
        m_pages->setCurrentIndex(0);
        return;
    }
    const CTypeItem* type = m_types ? m_types->FindType(record->GetTypeUID()) : nullptr;
    m_typeText = m_types ? FromCp1252(m_types->GetNameOf(record->GetTypeUID())) : QString();
    m_groupText = m_groups ? FromCp1252(m_groups->GetNameOf(record->GetGroupUID())) : QString();

    if (m_icons)
        m_icon->setPixmap(m_icons->Icon(record->GetIcon()).pixmap(32, 32));
    // The second argument asks for the masked form unless the view is unmasked.
    m_title->setText(FromCp1252(record->GetFieldText(0, !unmasked)));
    m_subtitle->setText(QStringLiteral("Type: %1\nGroup: %2").arg(m_typeText, m_groupText));

    for (int i = 0; i < kFieldCount; ++i) {
        if (!isListed(*record, type, i))
            continue;
        Field field;
        field.label = FromCp1252(record->GetFieldLabel(i, type, false));
        field.value = FromCp1252(record->GetFieldText(i, !unmasked));
        // A secret shown masked never gets a link, so its real value cannot end up in a link
        // target or tooltip.
        const bool hidden = !unmasked && record->IsMasked(i) && record->HasFieldText(i);
        if (!hidden)
            field.link = LinkTarget(field.value);
        AddFieldRow(field);
    }
    ShowAttachmentAndNote(*record);
    m_pages->setCurrentIndex(1);
    // Each new record starts scrolled to the top, even when the same record is shown again.
    m_scroll->verticalScrollBar()->setValue(0);
}

void CTessarinDetailView::ShowAttachmentAndNote(const CRecord& record)
{
    m_attachmentText = FromCp1252(record.GetAttachmentName());
    m_attachment->setText(
        record.HasAttachment() ? linkHtml(m_attachmentText, QUrl(QStringLiteral("attachment:"))) : QString());
    m_attachmentRow->setVisible(record.HasAttachment());
    m_noteText = FromCp1252(record.GetNote());
    // Only the displayed copy has CRLF folded to LF; NoteText() keeps the note as stored.
    m_note->setText(QString(m_noteText).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    m_noteCaption->setVisible(record.HasNote());
    m_note->setVisible(record.HasNote());
}

QUrl CTessarinDetailView::LinkTarget(const QString& value)
{
    const QString text = trimBlanks(value);
    if (text.isEmpty())
        return {};
    for (const char* scheme : { "http://", "https://", "ftp://", "mailto:" }) {
        if (startsWithNoCase(text, scheme))
            return QUrl(text, QUrl::TolerantMode);
    }
    if (startsWithNoCase(text, "www."))
        return QUrl(QStringLiteral("http://") + text, QUrl::TolerantMode);
    if (looksLikeEmailAddress(text))
        return QUrl(QStringLiteral("mailto:") + text, QUrl::TolerantMode);
    return {};
}

void CTessarinDetailView::OpenAttachment()
{
    // The record is checked again at click time, so a click arriving after Clear or on a record
    // without an attachment does nothing.
    if (m_record && m_record->HasAttachment())
        emit AttachmentRequested(m_record);
}

void CTessarinDetailView::OpenLink(const QUrl& url)
{
    // An empty URL from LinkTarget is invalid and ignored, as is a cleared opener.
    if (url.isValid() && m_openLink)
        m_openLink(url);
}

bool CTessarinDetailView::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is consumed so the label does not also handle it, for example by selecting
    // a word. Without a record it passes on to the watched widget.
    if (event->type() == QEvent::MouseButtonDblClick && m_record) {
        emit EditRequested(m_record);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

std::unique_ptr<QMenu> CTessarinDetailView::CreateCopyMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    CRecord* record = m_record;
    if (!record)
        return menu;
    const CTypeItem* type = m_types ? m_types->FindType(record->GetTypeUID()) : nullptr;
    // k counts only fields with text, so position is 1 for the first non-empty field, whatever its
    // index; this is the numbering CopyRequested promises. It counts non-empty text, not the rows
    // isListed chose.
    int k = 0;
    for (int index = 0; index < kFieldCount; ++index) {
        if (record->GetFieldText(index).empty())
            continue;
        const int position = ++k;
        const QString label = FromCp1252(record->GetFieldLabel(index, type, false));
        QAction* entry = menu->addAction(LoadString(StringId::CopyDetailEntry).arg(PlainMenuText(label)));
        connect(entry, &QAction::triggered, this,
                [this, record, position] { emit CopyRequested(record, position); });
    }
    return menu;
}

void CTessarinDetailView::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateCopyMenu();
    // exec blocks until the menu closes, and the unique_ptr then destroys it; an empty menu, as
    // when there is no record, is not shown.
    if (!menu->isEmpty())
        menu->exec(event->globalPos());
}

void CTessarinDetailView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_record)
        emit EditRequested(m_record);
    // The base handler still runs after the edit request.
    QFrame::mouseDoubleClickEvent(event);
}
