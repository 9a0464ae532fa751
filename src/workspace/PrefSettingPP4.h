#pragma once

#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class CPrefSettingPP4;
}
class COptionsTarget;
class QCheckBox;

// The "Show Column" page of the Options sheet: which of the current type's
// list columns are shown. Entries 1 to 14 of the layout (type, group, the ten
// fields, note and attachment marks) each have a box; the icon column is
// always shown.
class CPrefSettingPP4 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kFirstEntry = 1;
    static constexpr int kLastEntry = 14;

    explicit CPrefSettingPP4(COptionsTarget& target, QWidget* parent = nullptr);
    ~CPrefSettingPP4() override;

    // Hands the ticked columns to the main view when they differ from the
    // layout it shows: an unchanged set rebuilds nothing.
    void Apply();

    // The box of layout entry 1 to 14; nullptr for any other.
    QCheckBox* ColumnBox(int entry) const;

signals:
    // A box was ticked or cleared.
    void Changed();

private:
    std::unique_ptr<Ui::CPrefSettingPP4> m_ui;
    COptionsTarget& m_target;
    std::array<QCheckBox*, kLastEntry> m_boxes {};
};
