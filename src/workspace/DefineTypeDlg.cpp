/*
 * Runs "Define Type" on a type it only reads. The constructor builds ten rows of a label box and a
 * mask check, and Fill loads the name, labels, masks and icon. A click on the icon picture reaches
 * ChooseIcon through the event filter. accept reads every box as Windows-1252 and checks the name,
 * then ends one of four ways. It may accept with nothing changed, or build a new type when the
 * name changed. It may set only a flag asking for a new type instead, or build an edited copy in
 * m_edited with bit sets of the changed labels and masks and an icon flag. Add mode always takes
 * the edited-copy path and counts every label and mask as changed.
 */
#include "workspace/DefineTypeDlg.h"

#include "model/Category.h"
#include "model/Cp1252.h"
#include "platform/EditingDialogs.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "ui_DefineTypeDlg.h"
#include "workspace/ChooseIconDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

// setMaxLength counts characters; each Windows-1252 character is one byte, so text that passes
// ReadControls fits in 31 bytes.
constexpr int kMaxText = 31; // the longest name or label the safe keeps
// The last field, holding the record's last change date.
constexpr int kDateModField = kFieldCount - 1;
// Pixels kept free on each side of the icon inside the picture; ShowIcon subtracts it twice per
// dimension.
constexpr int kIconInset = 6;

} // namespace

CDefineTypeDlg::CDefineTypeDlg(const CTypeItem& type, CDatabaseObj& database, CTessarinDesktopView& view,
                               QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CDefineTypeDlg>())
    , m_type(type)
    , m_database(database)
    , m_view(view)
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::DefineTypeTitle));
    setWindowIcon(ApplicationIcon());
    MarkAsEditingDialog(this);
    m_ui->nameLabel->setText(LoadString(StringId::TypeNameLabel));
    m_ui->iconLabel->setText(LoadString(StringId::TypeIconLabel));
    m_ui->iconPicture->setToolTip(LoadString(StringId::ChooseIconTip));
    // The dialog watches the picture so a mouse release on it opens the icon chooser.
    m_ui->iconPicture->installEventFilter(this);
    for (int i = 0; i < kFieldCount; ++i) {
        // Rows are numbered from 1 in both the caption and the object name.
        auto* label = new QLabel(LoadString(StringId::FieldLabelN).arg(i + 1), m_ui->fieldFrame);
        auto* box = new QLineEdit(m_ui->fieldFrame);
        box->setMaxLength(kMaxText);
        box->setObjectName(QStringLiteral("labelEdit%1").arg(i + 1));
        label->setBuddy(box);
        auto* mask = new QCheckBox(LoadString(StringId::MaskCheck), m_ui->fieldFrame);
        mask->setObjectName(QStringLiteral("maskCheck%1").arg(i + 1));
        m_ui->fieldGrid->addWidget(label, i, 0, Qt::AlignRight);
        m_ui->fieldGrid->addWidget(box, i, 1);
        m_ui->fieldGrid->addWidget(mask, i, 2);
        m_labels[std::size_t(i)] = box;
        m_masks[std::size_t(i)] = mask;
    }
    // The last field holds the date of the record's last change: its label is
    // not the type's to choose.
    QLineEdit* dateMod = m_labels[kDateModField];
    // Read-only, never focused and painted with the window colour, the date box looks like a label
    // and cannot be edited.
    dateMod->setReadOnly(true);
    dateMod->setFocusPolicy(Qt::NoFocus);
    QPalette palette = dateMod->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    dateMod->setPalette(palette);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CDefineTypeDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CDefineTypeDlg::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    // Fill needs the row widgets made above.
    Fill();
}

CDefineTypeDlg::~CDefineTypeDlg() = default;

void CDefineTypeDlg::SetAddMode(bool on)
{
    m_addMode = on;
}

std::unique_ptr<CTypeItem> CDefineTypeDlg::TakeNewType()
{
    // Moves the pointer out, so the dialog no longer holds the type and a second call returns
    // null.
    return std::move(m_newType);
}

QLineEdit* CDefineTypeDlg::NameBox() const
{
    return m_ui->nameEdit;
}

