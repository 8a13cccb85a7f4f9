// PlayMetaFile, EnumMetaFile and PlayMetaFileRecord: a metafile's records played in order on a
// device context, the objects they make kept in the playback table and deleted at the end, and a
// report of what was played, skipped and found damaged for the host.
#include <cstring>
#include <new>
#include <vector>

#include "kavlib1/gdi.h"
#include "kavlib1/host.h"
#include "platform/gdi/metafiles.h"
#include "platform/gdi/player/object_table.h"
#include "platform/gdi/player/play_record.h"
#include "platform/gdi/player/records.h"

namespace kav::player {

namespace {

KavPlaybackReport last_report{};

// What the context had selected, and how many states it had saved, before playback: put back at
// the end, so that nothing of the table stays selected when the table is emptied.
struct Selection {
  HGDIOBJ pen = 0, brush = 0, font = 0;
  HPALETTE palette = 0;
  int saved = 0;
};

HGDIOBJ Selected(HDC dc, int stock) {
  HGDIOBJ object = SelectObject(dc, GetStockObject(stock));
  if (object) SelectObject(dc, object);
  return object;
}

Selection Remember(HDC dc) {
  Selection s;
  s.pen = Selected(dc, BLACK_PEN);
  s.brush = Selected(dc, WHITE_BRUSH);
  s.font = Selected(dc, SYSTEM_FONT);
  s.palette = SelectPalette(dc, GetStockObject(DEFAULT_PALETTE), FALSE);
  if (s.palette) SelectPalette(dc, s.palette, FALSE);
  const int level = SaveDC(dc);
  if (level > 0) {
    RestoreDC(dc, -1);
    s.saved = level - 1;
  }
  return s;
}

void PutBack(HDC dc, const Selection& s) {
  // States the records saved and never restored may hold objects of the table.
  const int level = SaveDC(dc);
  if (level > 0) RestoreDC(dc, level - 1 > s.saved ? s.saved + 1 : -1);
  for (HGDIOBJ object : {s.pen, s.brush, s.font})
    if (object) SelectObject(dc, object);
  if (s.palette) SelectPalette(dc, s.palette, FALSE);
}

// One playback: the context, the table's slots and the report.
struct Session {
  HDC dc;
  std::vector<HGDIOBJ> slots;
  ObjectTable table;
  KavPlaybackReport report{};
  Selection selection;

  Session(HDC context, WORD objects)
      : dc(context),
        slots(size_t{objects} + 1, 0),
        table(slots.data(), objects),
        selection(Remember(context)) {}

  void Count(const Record& r, Outcome outcome) {
    const BYTE kind = static_cast<BYTE>(r.function);
    switch (outcome) {
      case Outcome::kPlayed:
        ++report.played;
        return;
      case Outcome::kSkipped:
        ++report.skipped;
        ++report.skipped_by[kind];
        return;
      case Outcome::kDamaged:
        ++report.damaged;
        ++report.damaged_by[kind];
        return;
    }
  }

  void Finish(const RecordCursor& cursor) {
    report.end = cursor.end();
    report.end_offset = cursor.offset();
    Release();
    last_report = report;
  }

  // A playback that ends by running out of memory still gives its objects back.
  ~Session() { Release(); }

 private:
  void Release() {
    if (released) return;
    released = true;
    PutBack(dc, selection);
    // The slots are emptied in place: the table is done with, and giving slots back to it could
    // allocate, which a destructor must not.
    for (UINT i = 0; i < table.count(); ++i) {
      if (HGDIOBJ object = table.At(i)) {
        slots[i] = 0;
        ++report.objects_left;
        DeleteTableObject(dc, object);
      }
    }
    // The saved states that held them are gone with PutBack.
    for (HGDIOBJ object : table.deferred()) DeleteTableObject(dc, object);
    table.deferred().clear();
  }
  bool released = false;
};

// The bytes of a metafile, valid until it is deleted.
bool MetaFileData(HMETAFILE handle, const uint8_t** data, uint32_t* size) {
  const auto* metafile = kav::platform::Find<kav::platform::MetaFile>(handle);
  if (!metafile) return false;
  *data = metafile->bits.data;
  *size = metafile->bits.size;
  return true;
}

// The enumeration under way, whose table PlayMetaFileRecord plays into.
Session* current = nullptr;

bool IsContext(HDC dc) {
  return GetMapMode(dc) != 0;
}

WORD ObjectCount(const uint8_t* data, uint32_t size) {
  if (size < sizeof(METAHEADER)) return 0;
  METAHEADER header;
  std::memcpy(&header, data, sizeof header);
  return header.mtNoObjects;
}

void NotPlayed() {
  last_report = KavPlaybackReport{};
  last_report.end = KAV_PLAYBACK_NOT_PLAYED;
}

}  // namespace

}  // namespace kav::player

