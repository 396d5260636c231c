// Registry files: any bytes either parse or are refused with a line and a reason; a parsed
// document writes out a text that parses again to the same text (nothing is lost or
// changed by a rewrite), and setting values keeps that true.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegistryDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  RegistryDocument doc;
  RegistryDocument::ParseError error;
  if (!RegistryDocument::Parse(text, &doc, &error)) {
    if (error.line <= 0 || error.reason.empty()) std::abort();
    return 0;
  }
  // Changes made the way the add-in makes them, with names and texts taken from the input.
  std::string_view name = text.substr(0, text.size() % 17);
  std::string key = "HKEY_CURRENT_USER\\SOFTWARE\\Fuzz";
  doc.CreateKey(key);
  if (RegistryValueNameValid(name)) {
    doc.SetValue(key, name, RegistryValue::String(text.substr(text.size() / 2)));
    doc.SetValue(key, "dword", RegistryValue::Dword(static_cast<uint32_t>(size)));
  }
  std::string once = doc.Serialize();
  RegistryDocument again;
  if (!RegistryDocument::Parse(once, &again, &error)) std::abort();
  if (again.Serialize() != once) std::abort();
  return 0;
}
