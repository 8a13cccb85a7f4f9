// PlayMetaFile and EnumMetaFile: records read in order and checked against their own length, the
// object table, how playback ends, and the report the host gets.
#include <cstring>

#include "support/dib_fixtures.h"
#include "support/fixtures.h"
#include "support/metafile_bytes.h"

namespace {

using kavtest::Bytes;
using kavtest::Canvas;
using kavtest::MetafileWriter;

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
               kWhite = RGB(255, 255, 255);

class PlaybackTest : public kavtest::PlatformTest {
 protected:
  // A metafile of these bytes, as SetMetaFileBits takes it.
  HMETAFILE Load(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    HMETAFILE mf = SetMetaFileBits(block);
    if (!mf) GlobalFree(block);
    return mf;
  }
  // Plays the bytes on a white 20 x 20 canvas; the report of that playback.
  KavPlaybackReport Play(const std::vector<uint8_t>& bytes, Canvas& canvas) {
    HMETAFILE mf = Load(bytes);
    EXPECT_NE(mf, 0);
    EXPECT_TRUE(PlayMetaFile(canvas.dc(), mf));
    DeleteMetaFile(mf);
    KavPlaybackReport report;
    KavGetLastPlaybackReport(&report);
    return report;
  }
  static COLORREF At(const Canvas& canvas, int x, int y) {
    return canvas.Pixels()[static_cast<size_t>(y * canvas.width() + x)];
  }
};

// A red fill over the whole canvas, with no pen or brush of the metafile's own.
MetafileWriter& RedFill(MetafileWriter& w) {
  return w.Brush(BS_SOLID, kRed).Select(0).PatBlt(0, 0, 20, 20, PATCOPY);
}

TEST_F(PlaybackTest, EndsAtTheEndRecordOrAtTheFirstRecordThatDoesNotFit) {
  const uint32_t first_bad = 18 + 14 + 8 + 18;  // header, the brush, the select, then the blit
  struct Case {
    const char* what;
    std::function<void(MetafileWriter&)> tail;
    bool end_record;
    KavPlaybackEnd end;
    uint32_t end_offset;
  } cases[] = {
      {"the end record", [](MetafileWriter&) {}, true, KAV_PLAYBACK_COMPLETE, first_bad},
      {"no end record", [](MetafileWriter&) {}, false, KAV_PLAYBACK_NO_END, first_bad},
      {"a record of size 0",
       [](MetafileWriter& w) {
         w.AddRaw(0, META_RECTANGLE, {0, 0, 0, 0, 0, 0, 0, 0});
       },
       true, KAV_PLAYBACK_ZERO_SIZE, first_bad},
      {"a record of 2 words",
       [](MetafileWriter& w) {
         w.AddRaw(2, META_RECTANGLE, {0, 0});
       },
       true, KAV_PLAYBACK_SHORT_RECORD, first_bad},
      {"a record past the end",
       [](MetafileWriter& w) {
         w.AddRaw(40, META_RECTANGLE, {0, 0, 0, 0});
       },
       true, KAV_PLAYBACK_PAST_END, first_bad},
      {"a size of 2^32 - 1 words",
       [](MetafileWriter& w) {
         w.AddRaw(0xFFFFFFFF, META_RECTANGLE, {0, 0});
       },
       true, KAV_PLAYBACK_PAST_END, first_bad},
      {"4 bytes, less than a record header", [](MetafileWriter& w) { w.AddRaw(1, 0xFFFF, {}).Bytes(); },
       false, KAV_PLAYBACK_PAST_END, first_bad},
  };
  for (const Case& c : cases) {
    MetafileWriter w;
    RedFill(w);
    c.tail(w);
    std::vector<uint8_t> bytes = w.Bytes(c.end_record);
    if (std::string(c.what).starts_with("4 bytes")) {
      bytes.resize(bytes.size() - 2);  // rdSize without its function
      const uint32_t words = static_cast<uint32_t>(bytes.size() / 2);
      std::memcpy(bytes.data() + 6, &words, 4);
    }
    Canvas canvas(20, 20);
    KavPlaybackReport report = Play(bytes, canvas);
    EXPECT_EQ(report.end, c.end) << c.what;
    EXPECT_EQ(report.end_offset, c.end_offset) << c.what;
    EXPECT_EQ(report.played, 3u) << c.what;
    EXPECT_EQ(report.read[META_PATBLT & 0xFF], 1u) << c.what;
    EXPECT_EQ(At(canvas, 19, 19), kRed) << c.what << ": the records before the end are drawn";
  }
}

// Each damaged record sits between a red and a green fill: it is skipped, and playback goes on. A
// damaged record that should have made an object takes its slot all the same.
TEST_F(PlaybackTest, SkipsARecordWhoseCountsOrIndicesDoNotFitIt) {
  auto dib_with_table = [](DWORD colours) {
    Bytes b;
    b.u32(40).u32(1).u32(1).u16(1).u16(8).u32(0).u32(0).u32(0).u32(0).u32(colours).u32(0);
    b.u32(0x00FF00FF).u32(0);  // two of the entries it counts
    return b.data();
  };
  struct Case {
    const char* what;
    std::function<void(MetafileWriter&)> record;
  } cases[] = {
      {"a polygon of 5 points holding 2",
       [](MetafileWriter& w) {
         w.Add(META_POLYGON, {5, 0, 0, 10, 10});
       }},
      {"a polygon of a negative count",
       [](MetafileWriter& w) {
         w.Add(META_POLYGON, {-1, 0, 0});
       }},
      {"a polyline of 3 points holding 1",
       [](MetafileWriter& w) {
         w.Add(META_POLYLINE, {3, 0, 0});
       }},
      {"a polypolygon whose counts pass the record",
       [](MetafileWriter& w) {
         w.Add(META_POLYPOLYGON, {2, 3, 40000, 0, 0, 5, 5, 0, 5});
       }},
      {"a polypolygon of more polygons than counts",
       [](MetafileWriter& w) {
         w.Add(META_POLYPOLYGON, {60000, 1});
       }},
      {"a text of 30 bytes holding 4",
       [](MetafileWriter& w) {
         w.Add(META_TEXTOUT, {30, 0x6261, 0x6463, 5, 5});
       }},
      {"an opaque ExtTextOut without its rectangle",
       [](MetafileWriter& w) {
         w.Add(META_EXTTEXTOUT, {5, 5, 2, ETO_OPAQUE});
       }},
      {"an ExtTextOut of 9 bytes holding 2",
       [](MetafileWriter& w) {
         w.Add(META_EXTTEXTOUT, {5, 5, 9, 0, 0x6261});
       }},
      {"a rectangle of 3 words",
       [](MetafileWriter& w) {
         w.Add(META_RECTANGLE, {20, 20, 0});
       }},
      {"a DIB whose colour table passes the record",
       [&](MetafileWriter& w) {
         Bytes b;
         for (int v : {0x0020, 0x00CC, 0, 1, 1, 0, 0, 20, 20, 0, 0}) b.u16(static_cast<uint16_t>(v));
         b.raw(dib_with_table(256));
         w.AddBytes(META_STRETCHDIB, b.data());
       }},
      {"a DIB with a header of 7 bytes",
       [](MetafileWriter& w) {
         w.Add(META_STRETCHDIB, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 20, 20, 0, 0, 7, 0, 0, 0});
       }},
      {"a region whose scans pass the record",
       [](MetafileWriter& w) {
         w.Add(META_CREATEREGION, {0, 6, 0, 0, 40, 3, 2, 0, 0, 20, 20, 2, 0, 20, 0, 20, 2});
       }},
      {"a region scan of an odd count",
       [](MetafileWriter& w) {
         w.Add(META_CREATEREGION, {0, 6, 0, 0, 30, 1, 1, 0, 0, 20, 20, 1, 0, 20, 5, 1});
       }},
      {"SelectObject of a slot beyond the table", [](MetafileWriter& w) { w.Select(16); }},
      {"SelectObject of a free slot", [](MetafileWriter& w) { w.Select(5); }},
      {"DeleteObject of a free slot", [](MetafileWriter& w) { w.Delete(7); }},
      {"a pen of 4 words",
       [](MetafileWriter& w) {
         w.Add(META_CREATEPENINDIRECT, {0, 1, 0, 0});
       }},
      {"a font of 10 bytes",
       [](MetafileWriter& w) {
         w.Add(META_CREATEFONTINDIRECT, {12, 0, 0, 0, 400});
       }},
      {"a palette of 5 entries holding 1",
       [](MetafileWriter& w) {
         w.Add(META_CREATEPALETTE, {0x300, 5, 0xFF, 0});
       }},
      {"a BitBlt whose bitmap of 16 x 16 holds one row",
       [](MetafileWriter& w) {
         w.Add(META_BITBLT, {0x0020, 0x00CC, 0, 0, 20, 20, 0, 0, 0, 16, 16, 2, 0x0101, 0xFFFF});
       }},
      {"a pattern brush of 8 rows holding 1",
       [](MetafileWriter& w) {
         w.Add(META_CREATEPATTERNBRUSH, {0, 8, 8, 2, 0x0101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAAAA});
       }},
  };
  for (const Case& c : cases) {
    MetafileWriter w;
    RedFill(w).Brush(BS_SOLID, kGreen);
    c.record(w);
    w.Select(1).PatBlt(0, 10, 20, 10, PATCOPY);
    Canvas canvas(20, 20);
    KavPlaybackReport report = Play(w.Bytes(), canvas);
    EXPECT_EQ(report.damaged, 1u) << c.what;
    EXPECT_EQ(report.end, KAV_PLAYBACK_COMPLETE) << c.what;
    EXPECT_EQ(At(canvas, 5, 5), kRed) << c.what;
    EXPECT_EQ(At(canvas, 5, 15), kGreen) << c.what << ": playback goes on";
  }
}

