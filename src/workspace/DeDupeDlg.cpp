#include "workspace/DeDupeDlg.h"

#include "model/Cp1252.h"
#include "model/Record.h"
#include "platform/EditingDialogs.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui_DeDupeDlg.h"

#include <QPushButton>
#include <QStringListModel>
#include <QStyle>

CDeDupeDlg::CDeDupeDlg(const std::vector<CRecord*>& duplicates, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::CDeDupeDlg>())
{
    m_ui->setupUi(this);
    // It holds the records it lists: the session must not reload them away meanwhile.
    MarkAsEditingDialog(this);
    setWindowTitle(LoadString(StringId::DeDupeTitle));
    setWindowIcon(ApplicationIcon());
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->pictureLabel->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side));
    m_ui->questionLabel->setText(LoadString(StringId::DeDupeQuestion)
                                     .replace(QLatin1String("%d"), QString::number(duplicates.size())));

    // The list shows the first field as stored: a masked value is no secret
    // from the user who is about to delete it, and "****" would tell nothing.
    QStringList names;
    names.reserve(static_cast<qsizetype>(duplicates.size()));
    for (const CRecord* record : duplicates)
        names.push_back(FromCp1252(record->FieldView(0)));
    m_ui->duplicateList->setModel(new QStringListModel(names, this));

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* no = m_ui->buttonBox->button(QDialogButtonBox::No);
    no->setDefault(true);
    no->setFocus();
}

CDeDupeDlg::~CDeDupeDlg() = default;

QString CDeDupeDlg::QuestionText() const
{
    return m_ui->questionLabel->text();
}

QStringList CDeDupeDlg::ListedNames() const
{
    return static_cast<QStringListModel*>(m_ui->duplicateList->model())->stringList();
}
