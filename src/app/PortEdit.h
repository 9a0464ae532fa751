#pragma once

#include <QAbstractSpinBox>

// The server port: digits only, may be left empty (the dialog then says so), and
// its arrows wrap around: up from 65535 gives 1, down from 1 or 0 gives 65535.
class CPortEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit CPortEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPort(unsigned port);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& input, int& pos) const override;
};
