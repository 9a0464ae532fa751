/*
 * Drives CTessarinDetailView against a MemorySafe that holds one five-field type and one group,
 * built once in initTestCase and shared by the tests that add records to it. Each test sets the
 * pane's sources and shows a record masked or unmasked. It then reads either the pane's own
 * accessors (Fields, TitleText and the like) or, once the pane is on screen, the QLabel children
 * the pane created. The static helpers turn those labels into what a user would see: Shown renders
 * markup the way the label would, LinkOf pulls the anchor out of a label's text, and LabelShowing
 * finds a label by its on-screen text.
 */
#include "WorkspaceTestData.h"
#include "workspace/RecordIcons.h"
#include "workspace/TessarinDetailView.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The detail pane: which fields it lists, secrets as "****" until unmasked,
// which values are links and what they open.
class TestTessarinDetailView : public QObject
{
    Q_OBJECT

private:
    // One safe for the whole class, so records added by one test remain for the next; this does no
    // harm because each test shows only the record it made itself.
    MemorySafe m_safe;
    CTypeItem* m_web = nullptr;
    CCategoryItem* m_group = nullptr;
    // Handed to SetSources as the icon source; no test looks at the icons.
    CRecordIcons m_icons;

    // Labels in Fields() order; the tests compare the whole list, so both the order and any extra
    // entry count.
    static QStringList Labels(const CTessarinDetailView& pane)
    {
        QStringList labels;
        for (const auto& field : pane.Fields())
            labels << field.label;
        return labels;
    }

    // What a label puts on screen: its characters when it takes them as plain
    // text, else what its markup renders to.
    static QString Shown(const QLabel& label)
    {
        // A label in AutoText renders its text as markup only when Qt::mightBeRichText judges it
        // to look like markup, so both formats are checked to mirror what the label does.
        const bool rich = label.textFormat() == Qt::RichText
            || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
        if (!rich)
            return label.text();
        // Rendering through QTextDocument gives the plain text a user reads, e.g. "<b>x</b>"
        // becomes "x"; a label that rendered stored markup therefore fails the
        // storedMarkupIsShownAsText comparisons.
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }

    static QStringList ShownTexts(const CTessarinDetailView& pane)
    {
        QStringList texts;
        for (const QLabel* label : pane.findChildren<QLabel*>()) {
            // isVisibleTo judges visibility relative to the pane, and empty labels are skipped, so
            // only text a user could read is collected.
            if (label->isVisibleTo(&pane) && !label->text().isEmpty())
                texts << Shown(*label);
        }
        return texts;
    }

