#include "autofill/AutoFillBrowser.h"

#include "platform/MessageBoxes.h"
#include "resources/Strings.h"
#include "workspace/RecordIcons.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// The engine shares its graphics contexts with the widgets; Qt asks for this
// before the application object exists.
void ShareGraphicsContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(ShareGraphicsContexts)

constexpr QSize kInitialSize(1024, 768);

// Links that ask for a new window open in this one; permissions (camera,
// location, notifications ...) are refused: a log-in page needs none.
class CBrowserPage : public QWebEnginePage
{
public:
    CBrowserPage(QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

} // namespace

CAutoFillBrowser::CAutoFillBrowser(QWidget* parent)
    : QMainWindow(parent)
    // A profile without a storage name is off the record.
    , m_profile(new QWebEngineProfile(this))
    , m_page(new CBrowserPage(m_profile, this))
    , m_view(new QWebEngineView(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ApplicationTitle());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // Scripts open no windows unasked; the user's clicks still may (in this one).
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_view->setPage(m_page);
    setCentralWidget(m_view);
    CreateToolBar();
    resize(kInitialSize);

    connect(m_page, &QWebEnginePage::urlChanged, this, &CAutoFillBrowser::ShowAddress);
    connect(m_page, &QWebEnginePage::titleChanged, this, &CAutoFillBrowser::ShowTitle);
    ShowAddress(QUrl());
}

CAutoFillBrowser::~CAutoFillBrowser()
{
    // The page must go before its profile, and the view that shows it first.
    // A load it aborts on the way out is nobody's concern any more.
    m_page->blockSignals(true);
    delete m_view;
    delete m_page;
    delete m_profile;
}

void CAutoFillBrowser::CloseAll()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<CAutoFillBrowser*>(window))
            browser->close();
    }
}

void CAutoFillBrowser::CreateToolBar()
{
    QToolBar* bar = addToolBar(LoadString(StringId::BrowserAddress));
    bar->setMovable(false);
    bar->setObjectName(QStringLiteral("browserBar"));
    // The engine's actions carry texts only; the style has the usual arrows.
    const std::pair<QWebEnginePage::WebAction, QStyle::StandardPixmap> actions[] = {
        { QWebEnginePage::Back, QStyle::SP_ArrowBack },
        { QWebEnginePage::Forward, QStyle::SP_ArrowForward },
        { QWebEnginePage::Reload, QStyle::SP_BrowserReload },
    };
    for (const auto& [webAction, glyph] : actions) {
        QAction* action = m_view->pageAction(webAction);
        if (action->icon().isNull())
            action->setIcon(style()->standardIcon(glyph));
        bar->addAction(action);
    }

    m_padlock = new QLabel(bar);
    m_padlock->setObjectName(QStringLiteral("padlock"));
    m_padlock->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_padlock);

    m_address = new QLineEdit(bar);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setReadOnly(true);
    m_address->setAccessibleName(LoadString(StringId::BrowserAddress));
    bar->addWidget(m_address);
}

void CAutoFillBrowser::Load(const QUrl& address)
{
    ShowAddress(address);
    m_page->load(address);
}

QString CAutoFillBrowser::AddressText() const
{
    return m_address->text();
}

void CAutoFillBrowser::ShowAddress(const QUrl& address)
{
    m_secure = address.scheme() == QLatin1String("https");
    m_address->setText(address.toDisplayString());
    m_address->setCursorPosition(0);
    const int size = m_address->sizeHint().height() - 6;
    m_padlock->setPixmap(
        CRecordIcons::Glyph(m_secure ? "padlock-secure" : "padlock-open").pixmap(size, size));
    m_padlock->setToolTip(LoadString(m_secure ? StringId::BrowserSecure : StringId::BrowserNotSecure));
    if (m_page->title().isEmpty())
        ShowTitle(QString());
}

void CAutoFillBrowser::ShowTitle(const QString& title)
{
    // Window titles are plain text; an untitled page shows its address.
    const QString shown = title.isEmpty() ? m_page->url().toDisplayString() : title;
    setWindowTitle(shown.isEmpty() ? ApplicationTitle() : shown);
}
