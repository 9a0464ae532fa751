/*
 * Implements the three tessarin-vid commands behind Run, which answers help first, then parses the
 * options and dispatches to Detect, Read or Write. Read loads the whole file, detects its format
 * and looks it up in kReaders: vID files go through CVidReader, CSV and the other programs'
 * exports through an item text reader, and each item reaches a sink that prints it as one JSON
 * line. Write turns JSON lines from standard input into items, picks a writer from kWriters by the
 * --format name and hands the finished text to WriteExportFile. Every failure prints to err and
 * returns one of the exit codes declared in VidCommands.h.
 */
#include "VidCommands.h"

#include "VidJson.h"
#include "exchange/CsvFormat.h"
#include "exchange/TextFields.h"
#include "exchange/VidExport.h"
#include "exchange/VidFile.h"
#include "model/Record.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using namespace VidCommands;

// Pairs a format with the name that detect and the error messages print.
struct FormatName
{
    ExchangeFormat format;
    const char* name;
};

// The array size must equal the number of entries: a larger size leaves value-initialised entries
// with a null name that NameOf could return.
constexpr std::array<FormatName, 12> kFormatNames { {
    { ExchangeFormat::CsvExport, "CSV export file" },
    { ExchangeFormat::Vid1, "vID 1.0" },
    { ExchangeFormat::Vid2, "vID 2.0" },
    { ExchangeFormat::Vid3, "vID 3.0" },
    { ExchangeFormat::Vid4, "vID 4.0" },
    { ExchangeFormat::FutureVid, "vID of a future version" },
    { ExchangeFormat::CryptInfo, "CryptInfo export" },
    { ExchangeFormat::Yaps, "Yaps data" },
    { ExchangeFormat::MobileAm, "Mobile AM export" },
    { ExchangeFormat::UserList, "user list" },
    { ExchangeFormat::PlainText, "plain text (CSV)" },
    { ExchangeFormat::NotText, "not text" },
} };

// Linear search of kFormatNames; the first matching entry wins.
const char* NameOf(ExchangeFormat format)
{
    for (const FormatName& entry : kFormatNames) {
        if (entry.format == format)
            return entry.name;
    }
    // Reached for a format with no row in the table.
    return "unknown";
}

// Reading a file of one format: every item to the sink, in file order. The
// return value is the exit code; nothing reaches the sink before the file was
// found readable (and its password right).
using ItemSink = std::function<void(const CVidItem&)>;
using FileReader = int (*)(std::string_view text, ExchangeFormat format, const std::string& password,
                           const std::string& fileName, const ItemSink& sink, std::ostream& err);

// Nothing goes to the sink until the reader's status is Ok; each failed status is mapped to its
// exit code, 3 for password problems and 2 for files it cannot read.
int ReadVid(std::string_view text, ExchangeFormat format, const std::string& password,
            const std::string& fileName, const ItemSink& sink, std::ostream& err)
{
    CVidReader reader(text, format, password);
    switch (reader.Status()) {
    case VidOpenStatus::Ok:
        break;
    case VidOpenStatus::PasswordNeeded:
        err << "tessarin-vid: " << fileName << " is protected by a password; give it with --password-file\n";
        return kExitPassword;
    case VidOpenStatus::WrongPassword:
        err << "tessarin-vid: wrong password for " << fileName << "\n";
        return kExitPassword;
    // A vID of a later version is reported like a file that is not vID at all.
    case VidOpenStatus::NotVid:
    case VidOpenStatus::FutureVersion:
        err << "tessarin-vid: " << fileName << " is no vID file this program reads\n";
        return kExitFile;
    }
    // One item object is refilled by each Next call, so a sink must copy anything it keeps beyond
    // the call.
    CVidItem item;
    while (reader.Next(item))
        sink(item);
    return kExitOk;
}