    // The address a label's link leads to, read from the label itself.
    static QString LinkOf(const QLabel& label)
    {
        QTextDocument document;
        document.setHtml(label.text());
        // Walks every fragment of every block and returns the href of the first anchor; a label
        // without a link yields an empty string.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto part = block.begin(); !part.atEnd(); ++part) {
                if (part.fragment().charFormat().isAnchor())
                    return part.fragment().charFormat().anchorHref();
            }
        }
        return {};
    }

    static QLabel* LabelShowing(const CTessarinDetailView& pane, const QString& text)
    {
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&pane) && Shown(*label) == text)
                return label;
        }
        return nullptr;
    }

    static QString ValueOf(const CTessarinDetailView& pane, const QString& label)
    {
        for (const auto& field : pane.Fields()) {
            if (field.label == label)
                return field.value;
        }
        // A sentinel no real value equals, so a missing label cannot pass a comparison against an
        // empty value such as the E-mail check.
        return QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
        // The labels fix the field indices the tests use: 0 Site Name, 1 User Name, 2 Password, 3
        // Web Address, 4 E-mail.
        m_web = m_safe.AddType(0x12, "Web Login",
                               { "Site Name", "User Name", "Password", "Web Address", "E-mail" }, 1 << 2, 5);
        m_group = m_safe.AddGroup(0x200, "Marketing");
    }

    void linkTarget_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("target");
        QTest::newRow("http") << "http://example.com/a"
                              << "http://example.com/a";
        QTest::newRow("https any case, blanks around") << "  HTTPS://Example.com  "
                                                       << "https://example.com";
        QTest::newRow("ftp") << "ftp://files.example"
                             << "ftp://files.example";
        QTest::newRow("mailto") << "mailto:ann@example.com"
                                << "mailto:ann@example.com";
        QTest::newRow("www gets http") << "www.example.com"
                                       << "http://www.example.com";
        QTest::newRow("e-mail address") << "ann@example.com"
                                        << "mailto:ann@example.com";
        QTest::newRow("dot right after the at") << "ann@.com"
                                                << "";
        QTest::newRow("dot two after the at") << "ann@x.com"
                                              << "mailto:ann@x.com";
        QTest::newRow("at first") << "@example.com"
                                  << "";
        QTest::newRow("at last") << "example.com@"
                                 << "";
        QTest::newRow("blank before the at") << "ann @example.com"
                                             << "";
        QTest::newRow("blank after the at") << "ann@ example.com"
                                            << "";
        QTest::newRow("no dot") << "ann@localhost"
                                << "";
        QTest::newRow("plain text") << "Bank of Nowhere"
                                    << "";
        QTest::newRow("scheme inside") << "see http://example.com"
                                       << "";
        QTest::newRow("other scheme") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("empty") << "   "
                               << "";
    }

    void linkTarget()
    {
        QFETCH(QString, value);
        QFETCH(QString, target);
        // LinkTarget is static, so the rules are tested without a pane; toString() of an empty
        // QUrl is the empty string that the no-link rows expect.
        QCOMPARE(CTessarinDetailView::LinkTarget(value).toString(), target);
    }

    void showsTheRecord()
    {
        // Four values fill fields 0 to 3, E-mail (field 4) stays unset, and the note has two
        // lines.
        CRecord* record = m_safe.AddRecord(
            m_web, m_group, { "Zeta Web", "zed", "s3cret", "www.zeta.example" }, "line one\nline two");
        // Field 9 lies beyond the type's five labels, so it is listed only because it holds a
        // value, and it appears under the label "Date Mod".
        record->SetFieldText(9, "July 29, 2011");
        record->SetAttachmentName("contract.pdf");
        CTessarinDetailView pane;
        pane.SetSources(&m_safe.types, &m_safe.groups, &m_icons);
        pane.ShowRecord(record, false);

        QCOMPARE(pane.TitleText(), QString("Zeta Web"));
        QCOMPARE(pane.TypeText(), QString("Web Login"));
        QCOMPARE(pane.GroupText(), QString("Marketing"));
        // The type's labelled fields, and any other field that holds a value.
        QCOMPARE(Labels(pane),
                 QStringList({ "Site Name", "User Name", "Password", "Web Address", "E-mail", "Date Mod" }));
        QCOMPARE(ValueOf(pane, "Password"), QString("****"));
        // E-mail is listed with an empty value because the type labels it, although the record
        // never set it.
        QCOMPARE(ValueOf(pane, "E-mail"), QString(""));
        QCOMPARE(pane.AttachmentText(), QString("contract.pdf"));
        QCOMPARE(pane.NoteText(), QString("line one\nline two"));
        QCOMPARE(pane.Fields()[3].link.toString(), QString("http://www.zeta.example"));
        // The masked Password gives no link.
        QVERIFY(pane.Fields()[2].link.isEmpty());

        // Showing the same record again with true replaces the field list with unmasked values.
        pane.ShowRecord(record, true);
        QCOMPARE(ValueOf(pane, "Password"), QString("s3cret"));

        // Clear drops the record, the field list and the header texts.
        pane.Clear();
        QVERIFY(!pane.GetRecord());
        QVERIFY(pane.Fields().empty());
        QVERIFY(pane.TitleText().isEmpty());
    }

    void aSecretThatLooksLikeALinkIsNoLink()
    {
        // The third value goes into Password (field 2), and it is a value that LinkTarget would
        // turn into an http link.
        CRecord* record = m_safe.AddRecord(m_web, m_group, { "Site", "", "www.hidden.example" });
        CTessarinDetailView pane;
        pane.SetSources(&m_safe.types, &m_safe.groups, &m_icons);
        pane.ShowRecord(record, false);
        QCOMPARE(ValueOf(pane, "Password"), QString("****"));
        // While masked, the link is withheld, otherwise the hidden value could be read from the
        // link target; once unmasked, the field links like any other.
        QVERIFY(pane.Fields()[2].link.isEmpty());
        pane.ShowRecord(record, true);
        QCOMPARE(pane.Fields()[2].link.toString(), QString("http://www.hidden.example"));
    }

    void linksOpenThroughTheOpenerAndDoubleClickAsksToEdit()
    {
        CRecord* record = m_safe.AddRecord(m_web, m_group, { "Mail", "", "", "", "ann@example.com" });
        CTessarinDetailView pane;
        pane.SetSources(&m_safe.types, &m_safe.groups, &m_icons);
        QList<QUrl> opened;
        // The opener only collects URLs, which lets the test see what a click would open without
        // launching anything.
        pane.SetLinkOpener([&](const QUrl& url) { opened << url; });
        pane.ShowRecord(record, false);
        // The pane must be on screen for mouse events to reach its labels.
        pane.resize(300, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        // The fifth value is the E-mail field; a bare address is shown as written but links to
        // mailto:.
        QLabel* link = LabelShowing(pane, "ann@example.com");
        QVERIFY(link);
        QCOMPARE(LinkOf(*link), QString("mailto:ann@example.com"));
        // A click on the link's text opens what the label links to.
        QTest::mouseClick(link, Qt::LeftButton, {},
                          QPoint(link->fontMetrics().horizontalAdvance('a') / 2 + 1, link->height() / 2));
        // Exactly one URL was opened; the click above lands half an 'a' plus one pixel in, on the
        // first letter of the text rather than on the label's margin.
        QCOMPARE(opened, QList<QUrl>({ QUrl("mailto:ann@example.com") }));

        // A double-click on the same link label asks for editing, and the signal carries the shown
        // record.
        QSignalSpy edits(&pane, &CTessarinDetailView::EditRequested);
        QTest::mouseDClick(link, Qt::LeftButton);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().value<CRecord*>(), record);
    }

    // Another client may have written markup into any text: it is shown as the
    // characters it is, never rendered, and never loads what it points to.
    void storedMarkupIsShownAsText()
    {
        // A separate safe, so the markup-laden type and group stay out of the shared lists.
        MemorySafe safe;
        CTypeItem* type
            = safe.AddType(0x30, "<b>Bold Type</b>",
                           { "<img src=\"file:///etc/hosts\">Site", "<a href=\"http://x\">User</a>" });
        CCategoryItem* group = safe.AddGroup(0x300, "<i>Group</i> &amp;");
        // Fields 2 to 5 are empty, and field 6 lies beyond the type's two labels, so it shows only
        // because it holds a value; the note uses a CRLF line break.
        CRecord* record = safe.AddRecord(
            type, group,
            { "<img src=\"file:///tmp/x.png\">Title", "<s>zed</s>", "", "", "", "", "<h1>F7</h1>" },
            "<b>note</b>\r\nline <br> two");
        record->SetAttachmentName("<u>a.pdf</u>");
        CTessarinDetailView pane;
        pane.SetSources(&safe.types, &safe.groups, &m_icons);
        pane.ShowRecord(record, true);
        pane.resize(300, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        // Every expected string must be what Shown returns for some label; because Shown renders
        // rich text, a label that treated the markup as markup would render to something else and
        // miss. The note's CRLF comes out as a single newline, and the type and group share one
        // label.
        const QStringList shown = ShownTexts(pane);
        for (const char* text :
             { "<img src=\"file:///tmp/x.png\">Title", "Type: <b>Bold Type</b>\nGroup: <i>Group</i> &amp;",
               "<img src=\"file:///etc/hosts\">Site", "<a href=\"http://x\">User</a>", "<s>zed</s>",
               "<h1>F7</h1>", "<u>a.pdf</u>", "<b>note</b>\nline <br> two" })
            QVERIFY2(shown.contains(QString::fromLatin1(text)), text);
    }

    // Values, the title and the note can be selected with the mouse for copying.
    void plainValuesAreSelectableWithTheMouse()
    {
        CRecord* record
            = m_safe.AddRecord(m_web, m_group, { "Selectable Site", "someone.long.name" }, "a note");
        CTessarinDetailView pane;
        pane.SetSources(&m_safe.types, &m_safe.groups, &m_icons);
        pane.ShowRecord(record, false);
        pane.resize(300, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        for (const char* text : { "Selectable Site", "someone.long.name", "a note" }) {
            QLabel* label = LabelShowing(pane, QString::fromLatin1(text));
            QVERIFY2(label, text);
            // Plain text format keeps the value from being parsed as markup; a drag across almost
            // the full label width then has to select it.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            const int y = label->height() / 2;
            QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, y));
            QTest::mouseMove(label, QPoint(label->width() - 2, y));
            QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 2, y));
            // Press, move and release are sent separately, because a drag needs the move between
            // them.
            QVERIFY2(label->hasSelectedText(), text);
        }
    }
};

QTEST_MAIN(TestTessarinDetailView)
#include "TestTessarinDetailView.moc"
