#pragma once

#include "security/Random.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class CGeneratePasswordDlg;
}
class CUserItem;
class QCheckBox;

// The "Generate Password" dialog: the user picks a length and the character
// classes (or a preset), generates ten passwords at a time and takes one. The
// chosen classes are remembered as the user's PWDGENFLAG preference.
class CGeneratePasswordDlg : public QDialog
{
    Q_OBJECT

public:
    // The presets in the order of their list.
    enum class Preset : int
    {
        High,
        Medium,
        Low,
    };

    static constexpr int kPasswordsPerRound = 10;
    static constexpr int kStartLength = 8;

    // user: the signed-in user, whose PWDGENFLAG the dialog shows and stores.
    explicit CGeneratePasswordDlg(const CUserItem* user, QWidget* parent = nullptr);
    ~CGeneratePasswordDlg() override;

    // The selected password, or the last one generated when none is selected
    // (empty when none was). Valid after exec() returned Accepted.
    QString GetPassword() const { return m_result; }

    // The classes and mode as the check boxes show them (PasswordFlags bits).
    unsigned Flags() const;

    void ApplyPreset(Preset preset);
    // Ten new passwords in the list; with no class ticked only the message 182.
    void Generate();

    void accept() override;

    // Where the passwords' random draws come from: the operating system's
    // generator, unless a test sets a known sequence.
    void SetDrawSource(DrawSource draw) { m_draw = std::move(draw); }

private:
    void FitListToOneRound();
    void ShowFlags(unsigned flags);
    void OnSymbolClassToggled(bool ticked);
    void SetPronounceable(bool ticked, bool enabled);
    void UpdateMeter();
    void StoreFlags();

    std::unique_ptr<Ui::CGeneratePasswordDlg> m_ui;
    const CUserItem* m_user;
    DrawSource m_draw = Random::SecureDraw;
    QString m_lastGenerated;
    QString m_result;
};
