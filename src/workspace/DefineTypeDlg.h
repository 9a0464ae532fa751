#pragma once

#include "model/Record.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class CDefineTypeDlg;
}
class CDatabaseObj;
class CTessarinDesktopView;
class CTypeItem;
class QCheckBox;
class QLineEdit;

// "Define Type": a type's name, its ten field labels with a mask box each, and
// its icon. The tenth label is always "Date Mod", the field that carries the
// date a record was last changed.
//
// The dialog changes nothing itself. OK leaves one of three outcomes, which
// the caller writes to the safe and only then applies in memory:
//   - an edited copy of the type (a new type, or the type changed in place),
//     with the fields, masks and icon that differ from the stored type;
//   - a new type, when an existing type was given another name (the existing
//     type stays as it is);
//   - "create a new type instead": the user rather wants a fresh, empty type.
// OK without any change leaves none of them.
class CDefineTypeDlg : public QDialog
{
    Q_OBJECT

public:
    CDefineTypeDlg(const CTypeItem& type, CDatabaseObj& database, CTessarinDesktopView& view,
                   QWidget* parent = nullptr);
    ~CDefineTypeDlg() override;

    // Set before exec(): the type is a new one.
    void SetAddMode(bool on);

    bool IsChanged() const { return m_changed; }
    bool IsNewTypeCreated() const { return m_newType != nullptr; }
    bool IsCreateNewInstead() const { return m_createNewInstead; }

    // The type as the dialog left it (add mode or a change in place), and what
    // differs from the stored type: one bit per field for labels and masks.
    CTypeItem* GetEditedType() const { return m_edited.get(); }
    uint16_t GetChangedLabels() const { return m_changedLabels; }
    uint16_t GetChangedMasks() const { return m_changedMasks; }
    bool IsIconChanged() const { return m_iconChanged; }
    // The type a rename made (a fresh identifier is the caller's to give).
    std::unique_ptr<CTypeItem> TakeNewType();

    // The parts, for tests.
    QLineEdit* NameBox() const;
    QLineEdit* LabelBox(int index) const;
    QCheckBox* MaskBox(int index) const;
    int GetIcon() const { return m_icon; }
    // Opens the icon chooser, as a click on the picture does.
    void ChooseIcon();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void ShowIcon();
    // The texts as the safe stores them; false (after saying so) when one
    // cannot be stored.
    bool ReadControls(std::string& name, std::array<std::string, kFieldCount>& labels);
    bool Check(const std::string& name);
    // The label a field of the stored type shows when the dialog opens.
    std::string ShownLabel(int index) const;
    void ApplyInPlace(const std::string& name, const std::array<std::string, kFieldCount>& labels);
    std::unique_ptr<CTypeItem> BuildNewType(const std::string& name,
                                            const std::array<std::string, kFieldCount>& labels) const;
    uint16_t MasksChosen() const;

    std::unique_ptr<Ui::CDefineTypeDlg> m_ui;
    const CTypeItem& m_type;
    CDatabaseObj& m_database;
    CTessarinDesktopView& m_view;
    std::array<QLineEdit*, kFieldCount> m_labels {};
    std::array<QCheckBox*, kFieldCount> m_masks {};
    int m_icon = kDefaultIcon;
    bool m_addMode = false;
    bool m_changed = false;
    bool m_createNewInstead = false;
    std::unique_ptr<CTypeItem> m_edited;
    std::unique_ptr<CTypeItem> m_newType;
    uint16_t m_changedLabels = 0;
    uint16_t m_changedMasks = 0;
    bool m_iconChanged = false;
};
