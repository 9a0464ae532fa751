/*
 * Shows a plain-text label on a list view's viewport, carrying the reason callback's text, only
 * while the view's model has no rows. The constructor ties the model's reset, insert, remove and
 * layout signals to Update, and an event filter on the viewport places the label again on every
 * resize. Update asks the reason, hides the label when the text is empty and otherwise calls
 * Place, which sets the label's width and position.
 */
#include "workspace/EmptyListHint.h"

#include "platform/AppStyle.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>

namespace {

constexpr int kMargin = 16;

} // namespace

CEmptyListHint::CEmptyListHint(QAbstractItemView& view, Reason reason)
    : QObject(&view)
    , m_viewport(view.viewport())
    , m_model(view.model())
    , m_reason(std::move(reason))
{
    // The label is a child of the viewport, so it lives and dies with it and is drawn over the
    // rows area.
    m_label = new QLabel(m_viewport);
    m_label->setObjectName(QStringLiteral("emptyListHint"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setWordWrap(true);
    // Clicks go through the label to the list underneath.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    MuteText(*m_label);
    // The constructor does not call Update, so the hint stays hidden until Update is called or the
    // model sends one of the signals below.
    m_label->hide();
    m_viewport->installEventFilter(this);

    QAbstractItemModel* model = view.model();
    if (!model)
        return;
    const auto update = [this] { Update(); };
    connect(model, &QAbstractItemModel::modelReset, this, update);
    connect(model, &QAbstractItemModel::rowsInserted, this, update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, update);
    connect(model, &QAbstractItemModel::layoutChanged, this, update);
}

CEmptyListHint::~CEmptyListHint() = default;

void CEmptyListHint::Update()
{
    // A model that is null or already deleted gives empty text, and so does a reason that returns
    // empty; either way the label is hidden.
    const QString text = m_model && m_model->rowCount() == 0 ? m_reason() : QString();
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        Place();
}

QString CEmptyListHint::ShownText() const
{
    // This uses isVisibleTo rather than isVisible, so the text is reported even while the window
    // itself is not shown, as in tests.
    return m_label->isVisibleTo(m_viewport) ? m_label->text() : QString();
}

bool CEmptyListHint::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's own pointer: this may run while the view is being taken down.
    if (watched == m_viewport && event->type() == QEvent::Resize)
        Place();
    return QObject::eventFilter(watched, event);
}

// Across the list, a little below its top, where the first rows would be.
void CEmptyListHint::Place()
{
    const QRect area = m_viewport->rect().adjusted(kMargin, 2 * kMargin, -kMargin, 0);
    const int height = m_label->heightForWidth(area.width());
    m_label->setGeometry(area.x(), area.y(), area.width(), std::max(height, m_label->sizeHint().height()));
}
