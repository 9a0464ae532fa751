#pragma once

#include <QString>
#include <QWidget>

class CTessarinDesktopApp;

// What the session asks of the main view, whichever view fills the main frame.
// The workspace's view derives from this; until it is there, a plain overview
// stands in for it.
class CMainViewBase : public QWidget
{
    Q_OBJECT

public:
    explicit CMainViewBase(CTessarinDesktopApp& app, QWidget* parent = nullptr);

    // Before a reload empties the in-memory database: forget every record,
    // type, group and icon the view shows or keeps.
    virtual void ClearRecordBuffers() { }
    // After a reload (and whenever everything changed): rebuild selectors and lists.
    virtual void RefreshAll() { }
    // Closing: save navigation preferences, clear the clipboard when asked.
    virtual void OnClosing() { }
    // The process ends without the window closing first (the desktop session ends).
    virtual void OnEnding() { }

    // A file handed over by a second instance of the program: asks whether to
    // import it (or says that a group is needed first) and then imports it.
    void ImportHandedOverFile(const QString& path);

protected:
    // The import itself, after the user agreed.
    virtual void ImportFile(const QString& path);
    // A group is there to take imported records.
    virtual bool HasImportGroup() const;

    CTessarinDesktopApp& m_app;
};

// The stand-in view: who is signed in and what the safe holds.
class CPlaceholderView : public CMainViewBase
{
    Q_OBJECT

public:
    explicit CPlaceholderView(CTessarinDesktopApp& app, QWidget* parent = nullptr);

    void ClearRecordBuffers() override;
    void RefreshAll() override;

private:
    class QLabel* m_summary = nullptr;
    class QLabel* m_user = nullptr;
};
