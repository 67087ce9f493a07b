#include "export/export_text.h"

#include "platform/console/cp437.h"

namespace varnek {

Cp437Text::Cp437Text() {
  for (int code = 0; code < 256; ++code) {
    char32_t ch = (code == '\r' || code == '\n') ? static_cast<char32_t>(code)
                                                 : platform::Cp437ToUnicode(static_cast<std::uint8_t>(code));
    auto& b = bytes_[static_cast<std::size_t>(code)];
    auto& n = sizes_[static_cast<std::size_t>(code)];
    if (ch < 0x80) {
      b[0] = static_cast<char>(ch);
      n = 1;
    } else if (ch < 0x800) {
      b[0] = static_cast<char>(0xC0 | (ch >> 6));
      b[1] = static_cast<char>(0x80 | (ch & 0x3F));
      n = 2;
    } else {  // every glyph of the code page lies in the first plane
      b[0] = static_cast<char>(0xE0 | (ch >> 12));
      b[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (ch & 0x3F));
      n = 3;
    }
  }
}

void Cp437Text::Append(std::string& out, std::string_view cp437) const {
  if (cp437.empty()) return;
  const std::size_t start = out.size();
  out.resize(start + 3 * cp437.size());  // the most that UTF-8 can take
  char* p = out.data() + start;
  for (char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    const auto& b = bytes_[code];
    p[0] = b[0];
    p[1] = b[1];
    p[2] = b[2];
    p += sizes_[code];
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void AppendCsvField(std::string& out, std::string_view utf8) {
  const bool formula = !utf8.empty() && (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' ||
                                         utf8[0] == '@' || utf8[0] == '\t' || utf8[0] == '\r');
  const bool quoted = utf8.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (formula) out += '\'';
  if (!quoted) {
    out += utf8;
    return;
  }
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string_view TrimPadding(std::string_view field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return field;
}

}  // namespace varnek
