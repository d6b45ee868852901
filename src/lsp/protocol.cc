#include "lsp/protocol.h"

#include <cmath>
#include <limits>

#include "lsp/positions.h"

namespace lsp {

json PositionJson(const Document& doc, uint32_t line, size_t byte) {
  return {{"line", line}, {"character", CharacterOfByte(LineText(doc, line), byte)}};
}

json RangeJson(const Document& doc, uint32_t line, size_t from, size_t to) {
  return {{"start", PositionJson(doc, line, from)}, {"end", PositionJson(doc, line, to)}};
}

json LocationJson(const Document& doc, uint32_t line, size_t from, size_t to) {
  return {{"uri", doc.uri}, {"range", RangeJson(doc, line, from, to)}};
}

Document& DocumentOf(const json& params) {
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  Document* doc = FindDocument(uri);
  if (doc == nullptr) throw RpcError(kInvalidParams, "the document " + uri + " is not open");
  return *doc;
}

int64_t IntegerOf(const json& value) {
  using Limits = std::numeric_limits<int64_t>;
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    return u > static_cast<uint64_t>(Limits::max()) ? Limits::max() : static_cast<int64_t>(u);
  }
  if (value.is_number_float() && !std::isnan(value.get<double>())) {
    // 2^63 is a double exactly; every double below it converts.
    const double d = value.get<double>();
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63) return Limits::max();
    if (d < -kTwo63) return Limits::min();
    return static_cast<int64_t>(d);
  }
  throw RpcError(kInvalidParams, "a number is expected, not " + value.dump());
}

uint32_t PositionNumber(const json& value) {
  const int64_t n = IntegerOf(value);
  if (n < 0) throw RpcError(kInvalidParams, "a position is never negative");
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

void CursorOf(const Document& doc, const json& params, uint32_t* line, size_t* byte) {
  const json& position = params.at("position");
  *line = PositionNumber(position.at("line"));
  *byte = ByteOfCharacter(LineText(doc, *line), PositionNumber(position.at("character")));
}

}  // namespace lsp
