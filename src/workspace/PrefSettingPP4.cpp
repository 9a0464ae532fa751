/*
 * Builds the Show Column page with one check box for each layout entry from kFirstEntry to
 * kLastEntry. Each box is captioned from the current field labels and ticked from the layout the
 * main view shows. The boxes fill the grid column by column and are kept in m_boxes at index entry
 * minus kFirstEntry. Apply reads them back into a copy of the current layout.
 */
#include "workspace/PrefSettingPP4.h"

#include "resources/Strings.h"
#include "ui_PrefSettingPP4.h"
#include "workspace/OptionsTarget.h"

#include <QCheckBox>

namespace {

constexpr int kFirstField = 3; // entries 3 to 12 are fields 1 to 10
constexpr int kRowsPerColumn = 7;

// A label is the type's own text: an ampersand in it is a character, not a mnemonic.
QString literal(QString text)
{
    // For example, the label "Q&A" becomes "Q&&A", which the box shows as Q&A with no underlined
    // letter.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString captionOf(int entry, const std::array<QString, 10>& labels)
{
    switch (entry) {
    case 1:
        return LoadString(StringId::ShowTypeColumn);
    case 2:
        return LoadString(StringId::ShowGroupColumn);
    case 13:
        return LoadString(StringId::ShowNoteColumn);
    case 14:
        return LoadString(StringId::ShowAttachmentColumn);
    default:
        break;
    }
    // Entries 3 to 12 map to label indexes 0 to 9; for example, entry 7 gives index 4, the fifth
    // field.
    const int field = entry - kFirstField;
    if (!labels[field].isEmpty())
        return LoadString(StringId::ShowFieldColumn).arg(literal(labels[field]));
    // No type is current (all types are listed): the columns have no names.
    if (field == int(labels.size()) - 1)
        return LoadString(StringId::DateModLabel);
    // With no label, entry 5 (index 2) gets the template caption numbered 3; only entry 12 is
    // captioned as the modification date.
    return LoadString(StringId::ShowTemplateColumn).arg(field + 1);
}

} // namespace

CPrefSettingPP4::CPrefSettingPP4(COptionsTarget& target, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::CPrefSettingPP4>())
    , m_target(target)
{
    m_ui->setupUi(this);
    m_ui->introLabel->setText(LoadString(StringId::ShowColumnIntro));

    const CShowColumns layout = m_target.CurrentColumnLayout();
    const std::array<QString, 10> labels = m_target.CurrentFieldLabels();
    for (int entry = kFirstEntry; entry <= kLastEntry; ++entry) {
        auto* box = new QCheckBox(captionOf(entry, labels), this);
        box->setObjectName(QStringLiteral("column%1Box").arg(entry));
        box->setChecked(layout.At(entry).visible);
        const int position = entry - kFirstEntry;
        // Row is position % 7 and column is position / 7. Entries 1 to 7 fill the first grid
        // column and 8 to 14 the second; for example, entry 9 is position 8, which is row 1,
        // column 1.
        m_ui->columnGrid->addWidget(box, position % kRowsPerColumn, position / kRowsPerColumn);
        connect(box, &QCheckBox::toggled, this, &CPrefSettingPP4::Changed);
        m_boxes[position] = box;
    }
}

CPrefSettingPP4::~CPrefSettingPP4() = default;

QCheckBox* CPrefSettingPP4::ColumnBox(int entry) const
{
    // Any entry outside 1 to 14 returns nullptr rather than indexing past m_boxes.
    return entry >= kFirstEntry && entry <= kLastEntry ? m_boxes[entry - kFirstEntry] : nullptr;
}

void CPrefSettingPP4::Apply()
{
    const CShowColumns current = m_target.CurrentColumnLayout();
    CShowColumns chosen = current;
    for (int entry = kFirstEntry; entry <= kLastEntry; ++entry)
        chosen.SetVisible(entry, m_boxes[entry - kFirstEntry]->isChecked());
    // When no box differs from the shown layout, nothing is handed to the main view.
    if (!(chosen == current))
        m_target.ApplyColumnLayoutChange(chosen);
}