TEST_F(PlaybackTest, ARegionIsTheUnionOfItsScansInAnyOrderAndOverlap) {
  // Scans out of order, overlapping, with corners either way round, and one of 1,000 rectangles
  // most of which lie beyond the canvas.
  std::vector<int> region = {0, 6, 0, 0, 0, 4, 0, 0, 0, 0, 0};
  auto scan = [&](int top, int bottom, const std::vector<int>& xs) {
    region.insert(region.end(), {static_cast<int>(xs.size()), top, bottom});
    region.insert(region.end(), xs.begin(), xs.end());
    region.push_back(static_cast<int>(xs.size()));
  };
  scan(10, 12, {0, 20});
  scan(2, 4, {1, 3, 5, 8});
  scan(6, 3, {6, 2});
  std::vector<int> many;
  for (int x = 0; x < 2000; x += 2) many.insert(many.end(), {x, x + 1});
  scan(15, 16, many);
  MetafileWriter w;
  w.Add(META_CREATEREGION, region).Brush(BS_SOLID, kRed).Add(META_FILLREGION, {0, 1});
  Canvas canvas(20, 20);
  KavPlaybackReport report = Play(w.Bytes(), canvas);
  EXPECT_EQ(report.damaged, 0u);
  auto inside = [](int x, int y) {
    return (y >= 10 && y < 12) || (y >= 2 && y < 4 && ((x >= 1 && x < 3) || (x >= 5 && x < 8))) ||
           (y >= 3 && y < 6 && x >= 2 && x < 6) || (y == 15 && x % 2 == 0);
  };
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(At(canvas, x, y), inside(x, y) ? kRed : kWhite) << x << ", " << y;
}

