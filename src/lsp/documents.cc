#include "lsp/documents.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "lsp/positions.h"

namespace lsp {

namespace {

std::map<std::string, Document> documents;

// The whole index of a new text: the line ends found by the C library's
// search for LF (a word at a time), a CR looked for only where a text has
// one.
void IndexLines(Document& doc) {
  doc.line_starts.assign(1, 0);
  const std::string& t = doc.text;
  const bool has_cr = t.find('\r') != std::string::npos;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!has_cr) {
      const void* lf = std::memchr(t.data() + i, '\n', t.size() - i);
      if (lf == nullptr) break;
      i = static_cast<size_t>(static_cast<const char*>(lf) - t.data());
    }
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    if (t[i] == '\n' || t[i] == '\r') doc.line_starts.push_back(i + 1);
  }
}

}  // namespace

Document& OpenDocument(const std::string& uri, std::string text, int64_t version) {
  Document& doc = documents[uri];
  doc = Document{};
  doc.uri = uri;
  doc.version = version;
  doc.text = std::move(text);
  IndexLines(doc);
  return doc;
}

Document* FindDocument(const std::string& uri) {
  auto it = documents.find(uri);
  return it == documents.end() ? nullptr : &it->second;
}

void CloseDocument(const std::string& uri) { documents.erase(uri); }

uint32_t LineCount(const Document& doc) { return static_cast<uint32_t>(doc.line_starts.size()); }

std::string_view LineText(const Document& doc, uint32_t line) {
  if (line >= doc.line_starts.size()) return {};
  const size_t start = doc.line_starts[line];
  size_t end = line + 1 < doc.line_starts.size() ? doc.line_starts[line + 1] : doc.text.size();
  if (end > start && doc.text[end - 1] == '\n') --end;
  if (end > start && doc.text[end - 1] == '\r') --end;
  return std::string_view(doc.text).substr(start, end - start);
}

size_t OffsetOf(const Document& doc, uint32_t line, uint32_t character) {
  if (line >= doc.line_starts.size()) return doc.text.size();
  return doc.line_starts[line] + ByteOfCharacter(LineText(doc, line), character);
}

void ReplaceText(Document& doc, size_t from, size_t to, std::string_view with) {
  if (from > doc.text.size()) from = doc.text.size();
  if (to > doc.text.size()) to = doc.text.size();
  if (to < from) to = from;
  doc.text.replace(from, to - from, with);
  // The index is mended around the change, not made again: a message of
  // many changes (an editor's edit at many cursors) would read the whole
  // text once for each. Whether a line begins at p depends on the bytes at
  // p - 1 and p, so the starts from the line before the change up to one
  // byte past the new bytes are found again; those after move with it.
  // One pass over the new bytes, and the moved starts once.
  std::vector<size_t>& starts = doc.line_starts;
  const std::string& t = doc.text;
  const size_t keep = static_cast<size_t>(
      std::lower_bound(starts.begin() + 1, starts.end(), std::max<size_t>(from, 1)) -
      starts.begin());  // starts[0, keep) lie before the change
  const size_t high = std::min(from + with.size() + 1, t.size());
  std::vector<size_t> found;
  for (size_t p = std::max<size_t>(from, 1); p <= high; ++p) {
    if (t[p - 1] == '\n' || (t[p - 1] == '\r' && (p == t.size() || t[p] != '\n'))) {
      found.push_back(p);
    }
  }
  const auto moved = std::upper_bound(starts.begin() + keep, starts.end(), to + 1);
  std::vector<size_t> after(moved, starts.end());
  const size_t grown = from + with.size(), shrunk = to;  // new = old - shrunk + grown
  for (size_t& p : after) p = p - shrunk + grown;
  starts.resize(keep);
  starts.insert(starts.end(), found.begin(), found.end());
  starts.insert(starts.end(), after.begin(), after.end());
}

void SetText(Document& doc, std::string_view text) {
  // The bytes both texts begin and end with stay, with their index: an
  // editor that sends the whole text for each key costs a comparison of the
  // texts and the index mended around what changed.
  const std::string& old = doc.text;
  const size_t most = std::min(old.size(), text.size());
  size_t head = 0;
  while (head < most && old[head] == text[head]) ++head;
  size_t tail = 0;
  while (tail < most - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
  ReplaceText(doc, head, old.size() - tail, text.substr(head, text.size() - head - tail));
}

}  // namespace lsp
