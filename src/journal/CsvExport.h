#pragma once

#include "core/station/UnitRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The attempts as a spreadsheet: a header row, then one row per attempt (running ones too),
// UTF-8 with a byte order mark (so a spreadsheet does not guess another code page), CRLF line
// ends and RFC 4180 quoting. A text field that begins with = + - @ (or a tab or CR) gets a
// leading apostrophe, so a spreadsheet shows it instead of running it as a formula: the
// journal holds texts a module or an operator supplied.
QByteArray csvTable(const QList<UnitRecord> &records);

// One field as csvTable() writes it; `text` fields are guarded against formulas, numbers not.
QString csvField(const QString &value, bool text = true);
