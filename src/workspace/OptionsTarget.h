#pragma once

#include "model/Category.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <array>

class QWidget;

// The Security page's values that the Options sheet's caller fills in before
// the sheet opens and stores after OK (the page applies the clipboard,
// minimise and start-up choices itself).
struct SecurityOptions
{
    bool showAutoLock = true; // false for a user without a password: no auto-lock controls
    bool autoLock = false;
    int sleepMinutes = 60;
    int maxSleepMinutes = 60; // the minutes field takes 1 to this
    bool autoSubmit = false;
    bool searchFirstFieldOnly = false;
    // Lock when the desktop locks its screen or the computer goes to sleep
    // (kept in the local settings file, not on the server).
    bool lockOnScreenLock = true;

    friend bool operator==(const SecurityOptions&, const SecurityOptions&) = default;
};

// What the Options sheet reads from the main view and applies to it.
class COptionsTarget
{
public:
    virtual ~COptionsTarget() = default;

    // Security page.
    // Starts the periodic clipboard clearing (minutes apart) or stops it.
    virtual void SetClipboardTimer(bool enabled, int minutes) = 0;
    // Hands the minimise-to-tray choice to the main window.
    virtual void SetMinimiseToTray(bool on) = 0;

    // Format page.
    virtual QFont ListFont() const = 0;
    virtual QColor RowColour() const = 0;
    // Let the user choose the list font or the row colour, apply it to the
    // lists and store it; false when the user cancelled.
    virtual bool ChooseListFont(QWidget* parent) = 0;
    virtual bool ChooseRowColour(QWidget* parent) = 0;

    // Show Column page.
    // The column layout of the current type as the list shows it.
    virtual CShowColumns CurrentColumnLayout() const = 0;
    // The current type's labels of fields 1 to 10; all empty for all types.
    virtual std::array<QString, 10> CurrentFieldLabels() const = 0;
    // Makes the layout current, stores it where the current type's layout
    // belongs and rebuilds the list.
    virtual void ApplyColumnLayoutChange(const CShowColumns& layout) = 0;
};