TEST_F(PlaybackTest, ObjectsTakeTheLowestFreeSlotAndWhatIsLeftIsDeletedAtTheEnd) {
  const uint32_t brushes = KavLiveObjects(KAV_LIVE_BRUSH);
  MetafileWriter w(3);
  w.Brush(BS_SOLID, kRed).Brush(BS_SOLID, kGreen).Brush(BS_SOLID, kBlue);  // slots 0, 1, 2
  w.Select(1).Delete(0);                // the green brush stays selected; slot 0 is free again
  w.Brush(BS_SOLID, RGB(255, 255, 0));  // into slot 0
  w.Select(0).PatBlt(0, 0, 10, 20, PATCOPY);
  w.Select(2).PatBlt(10, 0, 10, 20, PATCOPY);
  w.Brush(BS_SOLID, kRed);  // no slot is free: made and deleted again
  Canvas canvas(20, 20);
  KavPlaybackReport report = Play(w.Bytes(), canvas);
  EXPECT_EQ(At(canvas, 5, 5), RGB(255, 255, 0));
  EXPECT_EQ(At(canvas, 15, 5), kBlue);
  EXPECT_EQ(report.damaged, 1u) << "the brush that found no slot";
  EXPECT_EQ(report.objects_left, 3u);
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_BRUSH), brushes) << "the objects left, one of them selected, are deleted";
  // The context has its own brush again: a fill after playback is white.
  PatBlt(canvas.dc(), 0, 0, 20, 20, PATCOPY);
  EXPECT_EQ(At(canvas, 5, 5), kWhite);
}

