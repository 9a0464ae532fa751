#pragma once

// A main view for the Options sheet's tests: it hands out a font, a colour and
// a column layout, records what the sheet applies to it, and answers the two
// choosers as the test tells it to.

#include "workspace/OptionsTarget.h"

#include <optional>
#include <utility>
#include <vector>

class FakeOptionsTarget : public COptionsTarget
{
public:
    void SetClipboardTimer(bool enabled, int minutes) override
    {
        clipboardTimers.emplace_back(enabled, minutes);
    }
    void SetMinimiseToTray(bool on) override { minimiseToTray.push_back(on); }

    QFont ListFont() const override { return font; }
    QColor RowColour() const override { return colour; }
    bool ChooseListFont(QWidget*) override
    {
        ++fontChoices;
        if (!nextFont)
            return false;
        font = *nextFont;
        return true;
    }
    bool ChooseRowColour(QWidget*) override
    {
        ++colourChoices;
        if (!nextColour)
            return false;
        colour = *nextColour;
        return true;
    }

    CShowColumns CurrentColumnLayout() const override { return layout; }
    std::array<QString, 10> CurrentFieldLabels() const override { return labels; }
    void ApplyColumnLayoutChange(const CShowColumns& changed) override { appliedLayouts.push_back(changed); }

    // Whether anything at all reached the main view.
    bool Untouched() const
    {
        return clipboardTimers.empty() && minimiseToTray.empty() && appliedLayouts.empty();
    }

    QFont font;
    QColor colour = Qt::white;
    CShowColumns layout;
    std::array<QString, 10> labels;
    // What the choosers answer; nothing: the user cancelled.
    std::optional<QFont> nextFont;
    std::optional<QColor> nextColour;

    std::vector<std::pair<bool, int>> clipboardTimers;
    std::vector<bool> minimiseToTray;
    std::vector<CShowColumns> appliedLayouts;
    int fontChoices = 0;
    int colourChoices = 0;
};
