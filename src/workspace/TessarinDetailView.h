#pragma once

#include <QFrame>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class CCategoryList;
class CRecord;
class CRecordIcons;
class CTypesList;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The detail pane beside the record list: the selected record's icon and first
// field, its type and group, its fields under their labels (secret ones as
// "****" until the view is unmasked), the attachment's name and the note.
// Web addresses and e-mail addresses are links that open in the desktop's
// browser or mail program; a double click asks to edit the record.
class CTessarinDetailView : public QFrame
{
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const QUrl&)>;

    explicit CTessarinDetailView(QWidget* parent = nullptr);
    ~CTessarinDetailView() override;

    void SetSources(const CTypesList* types, const CCategoryList* groups, const CRecordIcons* icons);
    // Shows the record, or empties the pane for none.
    void ShowRecord(CRecord* record, bool unmasked);
    void Clear() { ShowRecord(nullptr, false); }
    CRecord* GetRecord() const { return m_record; }
    void SetValueFont(const QFont& font);
    // Tests see the links opened instead of the desktop opening them.
    void SetLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }

    // What the pane shows, in order (for tests and accessibility checks).
    struct Field
    {
        QString label;
        QString value; // as shown ("****" for a hidden secret)
        QUrl link; // empty when the value is no link
    };
    const std::vector<Field>& Fields() const { return m_fields; }
    QString TitleText() const;
    QString TypeText() const { return m_typeText; }
    QString GroupText() const { return m_groupText; }
    QString AttachmentText() const { return m_attachmentText; }
    QString NoteText() const { return m_noteText; }

    // The address a field value opens, or an empty URL when it is no link: text
    // that starts with http://, https://, ftp://, mailto: or www. (any case,
    // blanks around it ignored), or that looks like an e-mail address.
    static QUrl LinkTarget(const QString& value);
    // Opens a link shown in the pane.
    void OpenLink(const QUrl& url);
    // What a click on the attachment's name does: asks the view to offer it.
    void OpenAttachment();
    // The pane's context menu: "Copy <label>" for each field that holds a
    // value, in field order; none without a record.
    std::unique_ptr<QMenu> CreateCopyMenu();

signals:
    void EditRequested(CRecord* record);
    void AttachmentRequested(CRecord* record);
    // Copy the record's k-th field that holds a value (k from 1).
    void CopyRequested(CRecord* record, int k);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildEmptyPage();
    void BuildRecordPage();
    void ClearFieldRows();
    void AddFieldRow(const Field& field);
    QLabel* MakeCaption(const QString& text);
    QLabel* MakeValue(bool link);
    void ShowAttachmentAndNote(const CRecord& record);

    const CTypesList* m_types = nullptr;
    const CCategoryList* m_groups = nullptr;
    const CRecordIcons* m_icons = nullptr;
    CRecord* m_record = nullptr;
    LinkOpener m_openLink;
    bool m_unmasked = false;
    QFont m_valueFont;

    QStackedWidget* m_pages = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QVBoxLayout* m_fieldRows = nullptr;
    QWidget* m_attachmentRow = nullptr;
    QLabel* m_attachment = nullptr;
    QLabel* m_noteCaption = nullptr;
    QLabel* m_note = nullptr;

    std::vector<Field> m_fields;
    QString m_typeText;
    QString m_groupText;
    QString m_attachmentText;
    QString m_noteText;
};