// A DeleteObject record for an object that a state saved by SaveDC still holds cannot delete it
// then: the state may come back with it (it is drawn with again), and whatever is still undeleted
// when playback ends is deleted then, whether or not the records restored that state.
TEST_F(PlaybackTest, AnObjectASavedStateHoldsIsDeletedWhenPlaybackEnds) {
  for (bool restored : {true, false}) {
    SCOPED_TRACE(restored ? "state restored" : "state never restored");
    const uint32_t brushes = KavLiveObjects(KAV_LIVE_BRUSH);
    MetafileWriter w(2);
    w.Brush(BS_SOLID, kRed).Select(0);  // slot 0, held by the state saved next
    w.Add(0x001E, {});                  // SaveDC
    w.Brush(BS_SOLID, kGreen).Select(1).Delete(0);
    w.PatBlt(0, 0, 10, 20, PATCOPY);
    w.Brush(BS_SOLID, kBlue);                                          // into slot 0, free again
    if (restored) w.Add(0x0127, {-1}).PatBlt(10, 0, 10, 20, PATCOPY);  // RestoreDC: red again
    Canvas canvas(20, 20);
    Play(w.Bytes(), canvas);
    EXPECT_EQ(At(canvas, 5, 5), kGreen);
    EXPECT_EQ(At(canvas, 15, 5), restored ? kRed : kWhite);
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_BRUSH), brushes);
  }
}

TEST_F(PlaybackTest, SkipsEscapesAndRecordsWindows31DidNotKnow) {
  MetafileWriter w;
  RedFill(w);
  w.Add(META_ESCAPE, {15, 4, 0x4241, 0x4443});
  w.Add(0x0149, {1});                    // SetLayout, of Windows 98
  w.Add(0x062F, {0, 0, 5, 5, 1, 0x41});  // DrawText
  w.Brush(BS_SOLID, kGreen).Select(1).PatBlt(0, 10, 20, 10, PATCOPY);
  Canvas canvas(20, 20);
  KavPlaybackReport report = Play(w.Bytes(), canvas);
  EXPECT_EQ(report.skipped, 3u);
  EXPECT_EQ(report.skipped_by[META_ESCAPE & 0xFF], 1u);
  EXPECT_EQ(report.damaged, 0u);
  EXPECT_EQ(report.records, 9u);
  EXPECT_EQ(At(canvas, 5, 15), kGreen);
  EXPECT_STREQ(KavMetaRecordName(META_ESCAPE), "Escape");
  EXPECT_STREQ(KavMetaRecordName(META_STRETCHDIB), "StretchDIBits");
  EXPECT_EQ(KavMetaRecordName(0x0149), nullptr);
}

