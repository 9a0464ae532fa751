#pragma once

#include "model/Record.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class CCustomRecordDlg;
}
class QCheckBox;
class QLineEdit;

// The labels and masks of one record, as the "Customize Record" dialog edits them.
struct CustomFields
{
    FieldStrings labels; // Windows-1252 bytes
    uint16_t masks = 0; // bit i: field i is shown masked
};

// "Customize Record": the ten labels and mask boxes of one record. Reset takes the
// type's labels and masks; OK keeps the labels that were edited and the mask bits
// that were changed, and says whether anything was. Label boxes accept only what
// the safe can store (Windows-1252 characters, at most the bytes of a label).
class CCustomRecordDlg : public QDialog
{
    Q_OBJECT

public:
    // record: the record's effective labels and masks; type: its type's.
    CCustomRecordDlg(const CustomFields& record, const CustomFields& type, QWidget* parent = nullptr);
    ~CCustomRecordDlg() override;

    // After OK: the labels and masks to store, and whether any of them changed.
    const CustomFields& GetFields() const { return m_result; }
    bool IsChanged() const { return m_changed; }

    void Reset();
    void accept() override;

private:
    void Show(const CustomFields& fields);

    std::unique_ptr<Ui::CCustomRecordDlg> m_ui;
    std::array<QLineEdit*, kFieldCount> m_labelEdits {};
    std::array<QCheckBox*, kFieldCount> m_maskChecks {};
    CustomFields m_opened;
    CustomFields m_type;
    CustomFields m_result;
    bool m_changed = false;
};