using kav::player::Outcome;
using kav::player::Record;
using kav::player::RecordCursor;
using kav::player::Session;

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!kav::player::MetaFileData(metafile, &data, &size) || !kav::player::IsContext(dc)) {
    kav::player::NotPlayed();
    return FALSE;
  }
  try {
    Session session(dc, kav::player::ObjectCount(data, size));
    RecordCursor cursor(data, size);
    Record r;
    while (cursor.Next(&r)) {
      ++session.report.records;
      ++session.report.read[r.function & 0xFF];
      session.Count(r, kav::player::PlayRecord(dc, session.table, r));
    }
    session.Finish(cursor);
  } catch (const std::bad_alloc&) {
    kav::player::NotPlayed();
    return FALSE;
  }
  return TRUE;
}

BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (!callback || !kav::player::MetaFileData(metafile, &bytes, &size)) {
    kav::player::NotPlayed();
    return FALSE;
  }
  Session* outer = kav::player::current;
  BOOL completed = TRUE;
  try {
    // The callback may delete the metafile: it is enumerated from a copy.
    std::vector<uint8_t> copy(bytes, bytes + size);
    Session session(dc, kav::player::ObjectCount(copy.data(), size));
    kav::player::current = &session;
    RecordCursor cursor(copy.data(), size);
    Record r;
    while (cursor.Next(&r)) {
      ++session.report.records;
      ++session.report.read[r.function & 0xFF];
      auto* record = reinterpret_cast<METARECORD*>(copy.data() + r.offset);
      auto* table = reinterpret_cast<HANDLETABLE*>(session.slots.data());
      if (!callback(dc, table, record, static_cast<int>(session.table.count()), data)) {
        completed = FALSE;
        break;
      }
    }
    session.Finish(cursor);
    if (!completed) kav::player::last_report.end = KAV_PLAYBACK_STOPPED;
  } catch (const std::bad_alloc&) {
    kav::player::NotPlayed();
    completed = FALSE;
  }
  kav::player::current = outer;
  return completed;
}

// A record handed back by EnumMetaFile's callback, or made by the host: rdSize is trusted as the
// host's own memory, as Windows trusts it.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects) {
  if (!record || !table) return FALSE;
  DWORD words;
  std::memcpy(&words, record, sizeof words);
  if (words < 3) return FALSE;
  Record r;
  r.words = words;
  std::memcpy(&r.function, reinterpret_cast<const uint8_t*>(record) + 4, 2);
  r.params = reinterpret_cast<const uint8_t*>(record) + 6;
  r.param_words = words - 3;
  Session* session = kav::player::current;
  Outcome outcome;
  try {
    if (session && table == reinterpret_cast<HANDLETABLE*>(session->slots.data()) &&
        objects == session->table.count()) {
      outcome = kav::player::PlayRecord(dc, session->table, r);
      session->Count(r, outcome);
    } else {
      kav::player::ObjectTable own(table->objectHandle, objects);
      outcome = kav::player::PlayRecord(dc, own, r);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return outcome == Outcome::kPlayed ? TRUE : FALSE;
}

void KavGetLastPlaybackReport(KavPlaybackReport* report) {
  if (report) *report = kav::player::last_report;
}

const char* KavMetaRecordName(WORD function) {
  return kav::player::RecordName(function);
}
