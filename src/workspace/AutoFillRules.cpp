/*
 * Holds auto-fill's rules: which record fields feed an entry, the name lists that a page's inputs
 * and forms are matched against, how a typed address becomes an http or https URL, and how the
 * fill script is put together. AutoFillScript turns an entry into one self-invoking JavaScript
 * call. JsonStringLiteral escapes every value and name, JsonList wraps the three name lists, and
 * kFillFunction does the matching inside the page.
 */
#include "workspace/AutoFillRules.h"

#include "model/Cp1252.h"
#include "model/Record.h"

#include <QRegularExpression>

const CUID kAutoFillTypeUID { CUID::Bytes { 0, 0, 0, 0, 0, 0, 0, 0x12 } };

// Decided at compile time by the same TESSARIN_WITH_AUTOFILL switch that chooses between the
// working and the empty auto-fill commands of the view.
bool IsAutoFillBuilt()
{
#if TESSARIN_WITH_AUTOFILL
    return true;
#else
    return false;
#endif
}

AutoFillEntry AutoFillEntry::Of(const CRecord& record)
{
    // Takes field texts 1, 2 and 3 as user name, password and address, each passed through
    // FromCp1252.
    return { FromCp1252(record.GetFieldText(1)), FromCp1252(record.GetFieldText(2)),
             FromCp1252(record.GetFieldText(3)) };
}

const QStringList& AutoFillUserNameFields()
{
    // clang-format off
    static const QStringList names {
        "txtLogin", "user", "username", "userid", "email", "emailid", "emailaddress", "email_address",
        "email_login", "emaillogin", "login_email", "loginemail", "login", "login_id", "loginid",
        "loginname", "login_name", "name", "_name", "txtemail", "navbar_username", "vb_login_username",
        "MyAccountLogin1:txtUser", "wireless_num", "vname", "ssn", "customer_id", "customerid",
        "customer", "id", "account", "accountname", "accountid", "account_name", "account_id",
        "accountnumber", "account_number", "txtMSISDN", "uid", "usr_name", "SignonAccountNumber",
        "entered_account_number", "Userid", "user_id", "UserNameTextbox", "theAccountName",
        "username_l", "_ctl0:EmailAddress", "_ctl0_EmailAddress", "tmp_account_number"
    };
    // clang-format on
    return names;
}

const QStringList& AutoFillPasswordFields()
{
    // clang-format off
    static const QStringList names {
        "passwd", "password", "pass", "txtPassword", "_password", "pword", "pwd", "pwdpassword",
        "navbar_password", "vb_login_password", "MyAccountLogin1:txtPwd", "passcode", "password1",
        "login_password", "login_pword", "login_pass", "usr_password", "SignonPassword", "rr_password",
        "Pword", "user_password", "UserPasswordTextbox", "theAccountPW", "password_l", "_ctl0:Password",
        "_ctl0_Password", "tmp_pin", "UserPassword"
    };
    // clang-format on
    return names;
}

const QStringList& AutoFillFormNames()
{
    static const QStringList names { "loginform", "f1", "login_form", "gaia_loginform" };
    return names;
}

std::optional<QUrl> AutoFillAddress(const QString& typed)
{
    // Surrounding blanks are dropped first, so a text of spaces alone gives no address.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // "name:" at the start names a scheme, unless what follows is a port
    // ("localhost:8080/login"), which belongs to a bare host.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:(?!\\d+(/|$))"));
    const QUrl url(scheme.match(text).hasMatch() ? text : QStringLiteral("https://") + text,
                   QUrl::StrictMode);
    const QString name = url.scheme().toLower();
    // A text such as "http:page" names a scheme but has no host, so it is refused.
    if (!url.isValid() || (name != QLatin1String("http") && name != QLatin1String("https"))
        || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString JsonStringLiteral(const QString& text)
{
    QString literal = QStringLiteral("\"");
    // Room for the plain case; each escaped unit adds five more characters.
    literal.reserve(text.size() + 2);
    for (const QChar c : text) {
        // Works on UTF-16 code units, so a character outside the BMP becomes two escapes (a
        // surrogate pair), which JSON and JavaScript read back as the one character.
        const char16_t unit = c.unicode();
        const bool plain = unit >= 0x20 && unit < 0x7f && unit != u'"' && unit != u'\\' && unit != u'\''
            && unit != u'<' && unit != u'>' && unit != u'&';
        if (plain)
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
    }
    return literal + QLatin1Char('"');
}

namespace {

// Runs in the page's main frame, in a script world of its own, so the page's
// scripts can neither see these values nor replace the functions used here.
// The names are compared in ASCII lower case, as the lists are ASCII.
const char kFillFunction[] = R"JS(function (data) {
    "use strict";
    // A page's names can hide the document's and a form's own methods
    // (<form name="forms">, <input name="getAttribute">): they are called
    // through their prototypes.
    var byTag = Document.prototype.getElementsByTagName;
    var attribute = Element.prototype.getAttribute;
    var submit = HTMLFormElement.prototype.submit;
    function lower(text) {
        return text.replace(/[A-Z]/g, function (c) { return String.fromCharCode(c.charCodeAt(0) + 32); });
    }
    function listed(element, names) {
        var name = attribute.call(element, "name");
        if (name === null)
            return false;
        name = lower(name);
        for (var i = 0; i < names.length; ++i) {
            if (lower(names[i]) === name)
                return true;
        }
        return false;
    }
    function fill(inputs, names, value) {
        for (var i = 0; i < inputs.length; ++i) {
            if (listed(inputs[i], names)) {
                inputs[i].value = value;
                // Pages that keep their own copy of the form listen for these.
                inputs[i].dispatchEvent(new Event("input", { bubbles: true }));
                inputs[i].dispatchEvent(new Event("change", { bubbles: true }));
                return i;
            }
        }
        return -1;
    }
    var inputs = byTag.call(document, "input");
    var result = { user: -1, password: -1, form: -1 };
    result.user = fill(inputs, data.userNames, data.user);
    result.password = fill(inputs, data.passwordNames, data.password);
    if (data.submit) {
        var forms = byTag.call(document, "form");
        for (var i = 0; i < forms.length; ++i) {
            if (listed(forms[i], data.formNames)) {
                submit.call(forms[i]);
                result.form = i;
                break;
            }
        }
    }
    return result;
})JS";

QString JsonList(const QStringList& names)
{
    QStringList literals;
    for (const QString& name : names)
        literals << JsonStringLiteral(name);
    // Each name becomes an escaped literal inside a JSON array: pass and pwd give ["pass","pwd"],
    // and an empty list gives [].
    return QLatin1Char('[') + literals.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

QString AutoFillScript(const AutoFillEntry& entry, bool submit)
{
    // The multi-argument arg fills %1 to %6 in a single pass, so a password holding text like %2
    // is placed as it stands and not expanded again.
    const QString data = QStringLiteral("{\"user\":%1,\"password\":%2,\"submit\":%3,"
                                        "\"userNames\":%4,\"passwordNames\":%5,\"formNames\":%6}")
                             .arg(JsonStringLiteral(entry.userName), JsonStringLiteral(entry.password),
                                  submit ? QStringLiteral("true") : QStringLiteral("false"),
                                  JsonList(AutoFillUserNameFields()), JsonList(AutoFillPasswordFields()),
                                  JsonList(AutoFillFormNames()));
    // Wraps the function in parentheses and calls it at once with the data object, so the script's
    // value is the function's result object.
    return QLatin1Char('(') + QLatin1String(kFillFunction) + QStringLiteral(")(") + data
        + QStringLiteral(");");
}