// A file of records without type lines (CSV and the other programs' exports)
// as items: a type line whenever the type name changes (none before records
// without one), then each record with its ten fields, its note and, for CSV,
// the group name its line holds. Such files carry no icons, masks or labels.
int ReadItemTexts(std::string_view text, ExchangeFormat format, const std::string& password,
                  const std::string& fileName, const ItemSink& sink, std::ostream& err)
{
    // These formats carry no password, so giving one is wrong use (exit 1), not a file error.
    if (!password.empty()) {
        err << "tessarin-vid: " << fileName << " is a " << NameOf(format) << " file, which has no password\n";
        return kExitUsage;
    }
    // Built for every format because the reference below needs an object to bind to for CSV, and
    // GroupName is read from it later.
    CCsvReader csv(text);
    const bool isCsv = format == ExchangeFormat::CsvExport || format == ExchangeFormat::PlainText;
    // For the other exports the reader comes from MakeItemTextReader and is owned here, so it
    // lives until the function returns.
    std::unique_ptr<CItemTextReader> other = isCsv ? nullptr : MakeItemTextReader(format, text);
    CItemTextReader& reader = isCsv ? csv : *other;
    // Starts empty, so records whose type name is empty get no type line before them.
    std::string typeName;
    ItemTexts texts;
    while (reader.Next(texts)) {
        // The first text of each line is its type name; a new type item is emitted only when it
        // differs from the previous line's.
        if (texts.front() != typeName) {
            typeName = texts.front();
            CVidItem type;
            type.kind = VidItemKind::Type;
            type.texts = { typeName };
            sink(type);
        }
        CVidItem record;
        // The record always holds exactly kFieldCount fields; positions the line does not supply
        // stay empty.
        record.texts.assign(kFieldCount, std::string());
        // Texts from kFirstFieldText up to just before kFirstNoteText become the fields in order,
        // shifted down to start at zero.
        for (std::size_t i = kFirstFieldText; i < std::min(texts.size(), kFirstNoteText); ++i)
            record.texts[i - kFirstFieldText] = std::move(texts[i]);
        // Every text from kFirstNoteText on is joined into the note with CRLF, skipping empty
        // ones: "a", "" and "b" give "a\r\nb".
        for (std::size_t i = kFirstNoteText; i < texts.size(); ++i) {
            if (!texts[i].empty())
                record.note += (record.note.empty() ? "" : "\r\n") + texts[i];
        }
        // Only CSV lines carry a group; GroupName belongs to the line just read by Next.
        if (isCsv)
            record.groupName = csv.GroupName();
        sink(record);
    }
    return kExitOk;
}

// A format that read accepts and the function that reads it; a detected format with no row here is
// refused by Read.
struct ReaderRow
{
    ExchangeFormat format;
    FileReader read;
};

// The formats "read" understands.
constexpr std::array<ReaderRow, 10> kReaders { {
    { ExchangeFormat::Vid1, ReadVid },
    { ExchangeFormat::Vid2, ReadVid },
    { ExchangeFormat::Vid3, ReadVid },
    { ExchangeFormat::Vid4, ReadVid },
    { ExchangeFormat::CsvExport, ReadItemTexts },
    { ExchangeFormat::PlainText, ReadItemTexts },
    { ExchangeFormat::CryptInfo, ReadItemTexts },
    { ExchangeFormat::Yaps, ReadItemTexts },
    { ExchangeFormat::MobileAm, ReadItemTexts },
    { ExchangeFormat::UserList, ReadItemTexts },
} };

// Writing: the items in the order given into the text of a file.
using TextWriter = std::string (*)(const std::vector<CVidItem>& items, const std::string& password);

// A template so that each vID version becomes a plain function pointer fitting TextWriter; items
// are written in the order given and TakeText yields the finished file text.
template<ExchangeFormat Version>
std::string WriteVid(const std::vector<CVidItem>& items, const std::string& password)
{
    CVidWriter writer(Version, password);
    for (const CVidItem& item : items)
        writer.WriteItem(item);
    return writer.TakeText();
}

// The CSV export of the records: each under the name of the type line before
// it (an empty name before any), with its group name; icons, masks and labels
// have no place in it.
std::string WriteCsv(const std::vector<CVidItem>& items, const std::string&)
{
    // The header line comes first with a CRLF; each record then adds its line, while type items
    // only change the name used for the records after them.
    std::string text(kCsvExportHeader);
    text += "\r\n";
    std::string_view typeName;
    for (const CVidItem& item : items) {
        // A type item without texts resets the name to empty; the view stays valid because items
        // is not changed during the loop.
        if (item.kind == VidItemKind::Type)
            typeName = item.texts.empty() ? std::string_view() : std::string_view(item.texts.front());
        else
            AppendCsvLine(text, typeName, item.texts, item.note, item.groupName);
    }
    return text;
}

// A format that write can make; name is the value expected after --format.
struct WriterRow
{
    const char* name;
    TextWriter write;
    // When false, Write refuses a --password-file instead of ignoring it.
    bool takesPassword;
};

// The formats "write" makes, by their name on the command line.
constexpr std::array<WriterRow, 3> kWriters { {
    { "vid3", WriteVid<ExchangeFormat::Vid3>, true },
    { "vid4", WriteVid<ExchangeFormat::Vid4>, true },
    { "csv", WriteCsv, false },
} };

