/*
 * Runs the password generator. The character-class check boxes feed Flags, which drives both the
 * strength meter and GeneratePassword; the length spin box also feeds the meter and the generator.
 * The constructor restores the stored flags, but the length always starts at kStartLength. Ticking
 * symbols or extended characters disables pronounceable mode through OnSymbolClassToggled. A
 * preset sets every box at once with those two signals blocked. Generate and accept store the
 * flags for m_user, and accept keeps the selected password or the last one generated.
 */
#include "workspace/GeneratePasswordDlg.h"

#include "app/PasswordStrengthMeter.h"
#include "model/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "security/PasswordGenerator.h"
#include "storage/AppPrefs.h"
#include "ui_GeneratePasswordDlg.h"

#include <QFontDatabase>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The classes each preset ticks and what it does to "Pronounceable".
struct PresetRow
{
    CGeneratePasswordDlg::Preset preset;
    StringId name;
    // A mask of PasswordFlags class bits.
    unsigned classes;
    bool pronounceable;
    // Whether the user may change "Pronounceable" after the preset is applied.
    bool pronounceableEnabled;
};

// Rows must follow the Preset enum values: ApplyPreset indexes this table by the enum, and the
// combo items are added in this order.
const PresetRow kPresets[] = {
    { CGeneratePasswordDlg::Preset::High, StringId::PresetHigh, kPasswordClassFlags, false, false },
    { CGeneratePasswordDlg::Preset::Medium, StringId::PresetMedium, PwLower | PwDigits | PwSymbols, true,
      false },
    { CGeneratePasswordDlg::Preset::Low, StringId::PresetLow, PwLower | PwUpper | PwDigits, true, true },
};

} // namespace

CGeneratePasswordDlg::CGeneratePasswordDlg(const CUserItem* user, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CGeneratePasswordDlg>())
    , m_user(user)
{
    m_ui->setupUi(this);
    setWindowIcon(ApplicationIcon());
    for (const PresetRow& row : kPresets)
        m_ui->presetCombo->addItem(LoadString(row.name));
    m_ui->presetCombo->setPlaceholderText(LoadString(StringId::PresetCue));
    // An index of -1 shows the placeholder until the user picks a preset.
    m_ui->presetCombo->setCurrentIndex(-1);
    m_ui->passwordList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FitListToOneRound();

    // The length always starts at 8: the preference keeps the classes only.
    m_ui->lengthSpin->setValue(kStartLength);
    // Symbols and extended stay blocked inside ShowFlags, so restoring them cannot overwrite the
    // stored pronounceable tick.
    ShowFlags(static_cast<unsigned>(CAppPrefMgr::GetInstance()->GetPwdGenFlag()));

    // activated fires only on the user's choice, not on ApplyPreset's own setCurrentIndex, so the
    // two cannot loop.
    connect(m_ui->presetCombo, &QComboBox::activated, this,
            [this](int index) { ApplyPreset(static_cast<Preset>(index)); });
    for (QCheckBox* box : { m_ui->lowerCheck, m_ui->upperCheck, m_ui->digitsCheck, m_ui->pronounceableCheck })
        connect(box, &QCheckBox::toggled, this, &CGeneratePasswordDlg::UpdateMeter);
    for (QCheckBox* box : { m_ui->symbolsCheck, m_ui->extendedCheck })
        connect(box, &QCheckBox::toggled, this, &CGeneratePasswordDlg::OnSymbolClassToggled);
    connect(m_ui->lengthSpin, &QSpinBox::valueChanged, this, &CGeneratePasswordDlg::UpdateMeter);
    connect(m_ui->generateButton, &QPushButton::clicked, this, &CGeneratePasswordDlg::Generate);
    connect(m_ui->passwordList, &QListWidget::itemActivated, this, &CGeneratePasswordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CGeneratePasswordDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CGeneratePasswordDlg::reject);
    UpdateMeter();
    m_ui->lengthSpin->setFocus();
    adjustSize();
}

CGeneratePasswordDlg::~CGeneratePasswordDlg() = default;

// Room for the ten passwords of one round, no more, so none is hidden and no
// empty rows suggest there are more to come.
void CGeneratePasswordDlg::FitListToOneRound()
{
    QListWidget* list = m_ui->passwordList;
    // A sample item measures one row's height; it is cleared right after.
    list->addItem(QStringLiteral("Xg"));
    const int rows = list->sizeHintForRow(0) * kPasswordsPerRound;
    list->clear();
    // Ten rows, the frame on both sides and 4 px to spare. For example, 16 px rows and a 1 px
    // frame give 160 + 2 + 4 = 166. Setting the maximum equal to the minimum fixes the height.
    list->setMinimumHeight(rows + 2 * list->frameWidth() + 4);
    list->setMaximumHeight(list->minimumHeight());
}

