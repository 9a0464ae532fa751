#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CGetFileNameDlg;
}

// Asks for the name of a vID file to be written into a known folder. The name
// gets ".vid" appended in every case. OK refuses names that are no single file
// name or that the other clients could not read back (characters outside
// Windows-1252); an existing file or folder of that name is replaced, after a
// question, by removing it first.
class CGetFileNameDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CGetFileNameDlg(const QString& folder, QWidget* parent = nullptr);
    ~CGetFileNameDlg() override;

    // A name to offer, selected so that typing replaces it.
    void SetFileName(const QString& name);

    // The full path of the file to write; empty until OK succeeded.
    QString FilePath() const { return m_filePath; }

    void accept() override;

private:
    // False (after telling so) when the existing file or folder could not go.
    bool RemoveExisting(const QString& path);
    void Refuse(const QString& message);

    std::unique_ptr<Ui::CGetFileNameDlg> m_ui;
    QString m_folder;
    QString m_filePath;
};
