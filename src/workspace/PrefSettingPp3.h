#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class CPrefSettingPp3;
}
class COptionsTarget;
class QLabel;
class QPushButton;

// The "Format" page of the Options sheet: the list font and the row colour.
// A choice takes effect at once (the main view stores it), so the page has
// nothing to apply.
class CPrefSettingPp3 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSwatchFrame = 3;

    explicit CPrefSettingPp3(COptionsTarget& target, QWidget* parent = nullptr);
    ~CPrefSettingPp3() override;

    // For tests.
    QLabel* FontText() const;
    QLabel* ColourSwatch() const;
    QPushButton* FontButton() const;
    QPushButton* ColourButton() const;

signals:
    // The font or the colour was changed.
    void Changed();

private:
    void ShowFont();
    void ShowColour();

    std::unique_ptr<Ui::CPrefSettingPp3> m_ui;
    COptionsTarget& m_target;
};
