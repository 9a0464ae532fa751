#pragma once

#include "workspace/OptionsTarget.h"

#include <QDialog>
#include <memory>

namespace Ui {
class CPrefSettingPS;
}
class CPrefSettingPP1;
class CPrefSettingPP4;
class CPrefSettingPp3;
class CUserItem;
class QPushButton;

// "Options": the Security, Format and Show Column pages. Apply and OK check
// the Security page's minutes first and apply nothing while they are refused;
// then each page applies what it applies itself. The Security page's other
// values are for the caller: Options() after exec() returned Accepted, or with
// each Applied signal.
class CPrefSettingPS : public QDialog
{
    Q_OBJECT

public:
    CPrefSettingPS(COptionsTarget& target, const CUserItem* user, const SecurityOptions& options,
                   QWidget* parent = nullptr);
    ~CPrefSettingPS() override;

    SecurityOptions Options() const;

    // For tests.
    CPrefSettingPP1* SecurityPage() const { return m_security; }
    CPrefSettingPp3* FormatPage() const { return m_format; }
    CPrefSettingPP4* ColumnsPage() const { return m_columns; }
    QPushButton* ApplyButton() const;

    void accept() override;

signals:
    // The pages were applied by Apply (OK too); the caller may store the
    // options now rather than wait for the sheet to close.
    void Applied(const SecurityOptions& options);

private:
    bool ApplyPages();

    std::unique_ptr<Ui::CPrefSettingPS> m_ui;
    CPrefSettingPP1* m_security = nullptr;
    CPrefSettingPp3* m_format = nullptr;
    CPrefSettingPP4* m_columns = nullptr;
};
