#include "PictureBombs.h"

#include <arpa/inet.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace vantrel_test {
namespace {

void putU32(std::string& out, uint32_t value) {
  const uint32_t big = htonl(value);
  out.append(reinterpret_cast<const char*>(&big), 4);
}

void chunk(std::string& out, const char* type, const std::string& data) {
  putU32(out, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  putU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string PictureBombs::jpeg(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x808080ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "50", nullptr);
  g_object_unref(pixbuf);
  std::string bytes = saved ? std::string(buffer, size) : std::string();
  g_free(buffer);
  return bytes;
}

std::string PictureBombs::jpegClaiming(int width, int height) { return claiming(jpeg(8, 8), width, height); }

std::string PictureBombs::claiming(std::string bytes, int width, int height) {
  // The frame header (SOF0, or SOF2 when progressive): FF C0 or FF C2, length, precision, then
  // height and width, big-endian.
  for (size_t at = 2; at + 9 < bytes.size(); ++at) {
    const unsigned char marker = static_cast<unsigned char>(bytes[at + 1]);
    if (static_cast<unsigned char>(bytes[at]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      bytes[at + 5] = static_cast<char>(height >> 8);
      bytes[at + 6] = static_cast<char>(height & 0xFF);
      bytes[at + 7] = static_cast<char>(width >> 8);
      bytes[at + 8] = static_cast<char>(width & 0xFF);
      return bytes;
    }
  }
  return {};
}

std::string PictureBombs::png(int width, int height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putU32(header, static_cast<uint32_t>(width));
  putU32(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  z_stream stream {};
  deflateInit(&stream, 9);
  const std::vector<Bytef> row(static_cast<size_t>(width) * 3 + 1, 0);
  std::string compressed;
  std::vector<Bytef> buffer(1 << 16);
  for (int y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = const_cast<Bytef*>(row.data());
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  chunk(out, "IDAT", compressed);
  chunk(out, "IEND", "");
  return out;
}

bool PictureBombs::write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace vantrel_test
