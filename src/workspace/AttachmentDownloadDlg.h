#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CAttachmentDownloadDlg;
}
class CRecord;

// Asks what to do with a record's attachment and does it on OK: "Open" puts the
// file into the user's private folder and opens it with its default program;
// "Show in folder" saves it into a folder the user picks and opens that folder
// in the file manager. A failure is told and closes the dialog with nothing done.
class CAttachmentDownloadDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Choice
    {
        Open,
        ShowInFolder,
    };

    explicit CAttachmentDownloadDlg(const CRecord& record, QWidget* parent = nullptr);
    ~CAttachmentDownloadDlg() override;

    Choice GetChoice() const;
    void SetChoice(Choice choice);

    void accept() override;

private:
    // True when done; false when the user cancelled the folder picker.
    bool OpenInPrivateFolder();
    bool SaveIntoChosenFolder();
    void Fail(const QString& message);

    std::unique_ptr<Ui::CAttachmentDownloadDlg> m_ui;
    const CRecord& m_record;
};
