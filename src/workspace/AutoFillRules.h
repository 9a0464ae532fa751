#pragma once

// What auto-fill takes from a record and how it finds the log-in form of a
// page: the fixed lists of field and form names that common log-in pages use,
// the address rule and the script that fills the page. No browser here: the
// browser window (src/autofill) runs the script this builds.

#include "model/UID.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class CRecord;

// Records of this type are web log-ins: field 2 the user name, 3 the password,
// 4 the web address.
extern const CUID kAutoFillTypeUID;

// The browser window is part of this build (TESSARIN_WITH_AUTOFILL).
bool IsAutoFillBuilt();

struct AutoFillEntry
{
    QString userName;
    QString password;
    QString address; // as the user typed it

    static AutoFillEntry Of(const CRecord& record);
};

// The names are compared whole and without regard to letter case; the page's
// order decides which element is taken, not the order of these lists.
const QStringList& AutoFillUserNameFields();
const QStringList& AutoFillPasswordFields();
const QStringList& AutoFillFormNames();

// The address to open: as typed when it names a scheme, with "https://" in
// front when it does not ("www.example.com"). Only http and https addresses
// with a host are opened; anything else (file:, javascript:, data:, an empty
// text) gives none.
std::optional<QUrl> AutoFillAddress(const QString& typed);

// A script for the page's main frame that fills the first input whose name is
// a user-name field with the user name, the first whose name is a password
// field with the password, and with `submit` submits the first form of the
// page whose name is a log-in form name. Its value is an object
// { user, password, form }: the indexes taken, -1 for none. The values reach
// the script as data only: the text of the script holds them as JSON string
// literals made of printable ASCII, so no value can end a string or the script.
QString AutoFillScript(const AutoFillEntry& entry, bool submit);

// A JSON (and JavaScript) string literal of the text in printable ASCII:
// quotes, backslash, <, >, &, and everything outside 0x20-0x7E as \uXXXX.
QString JsonStringLiteral(const QString& text);
