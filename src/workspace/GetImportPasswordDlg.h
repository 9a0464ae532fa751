#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class CGetImportPasswordDlg;
}

// Asks for the password of a protected import file. The caller's test decides
// whether a password opens the file; a wrong one is told and the dialog stays
// open for another try.
class CGetImportPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CGetImportPasswordDlg(std::function<bool(const QString&)> isCorrect, QWidget* parent = nullptr);
    ~CGetImportPasswordDlg() override;

    QString Password() const;

    void accept() override;

private:
    std::unique_ptr<Ui::CGetImportPasswordDlg> m_ui;
    std::function<bool(const QString&)> m_isCorrect;
};
