/*
 * Opens the desktop's font or colour chooser unless a test hook is installed for it, and returns
 * the choice or nothing when the person cancels.
 */
#include "platform/StyleChoosers.h"

#include <QColorDialog>
#include <QFontDialog>

namespace {

StyleChooserHooks& installed()
{
    static StyleChooserHooks hooks;
    return hooks;
}

} // namespace

void SetStyleChooserHooks(StyleChooserHooks hooks)
{
    installed() = std::move(hooks);
}

std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial)
{
    if (const auto& choose = installed().chooseFont)
        return choose(parent, initial);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // getFont reports cancelling through ok; the font returned then is not used.
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

std::optional<QColor> ChooseColour(QWidget* parent, const QColor& initial)
{
    if (const auto& choose = installed().chooseColour)
        return choose(parent, initial);
    const QColor colour = QColorDialog::getColor(initial, parent);
    // getColor returns an invalid colour when cancelled, which becomes nothing here.
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}
