// The tune's editor: CodeMirror 6 with the music language's highlighting
// (the words from the program's statement table), the compile's findings
// as one types, and the language server's hover, completion, go to a label,
// rename and format.
import { autocompletion, closeBrackets, completionKeymap } from "@codemirror/autocomplete";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { HighlightStyle, StreamLanguage, syntaxHighlighting } from "@codemirror/language";
import { lintGutter, setDiagnostics } from "@codemirror/lint";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter,
  hoverTooltip, keymap, lineNumbers,
} from "@codemirror/view";
import { tags } from "@lezer/highlight";

// The language's words as the program's statement table gives them.
function musicLanguage(words) {
  const keywords = new Map(words.statements.map((s) => [s.keyword, s]));
  const prefixes = words.statements.filter((s) => s.prefix).map((s) => s.keyword);
  const notes = new RegExp(`^[${words.octaves[0]}-${words.octaves[1]}][${words.noteLetters}]\\+?$`,
                           "i");
  return StreamLanguage.define({
    name: "dezazur-mus",
    startState: () => ({ word: 0 }),
    token(stream, state) {
      if (stream.sol()) state.word = 0;
      if (stream.eatSpace()) return null;
      if (stream.peek() == ";") {
        stream.skipToEnd();
        return "comment";
      }
      stream.match(/^[^\s;]+/);
      const word = stream.current();
      const upper = word.toUpperCase();
      ++state.word;
      if (word.startsWith(":")) return "labelName";
      if (state.word == 1) {
        if (keywords.has(upper) || prefixes.some((p) => upper.startsWith(p))) return "keyword";
        if (notes.test(word)) return "atom";
        return "invalid";
      }
      if (/^X\d+$/i.test(word)) return "variableName";
      if (/^\d+$/.test(word)) return "number";
      return "string";
    },
    languageData: { commentTokens: { line: ";" } },
  });
}

const highlight = HighlightStyle.define([
  { tag: tags.keyword, class: "tok-keyword" },
  { tag: tags.atom, class: "tok-note" },
  { tag: tags.labelName, class: "tok-label" },
  { tag: tags.number, class: "tok-number" },
  { tag: tags.variableName, class: "tok-register" },
  { tag: tags.string, class: "tok-word" },
  { tag: tags.comment, class: "tok-comment" },
  { tag: tags.invalid, class: "tok-invalid" },
]);

// The line that sounds.
const setPlaying = StateEffect.define();
const playingLine = StateField.define({
  create: () => Decoration.none,
  update(deco, tr) {
    deco = deco.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setPlaying)) continue;
      const line = e.value;
      if (!line || line > tr.state.doc.lines) return Decoration.none;
      const at = tr.state.doc.line(line).from;
      return Decoration.set([Decoration.line({ class: "cm-playing" }).range(at)]);
    }
    return deco;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The language server's position of an offset (lines from 0, UTF-16).
function lspPosition(doc, offset) {
  const line = doc.lineAt(offset);
  return { line: line.number - 1, character: offset - line.from };
}
function offsetOf(doc, p) {
  const line = doc.line(Math.min(p.line + 1, doc.lines));
  return Math.min(line.from + p.character, line.to);
}

// The server's edits as one change set (from the end, as they do not overlap).
function applyEdits(view, edits) {
  if (!edits?.length) return;
  const doc = view.state.doc;
  view.dispatch({
    changes: edits.map((e) => ({ from: offsetOf(doc, e.range.start), to: offsetOf(doc, e.range.end),
                                 insert: e.newText })),
  });
}

// Markdown of a hover as plain text lines.
function plainOf(markdown) {
  return markdown.replace(/```[a-z-]*\n?/g, "").replace(/\*\*/g, "").replace(/`/g, "").trim();
}

const kCompletionKinds = { 14: "keyword", 6: "variable", 18: "type", 12: "constant", 1: "text" };

