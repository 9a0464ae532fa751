#include "WorkspaceTestData.h"
#include "workspace/RecordIcons.h"
#include "workspace/TessarinDetailView.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The detail pane: which fields it lists, secrets as "****" until unmasked,
// which values are links and what they open.
class TestTessarinDetailView : public QObject
{
    Q_OBJECT

private:
    MemorySafe m_safe;
    CTypeItem* m_web = nullptr;
    CCategoryItem* m_group = nullptr;
    CRecordIcons m_icons;

    static QStringList Labels(const CTessarinDetailView& pane)
    {
        QStringList labels;
        for (const auto& field : pane.Fields())
            labels << field.label;
        return labels;
    }

    static QString ValueOf(const CTessarinDetailView& pane, const QString& label)
    {
        for (const auto& field : pane.Fields()) {
            if (field.label == label)
                return field.value;
        }
        return QStringLiteral("<none>");
    }

private slots:
    void initTestCase()
    {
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
        QCOMPARE(CTessarinDetailView::LinkTarget(value).toString(), target);
    }

    void showsTheRecord()
    {
        CRecord* record = m_safe.AddRecord(
            m_web, m_group, { "Zeta Web", "zed", "s3cret", "www.zeta.example" }, "line one\nline two");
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
        QCOMPARE(ValueOf(pane, "E-mail"), QString(""));
        QCOMPARE(pane.AttachmentText(), QString("contract.pdf"));
        QCOMPARE(pane.NoteText(), QString("line one\nline two"));
        QCOMPARE(pane.Fields()[3].link.toString(), QString("http://www.zeta.example"));
        QVERIFY(pane.Fields()[2].link.isEmpty());

        pane.ShowRecord(record, true);
        QCOMPARE(ValueOf(pane, "Password"), QString("s3cret"));

        pane.Clear();
        QVERIFY(!pane.GetRecord());
        QVERIFY(pane.Fields().empty());
        QVERIFY(pane.TitleText().isEmpty());
    }

    void aSecretThatLooksLikeALinkIsNoLink()
    {
        CRecord* record = m_safe.AddRecord(m_web, m_group, { "Site", "", "www.hidden.example" });
        CTessarinDetailView pane;
        pane.SetSources(&m_safe.types, &m_safe.groups, &m_icons);
        pane.ShowRecord(record, false);
        QCOMPARE(ValueOf(pane, "Password"), QString("****"));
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
        pane.SetLinkOpener([&](const QUrl& url) { opened << url; });
        pane.ShowRecord(record, false);
        pane.resize(300, 500);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        QLabel* link = nullptr;
        for (QLabel* label : pane.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains(QLatin1String("<a href")))
                link = label;
        }
        QVERIFY(link);
        emit link->linkActivated(QStringLiteral("mailto:ann@example.com"));
        QCOMPARE(opened, QList<QUrl>({ QUrl("mailto:ann@example.com") }));

        QSignalSpy edits(&pane, &CTessarinDetailView::EditRequested);
        QTest::mouseDClick(link, Qt::LeftButton);
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.first().first().value<CRecord*>(), record);
    }
};

QTEST_MAIN(TestTessarinDetailView)
#include "TestTessarinDetailView.moc"
