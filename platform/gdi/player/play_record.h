// One metafile record played on a device context: its parameters checked against its own length,
// then the GDI call of the same name.
#pragma once

#include "kavlib1/gdi.h"
#include "platform/gdi/player/object_table.h"
#include "platform/gdi/player/records.h"

namespace kav::player {

enum class Outcome {
  kPlayed,   // the call was made
  kSkipped,  // an escape, or a record Windows 3.1 did not know
  kDamaged,  // counts, sizes or an object index that do not fit the record: nothing was done
};

Outcome PlayRecord(HDC dc, ObjectTable& objects, const Record& record);

// The function's name for a record Windows 3.1 knew, else null.
const char* RecordName(WORD function);

// Deletes an object of the table; one still selected into the context is first replaced there by
// the stock object of its kind, so that nothing the table held outlives playback. False when a
// state saved by SaveDC still holds it.
bool DeleteTableObject(HDC dc, HGDIOBJ object);

}  // namespace kav::player
