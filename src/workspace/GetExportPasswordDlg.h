#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CGetExportPasswordDlg;
}

// Asks for the optional password of a vID file being exported, typed twice.
// OK accepts a matching pair that is either empty (the file is not protected)
// or at least two characters with two different ones, all of them characters
// the file's Windows-1252 text can hold.
class CGetExportPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CGetExportPasswordDlg(QWidget* parent = nullptr);
    ~CGetExportPasswordDlg() override;

    QString Password() const;

    void accept() override;

    // The refusal for a password and its confirmation; empty when they are fine.
    static QString CheckPassword(const QString& password, const QString& confirmation);

private:
    std::unique_ptr<Ui::CGetExportPasswordDlg> m_ui;
};
