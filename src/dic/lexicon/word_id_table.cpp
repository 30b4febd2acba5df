/*
 * Builds the two BinaryParseError values that report an unreadable WordIdTable group count or
 * word-id delta.
 */
#include "dic/lexicon/word_id_table.h"

namespace varezuzad::dic::word_id_table_detail {

Error length_error() { return Error::with_text(ErrorKind::BinaryParseError, "Failed to parse length in WordIdTable"); }

Error delta_error() { return Error::with_text(ErrorKind::BinaryParseError, "Failed to parse next word id delta"); }

}  // namespace varezuzad::dic::word_id_table_detail
