#include "lsp/protocol.h"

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

void CursorOf(const Document& doc, const json& params, uint32_t* line, size_t* byte) {
  const json& position = params.at("position");
  const int64_t l = position.at("line").get<int64_t>();
  const int64_t c = position.at("character").get<int64_t>();
  if (l < 0 || c < 0) throw RpcError(kInvalidParams, "a position is never negative");
  *line = l > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(l);
  *byte =
      ByteOfCharacter(LineText(doc, *line), c > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(c));
}

}  // namespace lsp