unsigned CGeneratePasswordDlg::Flags() const
{
    unsigned flags = 0;
    const std::pair<const QCheckBox*, unsigned> boxes[] = {
        { m_ui->lowerCheck, PwLower },       { m_ui->upperCheck, PwUpper },
        { m_ui->digitsCheck, PwDigits },     { m_ui->symbolsCheck, PwSymbols },
        { m_ui->extendedCheck, PwExtended }, { m_ui->pronounceableCheck, PwPronounceable },
    };
    // Each ticked box adds its bit. The pronounceable box counts whenever it is ticked, even while
    // disabled.
    for (const auto& [box, bit] : boxes) {
        if (box->isChecked())
            flags |= bit;
    }
    return flags;
}

void CGeneratePasswordDlg::ShowFlags(unsigned flags)
{
    // Only symbols and extended are blocked. The other boxes still emit toggled and refresh the
    // meter.
    const QSignalBlocker blockSymbols(m_ui->symbolsCheck);
    const QSignalBlocker blockExtended(m_ui->extendedCheck);
    m_ui->lowerCheck->setChecked(flags & PwLower);
    m_ui->upperCheck->setChecked(flags & PwUpper);
    m_ui->digitsCheck->setChecked(flags & PwDigits);
    m_ui->symbolsCheck->setChecked(flags & PwSymbols);
    m_ui->extendedCheck->setChecked(flags & PwExtended);
    // Symbols and extended characters cannot be spoken: with either ticked the
    // pronounceable mode cannot be chosen (it keeps its stored state).
    SetPronounceable(flags & PwPronounceable, !(flags & (PwSymbols | PwExtended)));
}

void CGeneratePasswordDlg::SetPronounceable(bool ticked, bool enabled)
{
    m_ui->pronounceableCheck->setChecked(ticked);
    m_ui->pronounceableCheck->setEnabled(enabled);
}

void CGeneratePasswordDlg::ApplyPreset(Preset preset)
{
    // The preset is used as an index without a check, so it must be one of the table's rows.
    const PresetRow& row = kPresets[static_cast<int>(preset)];
    {
        const QSignalBlocker blockSymbols(m_ui->symbolsCheck);
        const QSignalBlocker blockExtended(m_ui->extendedCheck);
        m_ui->lowerCheck->setChecked(row.classes & PwLower);
        m_ui->upperCheck->setChecked(row.classes & PwUpper);
        m_ui->digitsCheck->setChecked(row.classes & PwDigits);
        m_ui->symbolsCheck->setChecked(row.classes & PwSymbols);
        m_ui->extendedCheck->setChecked(row.classes & PwExtended);
        SetPronounceable(row.pronounceable, row.pronounceableEnabled);
    }
    // This keeps the combo in step when the preset is applied directly rather than from the list.
    if (m_ui->presetCombo->currentIndex() != static_cast<int>(preset))
        m_ui->presetCombo->setCurrentIndex(static_cast<int>(preset));
    UpdateMeter();
}

// Ticking symbols or extended characters turns the pronounceable mode off; once
// both are clear again it comes back on.
void CGeneratePasswordDlg::OnSymbolClassToggled(bool ticked)
{
    // Unticking re-enables pronounceable mode only when both boxes are clear. With symbols and
    // extended both ticked, unticking symbols leaves it off.
    if (ticked)
        SetPronounceable(false, false);
    else if (!m_ui->symbolsCheck->isChecked() && !m_ui->extendedCheck->isChecked())
        SetPronounceable(true, true);
    UpdateMeter();
}

void CGeneratePasswordDlg::UpdateMeter()
{
    m_ui->strengthMeter->ShowSettingsStrength(m_ui->lengthSpin->value(), Flags());
}

void CGeneratePasswordDlg::StoreFlags()
{
    // A failed write changes nothing here: a lost connection reaches the session
    // through the database-event hook, and the dialog still works.
    CAppPrefMgr::GetInstance()->SetPwdGenFlag(m_user, static_cast<int32_t>(Flags()));
}

void CGeneratePasswordDlg::Generate()
{
    const unsigned flags = Flags();
    // At least one character class must be ticked; the pronounceable bit alone is refused.
    if (!(flags & kPasswordClassFlags)) {
        ShowMessage(this, LoadString(StringId::NoCharacterSet), MessageIcon::Warning);
        return;
    }
    // Flags are stored only when generation goes ahead.
    StoreFlags();
    m_ui->passwordList->clear();
    const int length = m_ui->lengthSpin->value();
    // Each round overwrites m_lastGenerated, so it ends holding the tenth password. The random
    // draws come from m_draw.
    for (int i = 0; i < kPasswordsPerRound; ++i) {
        // Extended characters are Windows-1252 bytes; the list shows them as text.
        m_lastGenerated = FromCp1252(GeneratePassword(length, flags, m_draw));
        m_ui->passwordList->addItem(m_lastGenerated);
    }
}

void CGeneratePasswordDlg::accept()
{
    // Flags are stored even when nothing was generated.
    StoreFlags();
    const QList<QListWidgetItem*> selected = m_ui->passwordList->selectedItems();
    // The first selected item is used, otherwise the last generated password. Before any round,
    // that is empty.
    m_result = selected.isEmpty() ? m_lastGenerated : selected.front()->text();
    QDialog::accept();
}
