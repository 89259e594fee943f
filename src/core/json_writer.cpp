/*
 * Builds JSON text straight into a std::string without a JSON tree: quoted and escaped strings,
 * decimal integers through std::to_chars, and padded Base64. append_json_string reserves room for
 * the usual worst case and scans sixteen bytes at a time with SSE2 when the compiler offers it. It
 * then finishes byte by byte and trims the string to what was written.
 */
#include "core/json_writer.h"

#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace {

const char kHex[] = "0123456789abcdef";

// Writes the escape of one byte that needs it; returns the bytes written.
size_t write_escape(char* d, unsigned char c) {
  d[0] = '\\';
  switch (c) {
    case '"': d[1] = '"'; return 2;
    case '\\': d[1] = '\\'; return 2;
    case '\n': d[1] = 'n'; return 2;
    case '\r': d[1] = 'r'; return 2;
    case '\t': d[1] = 't'; return 2;
    case '\b': d[1] = 'b'; return 2;
    case '\f': d[1] = 'f'; return 2;
    default:
      d[1] = 'u';
      d[2] = '0';
      d[3] = '0';
      d[4] = kHex[c >> 4];
      d[5] = kHex[c & 15];
      return 6;
  }
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  // Room for the common worst case (every byte a two-character escape); a
  // control character needs six and grows the room on its own.
  size_t start = out.size();
  out.resize(start + 2 * s.size() + 2);
  char* d = out.data() + start;
  const char* p = s.data();
  const char* const e = p + s.size();
  *d++ = '"';
  auto escape = [&](unsigned char c) {
    if (c == '"' || c == '\\') {
      d[0] = '\\';
      d[1] = static_cast<char>(c);
      d += 2;
      return;
    }
    if (c != '\n' && c != '\r' && c != '\t' && c != '\b' && c != '\f') {
      // Keep the room invariant: what is left holds twice the rest plus the quote.
      size_t at = d - out.data();
      out.resize(out.size() + 4);
      d = out.data() + at;
    }
    d += write_escape(d, c);
  };
#if defined(__SSE2__)
  // A byte counts as a control when max(v, 0x1F) equals 0x1F, that is v ≤ 0x1F unsigned, so bytes
  // of 0x80 and up pass through unchanged.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
  while (e - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Copied whole at once; the bytes after an escape are written again.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask == 0) {
      p += 16;
      d += 16;
      continue;
    }
    // Only the first hit of a block is escaped; the next round reloads from just after it.
    unsigned i = static_cast<unsigned>(__builtin_ctz(mask));
    p += i;
    d += i;
    escape(static_cast<unsigned char>(*p++));
  }
#endif
  for (; p < e; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (needs_escape(c)) escape(c);
    else *d++ = static_cast<char>(c);
  }
  *d++ = '"';
  // Drops the unused part of the worst-case room.
  out.resize(d - out.data());
}

void append_json_int(std::string& out, int64_t v) {
  // 24 bytes hold any 64-bit decimal (at most 20 digits with the sign), so to_chars cannot run
  // short.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_json_uint(std::string& out, uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

size_t base64_length(size_t bytes) { return (bytes + 2) / 3 * 4; }

std::string base64_encode(std::string_view bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Prefilled with '=', so a short last group leaves its padding in place. One leftover byte gives
  // two characters and '==', and two give three characters and '='. For example, 4 bytes need
  // (4+2)/3*4 = 8 characters.
  std::string out(base64_length(bytes.size()), '=');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = 0, o = 0;
  for (; i + 3 <= n; i += 3) {
    uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out[o++] = table[v >> 18];
    out[o++] = table[(v >> 12) & 63];
    out[o++] = table[(v >> 6) & 63];
    out[o++] = table[v & 63];
  }
  if (n - i == 1) {
    uint32_t v = p[i] << 16;
    out[o++] = table[v >> 18];
    out[o++] = table[(v >> 12) & 63];
  } else if (n - i == 2) {
    uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
    out[o++] = table[v >> 18];
    out[o++] = table[(v >> 12) & 63];
    out[o++] = table[(v >> 6) & 63];
  }
  return out;
}

}  // namespace orvane