QLineEdit* CDefineTypeDlg::LabelBox(int index) const
{
    // An index outside 0..kFieldCount-1 gives nullptr, not an out-of-range element.
    return index >= 0 && index < kFieldCount ? m_labels[std::size_t(index)] : nullptr;
}

QCheckBox* CDefineTypeDlg::MaskBox(int index) const
{
    return index >= 0 && index < kFieldCount ? m_masks[std::size_t(index)] : nullptr;
}

std::string CDefineTypeDlg::ShownLabel(int index) const
{
    // The date field always shows the localized "Date Mod" text, whatever the type stores; if that
    // text cannot be converted it shows empty.
    if (index == kDateModField)
        return ToCp1252(LoadString(StringId::DateModLabel)).value_or(std::string());
    const std::string& stored = m_type.GetFieldText(index);
    // An empty stored label shows the field's default label.
    return stored.empty() ? std::string(DefaultFieldLabel(index)) : stored;
}

void CDefineTypeDlg::Fill()
{
    m_ui->nameEdit->setText(FromCp1252(m_type.GetName()));
    for (int i = 0; i < kFieldCount; ++i) {
        m_labels[std::size_t(i)]->setText(FromCp1252(ShownLabel(i)));
        m_masks[std::size_t(i)]->setChecked(m_type.IsMasked(i));
    }
    m_icon = m_type.GetIcon();
    ShowIcon();
}

void CDefineTypeDlg::ShowIcon()
{
    const QSize box = m_ui->iconPicture->minimumSize();
    const QSize inside(box.width() - 2 * kIconInset, box.height() - 2 * kIconInset);
    // The icon is drawn within the picture's minimum size less the inset; a 48×48 box gives a
    // 36×36 pixmap.
    m_ui->iconPicture->setPixmap(m_view.Icons().Icon(m_icon).pixmap(inside));
}

void CDefineTypeDlg::ChooseIcon()
{
    CChooseIconDlg chooser(m_view.CustomIcons(), m_icon, this);
    const bool chosen = chooser.exec() == QDialog::Accepted;
    // Icons added in the chooser belong to the safe whatever was chosen.
    m_view.IconsAdded();
    if (!chosen)
        return;
    m_icon = chooser.GetSelectedIcon();
    ShowIcon();
}

bool CDefineTypeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->iconPicture && event->type() == QEvent::MouseButtonRelease) {
        ChooseIcon();
        // Returning true consumes the release, so the picture does not handle it further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

uint16_t CDefineTypeDlg::MasksChosen() const
{
    uint16_t masks = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        if (m_masks[std::size_t(i)]->isChecked())
            masks = static_cast<uint16_t>(masks | (1u << i));
    }
    return masks;
}

bool CDefineTypeDlg::ReadControls(std::string& name, std::array<std::string, kFieldCount>& labels)
{
    // The name box comes first, then labels 1 to 10. The first box that cannot be converted is
    // focused and selected, and false stops accept before any check or change.
    std::vector<QLineEdit*> boxes { m_ui->nameEdit };
    boxes.insert(boxes.end(), m_labels.begin(), m_labels.end());
    for (QLineEdit* box : boxes) {
        const std::optional<std::string> bytes = ToCp1252(box->text());
        if (!bytes) {
            ShowMessage(this, LoadString(StringId::CharacterNotSupported), MessageIcon::Warning);
            box->setFocus();
            box->selectAll();
            return false;
        }
        if (box == m_ui->nameEdit)
            name = *bytes;
        else
            labels[std::size_t(std::find(m_labels.begin(), m_labels.end(), box) - m_labels.begin())] = *bytes;
    }
    return true;
}

bool CDefineTypeDlg::Check(const std::string& name)
{
    CItemWriter& writer = m_database.GetItemWriter();
    QString refusal;
    // Only the first refusal found is shown: missing name, then a taken name, then a stored type
    // that no longer exists.
    if (name.empty())
        refusal = LoadString(StringId::TypeNameMissing);
    else if ((m_addMode || name != m_type.GetName()) && writer.NameExists(ItemKind::Type, name))
        refusal = LoadString(StringId::TypeNameExists);
    else if (!m_addMode && !writer.ItemExists(ItemKind::Type, &m_type))
        refusal = LoadString(StringId::OperationFailed);
    if (refusal.isEmpty())
        return true;
    ShowMessage(this, refusal, MessageIcon::Warning);
    m_ui->nameEdit->setFocus();
    return false;
}

