#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>

namespace Ui {
class CExportImportTipDlg;
}

// Shown before an export or an import: explains that records with attachments
// travel as a vID5 folder (the vID file beside a "Files" folder of attachment
// files) rather than as a lone vID file, with a picture of such a folder.
// Continue goes on with the command, Cancel drops it; the caller stores
// DontShowAgain() so the tip can stay away next time.
class CExportImportTipDlg : public QDialog
{
    Q_OBJECT

public:
    enum class TipKind
    {
        Export,
        Import,
    };

    explicit CExportImportTipDlg(TipKind kind, QWidget* parent = nullptr);
    ~CExportImportTipDlg() override;

    bool DontShowAgain() const;

    // The illustration of a vID5 folder, drawn for the widget's palette, style
    // and screen.
    static QPixmap FolderPicture(const QWidget& widget);

private:
    std::unique_ptr<Ui::CExportImportTipDlg> m_ui;
};
