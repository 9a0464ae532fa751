/*
 * A spin box that edits a server port as free text of at most five digits, starting at 3306. Its
 * arrows step through StepPort.
 */
#include "app/PortEdit.h"

#include "app/ConnectionAttempt.h"

#include <QLineEdit>

CPortEdit::CPortEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setMaxLength(5);
    setPort(3306);
}

QString CPortEdit::text() const
{
    return lineEdit()->text();
}

void CPortEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void CPortEdit::setPort(unsigned port)
{
    lineEdit()->setText(QString::number(port));
}

void CPortEdit::stepBy(int steps)
{
    // An empty or blank field reads as 0, so the arrows still work on it. The new value is
    // selected so it can be typed over.
    const unsigned port = text().trimmed().toUInt();
    setPort(StepPort(port, steps));
    lineEdit()->selectAll();
}

QValidator::State CPortEdit::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return QValidator::Acceptable;
    bool isNumber = false;
    const unsigned port = input.toUInt(&isNumber);
    // Every character must be a digit. QChar also accepts digits of other scripts, which toUInt
    // then rejects, so those end as Invalid too. For example, 70000 passes this loop but fails the
    // range.
    for (const QChar c : input) {
        if (!c.isDigit())
            return QValidator::Invalid;
    }
    return isNumber && port <= 65535 ? QValidator::Acceptable : QValidator::Invalid;
}
