// Helpers of the component ABI (platform/ComponentAbi.h) and the property-value blocks of the
// message interface.
#include "platform/ComponentAbi.h"

#include <cctype>

#include "platform/ComponentAbiValues.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseIidText(const char* text, QrvIid* out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters.
  constexpr size_t kTextLength = 38;
  if (text == nullptr || std::strlen(text) != kTextLength || text[0] != '{' || text[37] != '}')
    return false;
  static constexpr int kDashes[] = {9, 14, 19, 24};
  uint8_t raw[16];
  int n = 0;
  for (size_t i = 1; i < 37;) {
    bool dash = false;
    for (int d : kDashes) dash = dash || static_cast<int>(i) == d;
    if (dash) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int hi = HexDigit(text[i]);
    int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0 || n >= 16) return false;
    raw[n++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return false;
  // The first three groups are stored least significant byte first.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out->bytes[i] = raw[kOrder[i]];
  return true;
}

QrvPropValue* PackPropValues(const std::vector<SPropValue>& values) {
  size_t bytes = 0;
  for (const SPropValue& v : values) bytes += v.bytes.size() + v.wide.size() * 2;
  size_t head = sizeof(QrvPropValue) * (values.empty() ? 1 : values.size());
  auto* block = static_cast<uint8_t*>(std::malloc(head + bytes));
  if (block == nullptr) return nullptr;
  auto* out = reinterpret_cast<QrvPropValue*>(block);
  uint8_t* data = block + head;
  for (size_t i = 0; i < values.size(); ++i) {
    const SPropValue& v = values[i];
    QrvPropValue& p = out[i];
    p = QrvPropValue{v.ulPropTag, v.l, v.li, v.dbl, data, 0};
    if (PROP_TYPE(v.ulPropTag) == PT_UNICODE) {
      for (char16_t c : v.wide) {  // UTF-16LE
        *data++ = static_cast<uint8_t>(c & 0xFF);
        *data++ = static_cast<uint8_t>(c >> 8);
      }
      p.byteCount = static_cast<int32_t>(v.wide.size() * 2);
    } else {
      if (!v.bytes.empty()) std::memcpy(data, v.bytes.data(), v.bytes.size());
      data += v.bytes.size();
      p.byteCount = static_cast<int32_t>(v.bytes.size());
    }
  }
  return out;
}

SPropValue UnpackPropValue(const QrvPropValue& p) {
  SPropValue v;
  v.ulPropTag = p.tag;
  v.l = p.longValue;
  v.li = p.i8Value;
  v.dbl = p.doubleValue;
  int32_t count = p.byteCount > 0 && p.bytes != nullptr ? p.byteCount : 0;
  if (PROP_TYPE(p.tag) == PT_UNICODE) {
    v.wide.reserve(count / 2);
    for (int32_t i = 0; i + 1 < count; i += 2)
      v.wide.push_back(static_cast<char16_t>(p.bytes[i] | (p.bytes[i + 1] << 8)));
  } else if (count > 0) {
    v.bytes.assign(reinterpret_cast<const char*>(p.bytes), count);
  }
  return v;
}
