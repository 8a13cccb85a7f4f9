#include "support/tiff_files.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace kavtest {

bool WriteTiff(const std::string& path, const TiffPicture& picture) {
  TIFF* t = TIFFOpen(path.c_str(), picture.open_mode);
  if (!t) return false;
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, picture.width) &&
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, picture.length) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, picture.bits_per_sample) &&
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, picture.samples_per_pixel) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, picture.photometric) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, picture.compression) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, picture.planar);
  if (ok && picture.predictor) ok = TIFFSetField(t, TIFFTAG_PREDICTOR, *picture.predictor);
  if (ok && picture.extra_samples) {
    uint16_t kinds[1] = {*picture.extra_samples};
    ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, kinds);
  }
  if (ok && picture.resolution_unit) ok = TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, *picture.resolution_unit);
  if (ok && picture.x_resolution)
    ok = TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(*picture.x_resolution));
  if (ok && picture.y_resolution)
    ok = TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(*picture.y_resolution));
  if (ok && !picture.red.empty())
    ok = TIFFSetField(t, TIFFTAG_COLORMAP, picture.red.data(), picture.green.data(), picture.blue.data());
  if (ok && picture.tile_size) {
    ok = TIFFSetField(t, TIFFTAG_TILEWIDTH, picture.tile_size) &&
         TIFFSetField(t, TIFFTAG_TILELENGTH, picture.tile_size);
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(t)));
    for (uint32_t i = 0; ok && i < TIFFNumberOfTiles(t); ++i)
      ok = TIFFWriteEncodedTile(t, i, tile.data(), static_cast<tmsize_t>(tile.size())) >= 0;
  } else if (ok) {
    if (picture.rows_per_strip) ok = TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, picture.rows_per_strip);
    const auto line = static_cast<size_t>(TIFFScanlineSize(t));
    std::vector<uint8_t> row(line);
    const uint16_t planes = picture.planar == PLANARCONFIG_SEPARATE ? picture.samples_per_pixel : 1;
    size_t at = 0;
    for (uint16_t s = 0; ok && s < planes; ++s)
      for (uint32_t r = 0; ok && r < picture.length; ++r, at += line) {
        std::fill(row.begin(), row.end(), 0);
        if (at < picture.rows.size())
          std::copy_n(picture.rows.begin() + static_cast<std::ptrdiff_t>(at),
                      std::min(line, picture.rows.size() - at), row.begin());
        ok = TIFFWriteScanline(t, row.data(), r, s) == 1;
      }
  }
  TIFFClose(t);
  return ok;
}

std::vector<uint8_t> HandMadeTiff(const std::vector<uint8_t>& data, std::vector<TiffEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
  auto put16 = [](std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  std::vector<uint8_t> file = {'I', 'I', 42, 0};
  uint32_t ifd = kHandMadeDataOffset + static_cast<uint32_t>(data.size());
  ifd += ifd & 1;
  put32(file, ifd);
  file.insert(file.end(), data.begin(), data.end());
  file.resize(ifd);
  std::vector<uint8_t> outside;
  const uint32_t outside_at = ifd + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  put16(file, static_cast<uint32_t>(entries.size()));
  for (const TiffEntry& e : entries) {
    std::vector<uint8_t> value;
    for (uint32_t v : e.values) e.type == 3 ? put16(value, v) : put32(value, v);
    const uint32_t count = static_cast<uint32_t>(e.type == 5 ? e.values.size() / 2 : e.values.size());
    put16(file, e.tag);
    put16(file, e.type);
    put32(file, count);
    if (value.size() <= 4) {
      value.resize(4);
      file.insert(file.end(), value.begin(), value.end());
    } else {
      put32(file, outside_at + static_cast<uint32_t>(outside.size()));
      outside.insert(outside.end(), value.begin(), value.end());
    }
  }
  put32(file, 0);
  file.insert(file.end(), outside.begin(), outside.end());
  return file;
}

RgbImage ReadTiffAsRgb(const std::string& path, std::vector<uint8_t>* alpha) {
  RgbImage out;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) {
    out.error = "libtiff does not open it";
    return out;
  }
  char why[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(t, why) || !TIFFRGBAImageBegin(&image, t, 0, why)) {
    out.error = why;
    TIFFClose(t);
    return out;
  }
  // The rows as the file stores them, first row on top, whatever orientation the file declares.
  image.req_orientation = image.orientation;
  const uint32_t w = image.width, h = image.height;
  std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
  bool ok = TIFFRGBAImageGet(&image, raster.data(), w, h) == 1;
  TIFFRGBAImageEnd(&image);
  TIFFClose(t);
  if (!ok) {
    out.error = "TIFFRGBAImageGet failed";
    return out;
  }
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgb.resize(raster.size() * 3);
  if (alpha) alpha->resize(raster.size());
  for (size_t i = 0; i < raster.size(); ++i) {
    const uint32_t v = raster[i];
    out.rgb[3 * i] = static_cast<uint8_t>(TIFFGetR(v));
    out.rgb[3 * i + 1] = static_cast<uint8_t>(TIFFGetG(v));
    out.rgb[3 * i + 2] = static_cast<uint8_t>(TIFFGetB(v));
    if (alpha) (*alpha)[i] = static_cast<uint8_t>(TIFFGetA(v));
  }
  return out;
}

}  // namespace kavtest
