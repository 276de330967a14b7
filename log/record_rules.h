// The feeding log's two record rules, attached to fortable's events so that they hold however a
// row is started or written (grid, navigator, function keys, tavrin-tool): a new row is dated
// today, and before a row is written its feed type is upper-cased and a short code expanded.
#pragma once

#include <QString>

#include "engine/dbf/codepage.h"
#include "platform/data/table.h"

namespace tavrin::log {

// The feed type as it is stored: the typed text cut to 10 characters, upper-cased (a to z, and æ,
// ø and å where the table's code page holds their capitals), cut again, then tested in order
// against the abbreviation table (S, M, U, T, XX, X), whole text.
QString normalisedFeedType(const QString& typed, engine::CodePage page = engine::CodePage::Cp1252);

// New-record event: DATO is today, without a time of day; every other field stays empty.
void fortableNewRecord(platform::TTable& DataSet);
// Before-post event: FORTYPE is written back normalised, in every case. Never refuses a post.
void fortableBeforePost(platform::TTable& DataSet);

// Puts both rules on the table's events.
void attachRecordRules(platform::TTable& fortable);

}  // namespace tavrin::log
