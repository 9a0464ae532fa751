#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractItemView;
class QLabel;
class QWidget;

// A short line in the middle of a list that has no rows, saying why (nothing
// matches the search, no record of the chosen type), so an empty list does not
// look like a lost safe. The reason is asked whenever the rows change; an empty
// reason shows nothing. The text is shown as plain text: it may quote what the
// user typed.
class CEmptyListHint : public QObject
{
    Q_OBJECT

public:
    using Reason = std::function<QString()>;

    CEmptyListHint(QAbstractItemView& view, Reason reason);
    ~CEmptyListHint() override;

    // Asks the reason again (the rows or the reason changed).
    void Update();
    // The text on show, empty when the hint is hidden.
    QString ShownText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget* m_viewport;
    QPointer<QAbstractItemModel> m_model;
    Reason m_reason;
    QLabel* m_label = nullptr;
};