/// The editor in parent: options {words, text, compile(text) → findings as
/// CodeMirror diagnostics, server() → {uri, ls} synced to the text,
/// onChange(text), onCursor(line), ask(question, value) → answer}.
export function makeEditor(parent, options) {
  const { server } = options;
  // The findings as one types: the compile runs as soon as the change is
  // made (a compile of the largest example is under a millisecond), not
  // after a pause as a linter's would.
  let linting = false;
  const lintNow = (view) => {
    if (linting) return;
    linting = true;
    queueMicrotask(() => {
      linting = false;
      const found = options.compile(view.state.doc.toString(), view.state.doc);
      view.dispatch(setDiagnostics(view.state, found));
    });
  };
  const hover = hoverTooltip((view, pos) => {
    const { uri, ls } = server();
    const p = lspPosition(view.state.doc, pos);
    const h = ls.hover(uri, p.line, p.character);
    if (!h?.contents) return null;
    const text = plainOf(typeof h.contents == "string" ? h.contents : h.contents.value);
    return {
      pos: h.range ? offsetOf(view.state.doc, h.range.start) : pos,
      end: h.range ? offsetOf(view.state.doc, h.range.end) : pos,
      above: true,
      create() {
        const dom = document.createElement("div");
        dom.className = "cm-hover";
        dom.setAttribute("data-testid", "hover");
        dom.textContent = text;
        return { dom };
      },
    };
  });
  const complete = (ctx) => {
    const word = ctx.matchBefore(/[:\w+]*/);
    if (!word || (word.from == word.to && !ctx.explicit)) return null;
    const { uri, ls } = server();
    const p = lspPosition(ctx.state.doc, ctx.pos);
    const r = ls.completion(uri, p.line, p.character);
    const items = Array.isArray(r) ? r : r?.items ?? [];
    return {
      from: word.from,
      options: items.map((i) => ({ label: i.label, detail: i.detail,
                                   type: kCompletionKinds[i.kind] ?? "text",
                                   apply: i.insertText ?? i.textEdit?.newText ?? i.label })),
      validFor: /^[:\w+]*$/,
    };
  };
  const goToLabel = (view) => {
    const { uri, ls } = server();
    const p = lspPosition(view.state.doc, view.state.selection.main.head);
    let d = ls.definition(uri, p.line, p.character);
    if (Array.isArray(d)) d = d[0];
    if (!d) return false;
    const at = offsetOf(view.state.doc, d.range.start);
    view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    return true;
  };
  const rename = (view) => {
    const { uri, ls } = server();
    const p = lspPosition(view.state.doc, view.state.selection.main.head);
    let prepared;
    try {
      prepared = ls.prepareRename(uri, p.line, p.character);
    } catch {
      prepared = null;
    }
    if (!prepared) return false;
    const name = options.ask("Rename the label to", prepared.placeholder ??
                             view.state.sliceDoc(offsetOf(view.state.doc, prepared.range.start),
                                                 offsetOf(view.state.doc, prepared.range.end)));
    if (!name) return true;
    try {
      const r = ls.rename(uri, p.line, p.character, name);
      applyEdits(view, r?.changes?.[uri]);
    } catch (e) {
      options.tell?.(e.message);
    }
    return true;
  };
  const format = (view) => {
    const { uri, ls } = server();
    applyEdits(view, ls.formatting(uri, { tabSize: 8, insertSpaces: true }));
    return true;
  };

  const view = new EditorView({
    parent,
    state: EditorState.create({
      doc: options.text,
      extensions: [
        lineNumbers(), highlightActiveLineGutter(), history(), drawSelection(),
        highlightActiveLine(), highlightSelectionMatches(), closeBrackets(),
        musicLanguage(options.words), syntaxHighlighting(highlight),
        lintGutter(), hover, playingLine,
        autocompletion({ override: [complete], activateOnTyping: true }),
        keymap.of([
          { key: "F12", run: goToLabel }, { key: "Mod-b", run: goToLabel },
          { key: "F2", run: rename }, { key: "Shift-Alt-f", run: format },
          ...completionKeymap, ...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab,
        ]),
        EditorView.updateListener.of((u) => {
          if (u.docChanged) {
            lintNow(u.view);
            options.onChange(u.state.doc.toString());
          }
          if (u.selectionSet || u.docChanged) {
            options.onCursor(u.state.doc.lineAt(u.state.selection.main.head).number);
          }
        }),
        EditorView.contentAttributes.of({ "aria-label": "The tune's source (.MUS)" }),
      ],
    }),
  });
  lintNow(view);
  return {
    view,
    text: () => view.state.doc.toString(),
    setText(text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text },
                      selection: { anchor: 0 } });
    },
    cursorLine: () => view.state.doc.lineAt(view.state.selection.main.head).number,
    showPlaying(line) { view.dispatch({ effects: setPlaying.of(line) }); },
    goToLine(line) {
      if (line < 1 || line > view.state.doc.lines) return;
      const at = view.state.doc.line(line).from;
      view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    },
    goToLabel: () => goToLabel(view),
    rename: () => rename(view),
    format: () => format(view),
    focus: () => view.focus(),
  };
}
