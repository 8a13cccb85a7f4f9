#include "support/metafile_bytes.h"

#include "kavlib1/host.h"
#include "support/fixtures.h"

namespace kavtest {

std::vector<uint8_t> Metafile(uint32_t words, WORD type, WORD version) {
  uint32_t filler = words > 12 ? words - 12 : 0;
  Bytes b;
  b.u16(type).u16(9).u16(version).u32(words).u16(0).u32(filler > 3 ? filler : 3).u16(0);
  if (filler >= 3) {
    b.u32(filler).u16(0x0626);  // an escape record, which carries any bytes
    for (uint32_t i = 0; i + 3 < filler; ++i) b.u16(i * 7 + 1);
  }
  b.u32(3).u16(0);  // the end record
  return b.data();
}

std::vector<uint8_t> Placeable(const std::vector<uint8_t>& metafile, int16_t left, int16_t top, int16_t right,
                               int16_t bottom, WORD inch) {
  Bytes b;
  b.u32(0x9AC6CDD7).u16(0).u16(static_cast<uint16_t>(left)).u16(static_cast<uint16_t>(top));
  b.u16(static_cast<uint16_t>(right)).u16(static_cast<uint16_t>(bottom)).u16(inch).u32(0);
  WORD sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<WORD>(b.data()[i] | b.data()[i + 1] << 8);
  b.u16(sum).raw(metafile);
  return b.data();
}

std::vector<uint8_t> MetafileBytes(HMETAFILE metafile) {
  std::vector<uint8_t> out(KavGetMetaFileBytes(metafile, nullptr, 0));
  if (!out.empty()) KavGetMetaFileBytes(metafile, out.data(), static_cast<DWORD>(out.size()));
  return out;
}

}  // namespace kavtest
