#pragma once

// Items for tests, with texts that show what a byte-exact round trip must keep.

#include "model/Record.h"
#include "model/UID.h"

#include <memory>
#include <string>

class CTypeItem;

// A record of the type in the group: field 1 is the tag, fields 2 to 9 are
// "<tag> value N" followed by bytes only Windows-1252 gives a meaning to
// (é, €, ÿ), field 10 a date and the note two lines. A fresh identifier.
std::unique_ptr<CRecord> MakeRecord(const CUID& group, const CTypeItem* type, const std::string& tag);
