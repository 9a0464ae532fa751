#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

// The main window's placement as the preferences keep it: the normal (restored)
// rectangle as left, top, right and bottom edges, right and bottom exclusive,
// and whether the window is maximised. Stored as "%04d %04d %04d %04d %04d".
struct WindowPlacement
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool maximised = false;

    static WindowPlacement FromRect(const QRect& rect, bool maximised);
    QRect ToRect() const { return QRect(left, top, right - left, bottom - top); }

    // Five decimal numbers separated by blanks; nullopt for an empty or
    // unreadable text (the window then keeps its default placement).
    static std::optional<WindowPlacement> Parse(std::string_view text);
    std::string Format() const;

    // Left and right swapped when right is smaller, likewise top and bottom.
    void Normalise();
    // A rectangle that overlaps the work area without lying inside it is moved
    // right or left, then down or up, by the amount it sticks out, and its left
    // and top are clamped to the work area. One entirely outside stays as it is.
    void MoveIntoWorkArea(const QRect& workArea);
    // The "/rl" switch: all four edges 30 pixels further right and down.
    void ShiftForSwitch();

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The command-line switch that places the restored window 30 pixels further.
bool IsPlacementShiftSwitch(const QStringList& arguments);
