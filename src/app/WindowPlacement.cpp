/*
 * Reads, writes and adjusts the main window's saved placement. Parse reads five blank-separated
 * numbers through readNumber, and Format writes them zero-padded. Normalise, MoveIntoWorkArea and
 * ShiftForSwitch change the edges in place. Right and bottom are exclusive, so FromRect and ToRect
 * convert between edges and width and height.
 */
#include "app/WindowPlacement.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

// A plain decimal conversion of the next blank-separated piece, like atoi: an
// optional sign and the leading digits.
bool readNumber(std::string_view& text, int& value)
{
    // Leading blanks are skipped; a text that is empty or holds only blanks gives no number and
    // fails the parse.
    size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts a minus sign but not a plus sign, so a leading '+' is stepped over
    // as atoi would.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc())
        return false;
    text.remove_prefix(size_t(end - text.data()));
    // Anything after the digits up to the next blank is ignored, so "12px 7" reads 12 and then 7.
    const size_t next = text.find(' ');
    text.remove_prefix(next == std::string_view::npos ? text.size() : next);
    return true;
}

} // namespace

WindowPlacement WindowPlacement::FromRect(const QRect& rect, bool maximised)
{
    return WindowPlacement { rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(),
                             maximised };
}

std::optional<WindowPlacement> WindowPlacement::Parse(std::string_view text)
{
    WindowPlacement placement;
    int flag = 0;
    for (int* value : { &placement.left, &placement.top, &placement.right, &placement.bottom, &flag }) {
        if (!readNumber(text, *value))
            return std::nullopt;
    }
    // Only a flag of exactly 1 means maximised; 0, 2 or -1 all give a restored window.
    placement.maximised = flag == 1;
    return placement;
}

std::string WindowPlacement::Format() const
{
    char text[80];
    // %04d pads to four characters, so 5 becomes "0005" and -5 becomes "-005".
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d %04d", left, top, right, bottom, maximised ? 1 : 0);
    return text;
}

void WindowPlacement::Normalise()
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

void WindowPlacement::MoveIntoWorkArea(const QRect& workArea)
{
    const int areaLeft = workArea.x();
    const int areaTop = workArea.y();
    const int areaRight = workArea.x() + workArea.width();
    const int areaBottom = workArea.y() + workArea.height();
    const bool overlaps = left < areaRight && right > areaLeft && top < areaBottom && bottom > areaTop;
    const bool inside = left >= areaLeft && right <= areaRight && top >= areaTop && bottom <= areaBottom;
    if (!overlaps || inside)
        return;
    int dx = 0;
    if (left < areaLeft)
        dx = areaLeft - left;
    else if (right > areaRight)
        dx = areaRight - right;
    int dy = 0;
    if (top < areaTop)
        dy = areaTop - top;
    else if (bottom > areaBottom)
        dy = areaBottom - bottom;
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    // A rectangle wider than the area shrinks here: left 100, right 2200 in a 1920-wide area at 0
    // shifts by -280 to -180..1920, and left becomes 0.
    left = std::max(left, areaLeft);
    top = std::max(top, areaTop);
}

void WindowPlacement::ShiftForSwitch()
{
    left += 30;
    top += 30;
    right += 30;
    bottom += 30;
}

bool IsPlacementShiftSwitch(const QStringList& arguments)
{
    return arguments.size() == 1 && arguments.first() == QStringLiteral("/rl");
}
