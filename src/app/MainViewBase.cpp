/*
 * Gives every main view the shared import flow for a file handed over by a second instance. It
 * also provides a placeholder view that shows the signed-in account and counts of the safe's
 * records, groups and types. Counts skip items flagged as removed, which the lists still hold. The
 * placeholder fills its labels once when it is built and again whenever the application calls
 * RefreshAll after a reload.
 */
#include "app/MainViewBase.h"

#include "app/TessarinDesktopApp.h"
#include "model/Cp1252.h"
#include "model/User.h"
#include "platform/AppStyle.h"
#include "platform/MessageBoxes.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "storage/DatabaseObj.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Items marked removed stay in the list, so its own size would count too many. For example, five
// items with two removed give 3.
size_t countLive(const CObjectList& list)
{
    size_t count = 0;
    for (const auto& item : list.GetItems())
        count += item->IsRemoved() ? 0 : 1;
    return count;
}

} // namespace

CMainViewBase::CMainViewBase(CTessarinDesktopApp& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
}

void CMainViewBase::ImportHandedOverFile(const QString& path)
{
    if (!HasImportGroup()) {
        ShowMessage(this, LoadString(StringId::NeedGroupToImport), MessageIcon::Information);
        return;
    }
    // Only the file name replaces %s in the question; a path ending in /in/list.csv asks about
    // list.csv.
    const QString question
        = LoadString(StringId::ImportFileQuestion).replace(QStringLiteral("%s"), QFileInfo(path).fileName());
    if (ShowMessage(this, question, MessageIcon::Question, {}, MessageButtons::YesNo) == MessageAnswer::Yes)
        ImportFile(path);
}

// The base view cannot import, so after the user says Yes nothing happens unless a derived view
// overrides this.
void CMainViewBase::ImportFile(const QString&) { }

bool CMainViewBase::HasImportGroup() const
{
    // True once at least one group that is not removed exists.
    return countLive(m_app.GetDatabase().GetGroups()) != 0;
}

CPlaceholderView::CPlaceholderView(CTessarinDesktopApp& app, QWidget* parent)
    : CMainViewBase(app, parent)
{
    setObjectName(QStringLiteral("placeholderView"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, shade.color(QPalette::Base));
    setPalette(shade);

    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(ApplicationTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    m_user = new QLabel(this);
    m_user->setAlignment(Qt::AlignCenter);
    m_summary = new QLabel(this);
    m_summary->setAlignment(Qt::AlignCenter);
    MuteText(*m_summary);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // A stretch of 3 above and 4 below places the block a little above the middle.
    layout->addStretch(3);
    layout->addWidget(icon);
    layout->addSpacing(6);
    layout->addWidget(title);
    layout->addWidget(m_user);
    layout->addWidget(m_summary);
    layout->addStretch(4);
    // Fills the labels at once, so the view is complete before any reload.
    RefreshAll();
}

void CPlaceholderView::ClearRecordBuffers()
{
    // Only the counts are dropped; the signed-in line stays until RefreshAll writes both again.
    m_summary->clear();
}

void CPlaceholderView::RefreshAll()
{
    const CUserItem* user = m_app.GetCurrentUser();
    // Blank when nobody is signed in; the stored Windows-1252 name is converted for display.
    m_user->setText(user ? QStringLiteral("Signed in as %1").arg(FromCp1252(user->GetUserName()))
                         : QString());
    const CDatabaseObj& database = m_app.GetDatabase();
    m_summary->setText(QStringLiteral("%1 records in %2 groups, %3 types")
                           .arg(countLive(database.GetRecords()))
                           .arg(countLive(database.GetGroups()))
                           .arg(countLive(database.GetTypes())));
}
