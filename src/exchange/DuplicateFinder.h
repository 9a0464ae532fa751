#pragma once

#include <vector>

class CRecord;

// Records that repeat an earlier record exactly, as an import run twice leaves
// them. Compared, as exact case-sensitive texts: field 1, the type and group
// identifiers, fields 2 to 9, the attachment name and the note. Field 10 (the
// date of the last change) is not compared, and a removed record matches
// nothing.
namespace DuplicateFinder {

bool IsDuplicateOf(const CRecord& later, const CRecord& earlier);

// The repetitions among the records, which are taken in the order given. The
// first record of each set of equal records stays; the later ones are listed,
// set after set in the order of the sets' first records, each set in list
// order. The records are hashed on the compared texts and a record is compared
// in full only with the first records of its hash's sets, so a safe of a
// million records takes about as long as reading it once.
std::vector<CRecord*> FindDuplicates(const std::vector<CRecord*>& records);

} // namespace DuplicateFinder