void CDefineTypeDlg::accept()
{
    std::string name;
    std::array<std::string, kFieldCount> labels;
    if (!ReadControls(name, labels) || !Check(name))
        return;
    if (m_addMode) {
        ApplyInPlace(name, labels);
        return;
    }
    // Name, icon and masks are compared first; the loop compares labels only while nothing has
    // been found changed.
    bool changed
        = name != m_type.GetName() || m_icon != m_type.GetIcon() || MasksChosen() != m_type.GetMasks();
    // Labels other than the tenth are compared with what Fill showed, so a box still holding a
    // default label counts as unchanged even though the stored text is empty.
    for (int i = 0; i < kFieldCount && !changed; ++i) {
        // The tenth label counts as changed when the stored one is not "Date Mod".
        const std::string& before = i == kDateModField ? m_type.GetFieldText(i) : ShownLabel(i);
        changed = labels[std::size_t(i)] != before;
    }
    // Nothing differs: the dialog closes with m_changed false and builds nothing.
    if (!changed) {
        QDialog::accept();
        return;
    }
    if (name != m_type.GetName()) {
        // Another name makes another type; the records of this one keep theirs.
        m_newType = BuildNewType(name, labels);
        m_changed = true;
        QDialog::accept();
        return;
    }
    // The name is unchanged but something else is: Yes asks for a new type, No edits this one in
    // place, and Cancel keeps the dialog open.
    const MessageAnswer answer = ShowMessage(this, LoadString(StringId::CreateNewTypeInstead),
                                             MessageIcon::Question, {}, MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Cancel)
        return;
    if (answer == MessageAnswer::Yes) {
        // Yes only sets the flag; no type is built here.
        m_createNewInstead = true;
        m_changed = true;
        QDialog::accept();
        return;
    }
    ApplyInPlace(name, labels);
}

void CDefineTypeDlg::ApplyInPlace(const std::string& name, const std::array<std::string, kFieldCount>& labels)
{
    // The edits go to a copy, so m_type stays as it was stored.
    m_edited = std::make_unique<CTypeItem>();
    m_edited->CopyFrom(m_type);
    // Outside add mode the name already equals the type's, because renamed types took
    // BuildNewType.
    if (m_addMode)
        m_edited->SetName(name);
    const uint16_t masks = MasksChosen();
    for (int i = 0; i < kFieldCount; ++i) {
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        const std::string& before = i == kDateModField ? m_type.GetFieldText(i) : ShownLabel(i);
        // Only labels that differ from what was shown are written and flagged: editing label 3
        // alone gives m_changedLabels 0b100, and add mode sets all ten bits.
        if (m_addMode || labels[std::size_t(i)] != before) {
            m_edited->SetFieldText(i, labels[std::size_t(i)]);
            m_changedLabels |= bit;
        }
        if (m_addMode || (masks & bit) != (m_type.GetMasks() & bit))
            m_changedMasks |= bit;
    }
    // The whole mask word is stored; m_changedMasks records which bits differ from the type's.
    m_edited->SetMasks(masks);
    if (m_addMode || m_icon != m_type.GetIcon()) {
        m_edited->SetIcon(static_cast<uint16_t>(m_icon));
        m_iconChanged = true;
    }
    m_edited->SetChanged(true);
    m_changed = true;
    QDialog::accept();
}

std::unique_ptr<CTypeItem>
CDefineTypeDlg::BuildNewType(const std::string& name,
                             const std::array<std::string, kFieldCount>& labels) const
{
    // Starts from a default CTypeItem, so only the name, labels, masks and icon come from the
    // dialog.
    auto type = std::make_unique<CTypeItem>();
    type->SetName(name);
    for (int i = 0; i < kFieldCount; ++i)
        type->SetFieldText(i, labels[std::size_t(i)]);
    type->SetMasks(MasksChosen());
    type->SetIcon(static_cast<uint16_t>(m_icon));
    type->SetChanged(true);
    return type;
}
