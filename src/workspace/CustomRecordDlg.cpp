/*
 * Runs "Customize Record" over ten label boxes and mask checks. The constructor fills them from
 * the record's effective fields, and Reset refills them from the type's. accept compares each box
 * and check with what the dialog opened with. m_opened is never changed, so accept can tell edited
 * labels and flipped bits from untouched ones. m_result starts from m_opened and takes only the
 * differences, and m_changed tells whether there were any.
 */
#include "workspace/CustomRecordDlg.h"

#include "model/Cp1252.h"
#include "resources/Resources.h"
#include "ui_CustomRecordDlg.h"
#include "workspace/EntryLimit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A label ends with ':' only where it is shown beside its field; the box shows it without.
QString ShownLabel(const std::string& label)
{
    std::string_view text = label;
    // Only one trailing ':' is dropped, so "Name:" shows as "Name" and "Name::" as "Name:".
    if (!text.empty() && text.back() == ':')
        text.remove_suffix(1);
    return FromCp1252(text);
}

bool MaskBit(uint16_t masks, int field)
{
    // Reads bit `field` of the mask word; masks 0b1000 give true for field 3 and false for the
    // rest.
    return (masks >> field) & 1;
}

} // namespace

CCustomRecordDlg::CCustomRecordDlg(const CustomFields& record, const CustomFields& type, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CCustomRecordDlg>())
    , m_opened(record)
    , m_type(type)
    , m_result(record)
{
    m_ui->setupUi(this);
    setWindowIcon(ApplicationIcon());
    m_labelEdits = { m_ui->labelEdit1, m_ui->labelEdit2, m_ui->labelEdit3, m_ui->labelEdit4, m_ui->labelEdit5,
                     m_ui->labelEdit6, m_ui->labelEdit7, m_ui->labelEdit8, m_ui->labelEdit9, m_ui->labelEdit10 };
    m_maskChecks = { m_ui->maskCheck1, m_ui->maskCheck2, m_ui->maskCheck3, m_ui->maskCheck4, m_ui->maskCheck5,
                     m_ui->maskCheck6, m_ui->maskCheck7, m_ui->maskCheck8, m_ui->maskCheck9, m_ui->maskCheck10 };
    for (QLineEdit* edit : m_labelEdits)
        CEntryLimit::Attach(edit, EntryLimits::FieldBytes());
    Show(m_opened);
    connect(m_ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &CCustomRecordDlg::Reset);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CCustomRecordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CCustomRecordDlg::reject);
    m_labelEdits[0]->setFocus();
    adjustSize();
}

CCustomRecordDlg::~CCustomRecordDlg() = default;

void CCustomRecordDlg::Show(const CustomFields& fields)
{
    for (int i = 0; i < kFieldCount; ++i) {
        m_labelEdits[std::size_t(i)]->setText(ShownLabel(fields.labels[std::size_t(i)]));
        m_maskChecks[std::size_t(i)]->setChecked(MaskBit(fields.masks, i));
    }
}

void CCustomRecordDlg::Reset()
{
    // Reset only refills the boxes: accept still compares with m_opened, so a type label equal to
    // the opened one is not counted as a change.
    Show(m_type);
}

void CCustomRecordDlg::accept()
{
    // m_result is rebuilt from the opened fields on every accept, so only what differs from them
    // is taken.
    m_result = m_opened;
    m_changed = false;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto at = std::size_t(i);
        const QString text = m_labelEdits[at]->text();
        // A box left as it opened keeps the label exactly, its ':' included.
        if (text != ShownLabel(m_opened.labels[at])) {
            // The box's limit admits only text that Windows-1252 can hold.
            m_result.labels[at] = ToCp1252(text).value_or(m_opened.labels[at]);
            m_changed = true;
        }
        const bool masked = m_maskChecks[at]->isChecked();
        if (masked != MaskBit(m_opened.masks, i)) {
            // Sets or clears just bit i, leaving the other fields' bits as opened; checking field
            // 2 turns 0b0001 into 0b0101.
            m_result.masks = static_cast<uint16_t>(masked ? m_result.masks | (1u << i)
                                                          : m_result.masks & ~(1u << i));
            m_changed = true;
        }
    }
    QDialog::accept();
}
