#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <optional>

class QWidget;

// The desktop's font and colour choosers go through these, so that tests can
// give the answers instead of a person picking.

struct StyleChooserHooks
{
    // The font chosen; nothing when cancelled.
    std::function<std::optional<QFont>(QWidget* parent, const QFont& initial)> chooseFont;
    // The colour chosen; nothing when cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> chooseColour;
};

// Installs the hooks; a member left empty (or a default-made struct) brings
// back the desktop's own chooser for it.
void SetStyleChooserHooks(StyleChooserHooks hooks);

std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial);
std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial);
