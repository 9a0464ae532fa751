#pragma once

#include <QObject>

// Sees the input the whole application gets (a left button pressed, the
// pointer moved, a key pressed), whichever window or dialog it goes to, so
// that inactivity can be measured from the last of them.
class CInputWatch : public QObject
{
    Q_OBJECT

public:
    explicit CInputWatch(QObject* parent = nullptr);
    ~CInputWatch() override;

signals:
    void InputSeen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
