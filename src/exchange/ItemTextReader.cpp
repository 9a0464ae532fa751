/*
 * Picks the reader that splits a file's text into ItemTexts records for each exchange format. The
 * CSV export and plain text share the CSV reader, three formats from other programs each get their
 * own reader, and the user list gets a reader that yields no records.
 */
#include "exchange/ItemTextReader.h"

#include "exchange/CsvReader.h"
#include "exchange/ForeignFormats.h"
#include "exchange/TextFields.h"

std::unique_ptr<CItemTextReader> MakeItemTextReader(ExchangeFormat format, std::string_view text)
{
    switch (format) {
    case ExchangeFormat::CsvExport:
    case ExchangeFormat::PlainText:
        return std::make_unique<CCsvReader>(text);
    case ExchangeFormat::CryptInfo:
        return std::make_unique<CCryptInfoReader>(text);
    case ExchangeFormat::Yaps:
        return std::make_unique<CYapsReader>(text);
    case ExchangeFormat::MobileAm:
        return std::make_unique<CMobileAmReader>(text);
    case ExchangeFormat::UserList:
        return std::make_unique<CNoRecordsReader>();
    case ExchangeFormat::Vid1:
    case ExchangeFormat::Vid2:
    case ExchangeFormat::Vid3:
    case ExchangeFormat::Vid4:
    case ExchangeFormat::FutureVid:
    case ExchangeFormat::NotText:
        break;
    }
    // The vID formats and NotText break out of the switch to here. A value that matches no
    // enumerator also returns nullptr.
    return nullptr;
}