// Joins the writer names with "|", giving "vid3|vid4|csv" for the table as it stands; used by the
// usage text and the unknown-format message.
std::string WriterNames()
{
    std::string names;
    for (const WriterRow& row : kWriters)
        names += (names.empty() ? "" : "|") + std::string(row.name);
    return names;
}

// Goes to out for --help and to err after a usage error.
void PrintUsage(std::ostream& out)
{
    out << "Usage: tessarin-vid COMMAND ...\n"
           "Inspects, reads and writes the safe's exchange files; no server, no display.\n"
           "\n"
           "  detect FILE                        print the format code and name of the file\n"
           "  read FILE [--password-file F]      print every item as one JSON object per line\n"
           "  write --format "
        << WriterNames()
        << " [--password-file F] OUT\n"
           "                                     write the items of JSON lines read from standard input\n"
           "  --help                             show this text\n"
           "\n"
           "Each line is {\"kind\":\"type\"|\"record\",\"icon\":N,\"mask\":N|null,\"texts\":[...],\n"
           "\"labels\":[...],\"group\":\"...\",\"attachment\":[name,key,stem],\"note\":\"...\"}.\n"
           "A type's texts are its name and ten labels, a record's its ten fields. Texts are\n"
           "Windows-1252 bytes; every byte outside printable ASCII is written as \\u00XX of its\n"
           "value, so nothing is lost. The password file holds the password on its first line\n"
           "(at most 32 characters for writing).\n"
           "\n"
           "read also takes the CSV export, plain CSV and the CryptInfo, Yaps and Mobile AM\n"
           "exports: a type line whenever the type name changes, then the records (ten fields,\n"
           "the note and, for CSV, the group name). write --format csv takes no password; it\n"
           "writes each record under the name of the type line before it.\n"
           "\n"
           "Exit codes: 0 done, 1 wrong use, 2 a file could not be read or written, 3 no or a\n"
           "wrong password.\n";
}

// An empty file gives an empty string, not nullopt; nullopt means the file could not be opened or
// a read error occurred.
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The first line of the file, without its line break.
std::optional<std::string> ReadPassword(const std::string& path)
{
    // find_first_of returns npos when there is no line break, and min then keeps the whole text:
    // "secret\r\nx" gives "secret", "secret" stays "secret".
    std::optional<std::string> text = ReadWholeFile(path);
    if (text)
        text->resize(std::min(text->size(), text->find_first_of("\r\n")));
    return text;
}

// positional holds the arguments after the command that are not options or option values; a
// non-empty error stops parsing.
struct Options
{
    std::vector<std::string> positional;
    std::optional<std::string> passwordFile;
    std::optional<std::string> format;
    std::string error;
};

// Index 0 is the command and is skipped; options may come before or after the file names, a
// repeated option keeps its last value, and the value is taken as given even when it starts with
// "--".
Options ParseOptions(const std::vector<std::string>& arguments)
{
    Options options;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::optional<std::string>* target = argument == "--password-file" ? &options.passwordFile
            : argument == "--format"                                       ? &options.format
                                                                           : nullptr;
        if (target) {
            if (i + 1 >= arguments.size()) {
                options.error = argument + " needs a value";
                return options;
            }
            *target = arguments[++i];
        } else if (argument.starts_with("--")) {
            options.error = "unknown option " + argument;
            return options;
        } else {
            options.positional.push_back(argument);
        }
    }
    return options;
}

// Prints the message, a blank line and the usage to err, and always returns exit code 1.
int UsageError(const std::string& message, std::ostream& err)
{
    err << "tessarin-vid: " << message << "\n\n";
    PrintUsage(err);
    return kExitUsage;
}

// Only the first kDetectBytes bytes are read; once the file opens the result is printed as its
// numeric code and name with exit 0, even for a file that is not text.
int Detect(const Options& options, std::ostream& out, std::ostream& err)
{
    if (options.positional.size() != 1 || options.passwordFile || options.format)
        return UsageError("detect takes one file", err);
    const std::string& path = options.positional.front();
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "tessarin-vid: cannot read " << path << "\n";
        return kExitFile;
    }
    const QByteArray first = file.read(qint64(kDetectBytes));
    const ExchangeFormat format
        = DetectFormat(std::string_view(first.constData(), std::size_t(first.size())));
    out << int(format) << ' ' << NameOf(format) << '\n';
    return kExitOk;
}

