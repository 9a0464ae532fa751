/*
 * Assembles the Options dialog from three pages that share one COptionsTarget, and routes both
 * Apply and OK through ApplyPages. A Changed signal from any page enables Apply, and a successful
 * ApplyPages disables it again. A refused minutes value leaves Apply enabled and the dialog open.
 * The Format page is never applied here, because its choices take effect when they are made.
 */
#include "workspace/PrefSettingPS.h"

#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_PrefSettingPS.h"
#include "workspace/PrefSettingPP1.h"
#include "workspace/PrefSettingPP4.h"
#include "workspace/PrefSettingPp3.h"

#include <QPushButton>

CPrefSettingPS::CPrefSettingPS(COptionsTarget& target, const CUserItem* user, const SecurityOptions& options,
                               QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CPrefSettingPS>())
{
    m_ui->setupUi(this);
    setWindowTitle(LoadString(StringId::OptionsTitle));
    setWindowIcon(ApplicationIcon());

    // The pages are parented to the tab widget, so Qt deletes them with the dialog; the member
    // pointers do not own them.
    m_security = new CPrefSettingPP1(target, user, options, m_ui->pages);
    m_format = new CPrefSettingPp3(target, m_ui->pages);
    m_columns = new CPrefSettingPP4(target, m_ui->pages);
    m_ui->pages->addTab(m_security, LoadString(StringId::SecurityPage));
    m_ui->pages->addTab(m_format, LoadString(StringId::FormatPage));
    m_ui->pages->addTab(m_columns, LoadString(StringId::ShowColumnPage));
    m_ui->pages->setCurrentIndex(0);

    QPushButton* apply = ApplyButton();
    // Apply starts disabled. Each page connects Changed only after loading its controls, so
    // nothing enables Apply until the user edits something.
    apply->setEnabled(false);
    const auto enableApply = [apply] { apply->setEnabled(true); };
    connect(m_security, &CPrefSettingPP1::Changed, apply, enableApply);
    connect(m_format, &CPrefSettingPp3::Changed, apply, enableApply);
    connect(m_columns, &CPrefSettingPP4::Changed, apply, enableApply);
    // Apply greys out again only when the pages were applied; after a refused value it stays
    // enabled.
    connect(apply, &QPushButton::clicked, this, [this, apply] {
        if (ApplyPages())
            apply->setEnabled(false);
    });
    // accepted goes to the overridden accept, so OK runs the same check and apply as the Apply
    // button.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CPrefSettingPS::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CPrefSettingPS::reject);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setDefault(true);
    adjustSize();
}

CPrefSettingPS::~CPrefSettingPS() = default;

SecurityOptions CPrefSettingPS::Options() const
{
    return m_security->Options();
}

QPushButton* CPrefSettingPS::ApplyButton() const
{
    return m_ui->buttonBox->button(QDialogButtonBox::Apply);
}

void CPrefSettingPS::accept()
{
    // The dialog closes only when ApplyPages succeeded. Cancel goes to reject and undoes nothing
    // that an earlier Apply stored.
    if (ApplyPages())
        QDialog::accept();
}

bool CPrefSettingPS::ApplyPages()
{
    if (!m_security->MinutesAccepted()) {
        // Shown beside the field it is about, whichever page was up.
        m_ui->pages->setCurrentWidget(m_security);
        m_security->RefuseMinutes();
        return false;
    }
    m_security->Apply();
    m_columns->Apply();
    // Options() is read after the pages apply. OK emits the signal too, so after an earlier Apply
    // a handler receives the options again.
    emit Applied(Options());
    return true;
}
