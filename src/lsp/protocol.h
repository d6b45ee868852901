// The protocol's shapes for this server's facts: positions and ranges in
// the agreed units (positions.h), a document named by its text document
// identifier, and the handlers' common signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lsp/documents.h"
#include "lsp/rpc.h"

namespace lsp {

/// A request's or notification's handler: the params in, the result out (a
/// notification's result is dropped); throws RpcError.
using Handler = json (*)(const json& params);

/// {line, character} of byte `byte` of the line.
json PositionJson(const Document& doc, uint32_t line, size_t byte);
/// {start, end} of bytes [from, to) of the line.
json RangeJson(const Document& doc, uint32_t line, size_t from, size_t to);
/// {uri, range}.
json LocationJson(const Document& doc, uint32_t line, size_t from, size_t to);

/// The open document that params.textDocument.uri names; RpcError
/// (invalid params) for one that is not open.
Document& DocumentOf(const json& params);
/// A number of the client's as an integer: a fraction cut off, a value past
/// int64's range (JSON's numbers have none) clamped into it; RpcError
/// (invalid params) for a value that is no number.
int64_t IntegerOf(const json& value);
/// A line or a character of a position: past 2^32 - 1 clamped to it;
/// RpcError for a negative one.
uint32_t PositionNumber(const json& value);

/// params.position as a line and a byte of that line.
void CursorOf(const Document& doc, const json& params, uint32_t* line, size_t* byte);

}  // namespace lsp
