#pragma once

#include <QDialog>
#include <memory>
#include <vector>

class CRecord;

namespace Ui {
class CDeDupeDlg;
}

// "Duplicate Records": how many repetitions the duplicate finder found, the
// first field of each, and whether to delete them. Yes accepts, No rejects;
// No is the default button, so that Return deletes nothing.
class CDeDupeDlg : public QDialog
{
    Q_OBJECT

public:
    CDeDupeDlg(const std::vector<CRecord*>& duplicates, QWidget* parent = nullptr);
    ~CDeDupeDlg() override;

    QString QuestionText() const;
    // The texts of the list, in order.
    QStringList ListedNames() const;

private:
    std::unique_ptr<Ui::CDeDupeDlg> m_ui;
};