struct Enumeration {
  int records = 0;
  int stop_after = 1000;
};

int PlayAndCount(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data) {
  auto* e = reinterpret_cast<Enumeration*>(data);
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return ++e->records < e->stop_after;
}

TEST_F(PlaybackTest, EnumMetaFileHandsOverEachRecordWithTheTable) {
  MetafileWriter w;
  RedFill(w);
  w.Brush(BS_SOLID, kGreen).Select(1).PatBlt(0, 10, 20, 10, PATCOPY);
  HMETAFILE mf = Load(w.Bytes());
  const uint32_t brushes = KavLiveObjects(KAV_LIVE_BRUSH);
  {
    Canvas canvas(20, 20);
    Enumeration all;
    EXPECT_TRUE(EnumMetaFile(canvas.dc(), mf, PlayAndCount, reinterpret_cast<LPARAM>(&all)));
    EXPECT_EQ(all.records, 6);
    EXPECT_EQ(At(canvas, 5, 5), kRed);
    EXPECT_EQ(At(canvas, 5, 15), kGreen);
    KavPlaybackReport report;
    KavGetLastPlaybackReport(&report);
    EXPECT_EQ(report.played, 6u);
    EXPECT_EQ(report.objects_left, 2u);
  }
  {
    Canvas canvas(20, 20);
    Enumeration three{0, 3};
    EXPECT_FALSE(EnumMetaFile(canvas.dc(), mf, PlayAndCount, reinterpret_cast<LPARAM>(&three)));
    EXPECT_EQ(three.records, 3);
    EXPECT_EQ(At(canvas, 5, 15), kRed) << "the green fill is never reached";
    KavPlaybackReport report;
    KavGetLastPlaybackReport(&report);
    EXPECT_EQ(report.end, KAV_PLAYBACK_STOPPED);
  }
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_BRUSH), brushes);
  DeleteMetaFile(mf);
  HDC screen = GetDC(0);
  EXPECT_FALSE(PlayMetaFile(screen, mf)) << "a deleted metafile";
  ReleaseDC(0, screen);
}

// A record played into a table of the caller's takes the lowest slot the caller left free, past
// the objects the caller keeps there; with none free the object is made and deleted again.
TEST_F(PlaybackTest, ARecordPlayedIntoTheCallersTableTakesItsLowestFreeSlot) {
  MetafileWriter w;
  w.Brush(BS_SOLID, kGreen);
  const std::vector<uint8_t> bytes = w.Bytes();
  const auto* record = reinterpret_cast<const METARECORD*>(bytes.data() + sizeof(METAHEADER));
  const uint32_t brushes = KavLiveObjects(KAV_LIVE_BRUSH);
  HGDIOBJ kept[2] = {CreateSolidBrush(kRed), CreateSolidBrush(kBlue)};
  HGDIOBJ slots[4] = {kept[0], 0, kept[1], 0};
  auto* table = reinterpret_cast<HANDLETABLE*>(slots);
  Canvas canvas(4, 4);
  EXPECT_TRUE(PlayMetaFileRecord(canvas.dc(), table, record, 4));
  EXPECT_NE(slots[1], 0);
  EXPECT_EQ(slots[3], 0);
  EXPECT_TRUE(PlayMetaFileRecord(canvas.dc(), table, record, 4));
  EXPECT_NE(slots[3], 0);
  EXPECT_EQ(slots[0], kept[0]);
  EXPECT_EQ(slots[2], kept[1]);
  EXPECT_FALSE(PlayMetaFileRecord(canvas.dc(), table, record, 4));
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_BRUSH), brushes + 4);
  for (HGDIOBJ slot : slots) DeleteObject(slot);
}

}  // namespace
