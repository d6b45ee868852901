// The language features: hover, the label features (definition,
// references, highlight, rename), the outline, completion and formatting,
// each a request on an open document answered from its text and its last
// compile.
#include <optional>

#include "lsp/completion.h"
#include "lsp/formatting.h"
#include "lsp/handlers.h"
#include "lsp/hover.h"
#include "lsp/labels.h"
#include "lsp/symbols.h"
#include "toolkit/text.h"

namespace lsp {

namespace {

// The protocol's values used.
constexpr int kHighlightRead = 2;
constexpr int kHighlightWrite = 3;
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolKey = 20;

HoverFormat hover_format = HoverFormat::kMarkdown;

std::optional<LabelUse> LabelUnderCursor(const Document& doc, const json& params) {
  uint32_t line;
  size_t byte;
  CursorOf(doc, params, &line, &byte);
  return LabelUseAt(doc, line, byte);
}

json UseLocation(const Document& doc, const LabelUse& use) {
  return LocationJson(doc, use.line, use.word.byte, use.word.byte + use.word.length);
}

// One item, its children still to come.
json SymbolJson(const Document& doc, const OutlineItem& item) {
  const std::string_view last = LineText(doc, item.last_line);
  return {{"name", item.name},
          {"detail", item.detail},
          {"kind", item.block ? kSymbolNamespace : kSymbolKey},
          {"range",
           {{"start", PositionJson(doc, item.first_line, 0)},
            {"end", PositionJson(doc, item.last_line, last.size())}}},
          {"selectionRange",
           RangeJson(doc, item.name_line, item.name_byte, item.name_byte + item.name_length)},
          {"children", json::array()}};
}

}  // namespace

void SetHoverFormat(HoverFormat format) { hover_format = format; }

json HoverRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  uint32_t line;
  size_t byte;
  CursorOf(doc, params, &line, &byte);
  const std::optional<Hover> hover = HoverAt(doc, line, byte, hover_format);
  if (!hover) return nullptr;
  const char* kind = hover_format == HoverFormat::kMarkdown ? "markdown" : "plaintext";
  return {{"contents", {{"kind", kind}, {"value", hover->text}}},
          {"range", RangeJson(doc, line, hover->word.byte, hover->word.byte + hover->word.length)}};
}

json DefinitionRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  const std::optional<LabelUse> use = LabelUnderCursor(doc, params);
  if (!use) return nullptr;
  for (const LabelUse& u : UsesOfKey(LabelUses(doc), use->key)) {
    if (u.definition) return UseLocation(doc, u);
  }
  return nullptr;
}

json ReferencesRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  json out = json::array();
  const std::optional<LabelUse> use = LabelUnderCursor(doc, params);
  if (!use) return out;
  bool with_definition = true;
  if (params.contains("context")) {
    with_definition = params.at("context").value("includeDeclaration", true);
  }
  for (const LabelUse& u : UsesOfKey(LabelUses(doc), use->key)) {
    if (!u.definition || with_definition) out.push_back(UseLocation(doc, u));
  }
  return out;
}

json HighlightRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  json out = json::array();
  const std::optional<LabelUse> use = LabelUnderCursor(doc, params);
  if (!use) return out;
  for (const LabelUse& u : UsesOfKey(LabelUses(doc), use->key)) {
    out.push_back({{"range", RangeJson(doc, u.line, u.word.byte, u.word.byte + u.word.length)},
                   {"kind", u.definition ? kHighlightWrite : kHighlightRead}});
  }
  return out;
}

json PrepareRenameRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  const std::optional<LabelUse> use = LabelUnderCursor(doc, params);
  if (!use) return nullptr;
  return {{"range", RangeJson(doc, use->line, use->word.byte, use->word.byte + use->word.length)},
          {"placeholder", use->key}};
}

json RenameRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  const std::optional<LabelUse> use = LabelUnderCursor(doc, params);
  if (!use) throw RpcError(kRequestFailed, "only a label can be renamed");
  const std::string name = params.at("newName").get<std::string>();
  std::string why;
  if (!ValidLabelName(name, &why)) throw RpcError(kRequestFailed, why);
  const std::vector<LabelUse> uses = LabelUses(doc);
  const std::string key = KeptLabelName(UpperStr(name));
  if (key != use->key) {
    for (const LabelUse& u : uses) {
      if (u.definition && u.key == key) {
        throw RpcError(kRequestFailed, "the label " + key + " is defined in line " +
                                           std::to_string(u.line + 1) + " already");
      }
    }
  }
  json edits = json::array();
  for (const LabelUse& u : UsesOfKey(uses, use->key)) {
    edits.push_back({{"range", RangeJson(doc, u.line, u.word.byte, u.word.byte + u.word.length)},
                     {"newText", name}});
  }
  return {{"changes", {{doc.uri, edits}}}};
}

json SymbolsRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  json out = json::array();
  // The children arrays of the items open, by depth: an item goes into the
  // one of its parent (the outline's depths grow by one at most).
  std::vector<json*> into = {&out};
  for (const OutlineItem& item : Outline(doc)) {
    into.resize(item.depth + 1);
    into.back()->push_back(SymbolJson(doc, item));
    into.push_back(&into.back()->back()["children"]);
  }
  return out;
}

json CompletionRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  uint32_t line;
  size_t byte;
  CursorOf(doc, params, &line, &byte);
  json items = json::array();
  for (const CompletionEntry& e : CompletionsAt(doc, line, byte)) {
    items.push_back({{"label", e.label}, {"kind", e.kind}, {"detail", e.detail}});
  }
  return {{"isIncomplete", false}, {"items", items}};
}

json FormattingRequest(const json& params) {
  const Document& doc = DocumentOf(params);
  std::string why;
  const std::optional<std::string> text = FormattedText(doc, &why);
  if (!text) throw RpcError(kRequestFailed, why);
  json edits = json::array();
  if (*text == doc.text) return edits;
  const uint32_t last = LineCount(doc) - 1;
  edits.push_back({{"range",
                    {{"start", {{"line", 0}, {"character", 0}}},
                     {"end", PositionJson(doc, last, LineText(doc, last).size())}}},
                   {"newText", *text}});
  return edits;
}

}  // namespace lsp
