#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CHintDlg;
}
class CHintStore;

// Asks the hint question of an account; the right answer shows the hint.
class CHintDlg : public QDialog
{
    Q_OBJECT

public:
    CHintDlg(const CHintStore& hints, QWidget* parent = nullptr);
    ~CHintDlg() override;

    void accept() override;

private:
    std::unique_ptr<Ui::CHintDlg> m_ui;
    const CHintStore& m_hints;
};
