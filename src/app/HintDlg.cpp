/*
 * Shows an account's hint question and, on OK, decrypts the hint with the typed answer through
 * CHintStore::GetHint with the answer check on. A wrong answer keeps the dialog open for another
 * try.
 */
#include "app/HintDlg.h"

#include "app/HintStore.h"
#include "model/Cp1252.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_HintDlg.h"

// hints is kept by reference, so the caller must keep it alive as long as the dialog exists.
CHintDlg::CHintDlg(const CHintStore& hints, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CHintDlg>())
    , m_hints(hints)
{
    m_ui->setupUi(this);
    setWindowIcon(ApplicationIcon());
    m_ui->questionLabel->setText(FromCp1252(hints.GetQuestionText()));
    // The entry accepts no more characters than CHintStore uses as the answer key.
    m_ui->answerEdit->setMaxLength(CHintStore::kAnswerLimit);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CHintDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CHintDlg::reject);
    setMinimumWidth(380);
    adjustSize();
}

CHintDlg::~CHintDlg() = default;

void CHintDlg::accept()
{
    // An answer with a character Windows-1252 cannot hold becomes empty and is refused like a
    // wrong one.
    const std::string answer = ToCp1252(m_ui->answerEdit->text()).value_or(std::string());
    const std::string hint = answer.empty() ? std::string() : m_hints.GetHint(answer, true);
    // An empty hint stands for failure, whether the answer was empty, wrong, or decrypted to
    // nothing.
    if (hint.empty()) {
        ShowMessage(this, LoadString(StringId::WrongHintAnswer), MessageIcon::Error);
        m_ui->answerEdit->selectAll();
        m_ui->answerEdit->setFocus();
        return;
    }
    ShowMessage(this, FromCp1252(hint), MessageIcon::Information);
    QDialog::accept();
}