// The password file is read before the data file, so a bad password file is reported first with
// exit 2.
int Read(const Options& options, std::ostream& out, std::ostream& err)
{
    if (options.positional.size() != 1 || options.format)
        return UsageError("read takes one file and --password-file at most", err);
    const std::string& path = options.positional.front();
    std::string password;
    if (options.passwordFile) {
        const std::optional<std::string> read = ReadPassword(*options.passwordFile);
        if (!read) {
            err << "tessarin-vid: cannot read the password file " << *options.passwordFile << "\n";
            return kExitFile;
        }
        password = *read;
    }
    const std::optional<std::string> text = ReadWholeFile(path);
    if (!text) {
        err << "tessarin-vid: cannot read " << path << "\n";
        return kExitFile;
    }
    // Detection runs on the whole text here, not only on the first kDetectBytes as in Detect.
    const ExchangeFormat format = DetectFormat(*text);
    for (const ReaderRow& row : kReaders) {
        if (row.format == format) {
            // The sink prints each item as soon as it is read, so output can be partial only if
            // the reader stops midway.
            return row.read(
                *text, format, password, path,
                [&out](const CVidItem& item) { out << VidJson::ItemToLine(item) << '\n'; }, err);
        }
    }
    // A format that is detected but has no reader, such as a future vID or non-text data, ends
    // with exit 2.
    err << "tessarin-vid: " << path << " is a " << NameOf(format) << " file (" << int(format)
        << "), which this program cannot read\n";
    return kExitFile;
}

// Checks run in this order: arguments, format name, password file readable, password allowed,
// password length; so an unreadable password file gives exit 2 even for csv.
int Write(const Options& options, std::istream& in, std::ostream& err)
{
    if (options.positional.size() != 1 || !options.format)
        return UsageError("write takes --format, --password-file at most and one output file", err);
    const WriterRow* writer = nullptr;
    for (const WriterRow& row : kWriters) {
        if (*options.format == row.name)
            writer = &row;
    }
    if (!writer)
        return UsageError("unknown format " + *options.format + "; known: " + WriterNames(), err);
    std::string password;
    if (options.passwordFile) {
        const std::optional<std::string> read = ReadPassword(*options.passwordFile);
        if (!read) {
            err << "tessarin-vid: cannot read the password file " << *options.passwordFile << "\n";
            return kExitFile;
        }
        if (!writer->takesPassword) {
            err << "tessarin-vid: a " << writer->name << " file has no password\n";
            return kExitUsage;
        }
        // The length is counted in bytes of the first line.
        if (read->size() > kMaxVidPassword) {
            err << "tessarin-vid: a file password has at most " << kMaxVidPassword << " characters\n";
            return kExitUsage;
        }
        password = *read;
    }

    std::vector<CVidItem> items;
    std::string line;
    // number counts every input line, blank ones included, so error messages point to the right
    // line.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // Accepts CRLF input by dropping the trailing CR.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines of only spaces and tabs are skipped, not parsed.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::string error;
        std::optional<CVidItem> item = VidJson::LineToItem(line, error);
        // The first bad line ends the command before anything is created, because all items are
        // collected before writing.
        if (!item) {
            err << "tessarin-vid: line " << number << ": " << error << "\n";
            return kExitUsage;
        }
        items.push_back(std::move(*item));
    }

    const std::string& target = options.positional.front();
    // The whole file text is built in memory before WriteExportFile creates the target.
    switch (WriteExportFile(QFile::decodeName(target.c_str()), writer->write(items, password))) {
    case ExportFileStatus::Ok:
        return kExitOk;
    case ExportFileStatus::CreateFailed:
        err << "tessarin-vid: " << target << ": There was an error creating the export file.\n";
        return kExitFile;
    case ExportFileStatus::WriteFailed:
        err << "tessarin-vid: " << target << ": There was an error writing to the export file.\n";
        return kExitFile;
    }
    // Reached only for a status value outside the listed cases.
    return kExitFile;
}

} // namespace

namespace VidCommands {

// Help is checked before option parsing, so it only works as the first argument; option errors are
// reported before an unknown command, as in "foo --bar".
int Run(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
        return UsageError("no command", err);
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(out);
        return kExitOk;
    }
    const Options options = ParseOptions(arguments);
    if (!options.error.empty())
        return UsageError(options.error, err);
    if (command == "detect")
        return Detect(options, out, err);
    if (command == "read")
        return Read(options, out, err);
    if (command == "write")
        return Write(options, in, err);
    return UsageError("unknown command " + command, err);
}

} // namespace VidCommands
