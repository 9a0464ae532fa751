#pragma once

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class CExportRecordsDlg;
}
class CRecord;

enum class ExportChoice
{
    AllRecords,
    CurrentView,
    Selection,
};

// The records an export may take: the whole safe, the records the main view
// shows and the records selected in it.
struct ExportRecordSets
{
    std::vector<CRecord*> all, view, selection;
};

// Asks which records to export and whether their attachments go along. A set
// without a live record cannot be chosen; removed records are left out of every
// set. Attachments can only go along when the export format can carry them and
// the chosen set has a record with one.
class CExportRecordsDlg : public QDialog
{
    Q_OBJECT

public:
    CExportRecordsDlg(const ExportRecordSets& sets, bool allAllowed, bool attachmentsPossible,
                      QWidget* parent = nullptr);
    ~CExportRecordsDlg() override;

    ExportChoice Choice() const;
    bool WithAttachments() const;
    // The live records of the chosen set, in the order given.
    const std::vector<CRecord*>& ChosenRecords() const;

private:
    void UpdateAttachmentsCheck();

    std::unique_ptr<Ui::CExportRecordsDlg> m_ui;
    ExportRecordSets m_live;
    bool m_attachmentsPossible;
};
