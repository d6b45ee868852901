// The calls of the dezazur package (index.js).

/** A file's or a tune's bytes: text is taken as UTF-8. */
export type Bytes = string | Uint8Array | ArrayBuffer | ArrayBufferView;

/** A tune: a ".MUS" text or bytes (named "tune.mus"), or bytes with their name. */
export type Tune = Bytes | { name: string; data: Bytes };

export interface LoadOptions {
  /** The program's wasm compiled already (a worklet gets it from its page). */
  module?: WebAssembly.Module;
  /** The bytes of dezazur.wasm, when it is not to be fetched beside index.js. */
  wasm?: BufferSource;
}

export interface RunOptions {
  /** Standard input (empty when not given). */
  stdin?: Bytes;
}

export interface RunResult {
  /** The exit code: 0 done, 1 failed, 2 a bad command line or range. */
  code: number;
  stdout: string;
  stderr: string;
  stdoutBytes: Uint8Array;
  stderrBytes: Uint8Array;
  /** The files the run wrote or changed, by their path in the folder. */
  files: Record<string, Uint8Array>;
}

export interface Diagnostic {
  /** From 1; 0: about the file as a whole. */
  line: number;
  /** From 1, in UTF-16 code units; 0: no column. */
  column: number;
  /** Past the word the finding names (UTF-16, from 1); the line's end without a column. */
  endColumn: number;
  /** The column as the native program prints it: the byte of the line, from 1. */
  byteColumn: number;
  severity: "error" | "warning" | "note";
  message: string;
}

export interface CompileOptions {
  /** The source's name, as the log names it (default "tune.mus"). */
  name?: string;
  /** A warning fails the compile (-Werror). */
  werror?: boolean;
}

export interface CompileResult {
  ok: boolean;
  /** The .PLW file's bytes; null when the compile failed. */
  plw: Uint8Array | null;
  /** The count of phases (0 when it failed). */
  phases: number;
  /** The source line of each phase: phaseLines[i] for phase i + 1. */
  phaseLines: number[];
  /** In the native --compile's order. */
  diagnostics: Diagnostic[];
  /** The compile's log lines ("- ...", the one "! ERROR: ..."). */
  log: string[];
}

/** The import options of the command line. */
export interface ImportOptions {
  /** --channel: 1..16 (default: the channel with the most notes, not the drums). */
  channel?: number;
  /** --track: 1.. (default: every track). */
  track?: number;
  /** --voice: "lowest" (default: the highest note at each moment). */
  voice?: string;
  /** --transpose: semitones. */
  transpose?: number;
  /** --seconds: the import ends there. */
  seconds?: number;
}

export interface ImportTuneOptions extends ImportOptions {
  /** The tune's name; its extension names its kind (.mid, .rtttl, .bas, .play). */
  name?: string;
}

export interface ImportResult {
  /** False: the import refused the tune (its error line last in log). */
  ok: boolean;
  /** True when text holds a source made from the tune. */
  made: boolean;
  /** The ".MUS" source made. */
  text: string;
  /** The import's findings, positions in text. */
  diagnostics: Diagnostic[];
  log: string[];
}

/** A voice of a MIDI file: what importTune's channel and track options take. */
export interface MidiVoice {
  channel: number;
  /** 0: every track. */
  track: number;
  notes: number;
  /** MIDI note numbers (A 440 Hz = 69). */
  lowest: number;
  highest: number;
  /** A channel of one track (track > 0): the track's or instrument's name. */
  name?: string;
  /** Its General MIDI program 1..128 and that program's name; null: none given. */
  program?: number | null;
  programName?: string | null;
  /** The most notes it sounds at once. */
  mostAtOnce?: number;
  /** The voice the import plays when no channel or track is given. */
  chosen?: boolean;
}

export interface RangeOptions {
  /** A phase, ":LABEL" or "@LINE". */
  begin?: number | string;
  end?: number | string;
  /** Play the range once: passing its end stops the tune. */
  once?: boolean;
}

/** plw, pas, h, and the render's formats this build writes (exportFormats()). */
export type ExportFormat = "plw" | "pas" | "h" | "wav" | "mid" | "rtttl" | "bas" | "beep" | "grub" |
                           "lmp" | "pcs" | "wad" | (string & {});

/** A row of the program's table of render formats. */
export interface RenderFormat {
  /** The --format name and the file's extension. */
  name: string;
  /** Another extension of the same format. */
  alias: string | null;
  kind: "audio" | "midi" | "text" | "game";
  /** Takes loop (the loop tagged in the file). */
  loop: boolean;
  /** Takes rate (a sample rate). */
  rate: boolean;
  /** This build writes it (its audio files are WAV alone). */
  written: boolean;
}

export interface ExportOptions extends ImportOptions, RangeOptions {
  /** The tune's name when tune is a text or bytes. */
  name?: string;
  /** wav: the sample rate, 8000..192000 (default 48000). */
  rate?: number;
  /** wav: the intro and one pass of the loop, with its loop tags. */
  loop?: boolean;
}

export interface PlayerOptions extends ImportOptions, RangeOptions {
  /** The tune's name when tune is a text or bytes. */
  name?: string;
  /** Default 48000. */
  sampleRate?: number;
}

/** The status window's cells as the console shows them. */
export interface StatusCells {
  position: string;
  state: string;
  speed: string;
  watch: string;
  link: string;
}

export interface PlayerState {
  /** The ticks the clock fired since the player's start. */
  tick: number;
  /** The samples rendered. */
  sample: number;
  /** The tune's count of phases. */
  phases: number;
  position: number;
  /** The source line of the phase at position (0 for a .PLW file). */
  line: number;
  playing: boolean;
  linked: boolean;
  /** 1 (HYPERFAST) .. 6 (HYPERSLOW). */
  speed: number;
  begin: number;
  end: number;
  atEnd: boolean;
  cells: StatusCells;
}

export class Player {
  readonly sampleRate: number;
  /** What the load said on standard error (the compile's log and findings). */
  readonly log: string;
  /** The next frames (mono, 16 bits); float samples are value / 32768. */
  render(frames: number): Int16Array;
  /**
   * The next out.length frames into out, allocating nothing (for an audio
   * callback): an Int16Array gets the samples, a Float32Array them / 32768.
   */
  renderInto<T extends Int16Array | Float32Array>(out: T): T;
  readonly state: PlayerState;
  readonly tick: number;
  readonly position: number;
  readonly line: number;
  readonly playing: boolean;
  readonly speed: number;
  readonly cells: StatusCells;
  play(): this;
  stop(): this;
  link(): this;
  unlink(): this;
  reset(): this;
  restart(): this;
  setSpeed(speed: number): this;
  setRange(begin: number, end: number): this;
  close(): void;
}

export interface Position {
  line: number;
  character: number;
}
export interface Range {
  start: Position;
  end: Position;
}
export interface LspDiagnostic {
  range: Range;
  severity: number;
  source: string;
  message: string;
}
export interface TextEdit {
  range: Range;
  newText: string;
}
export interface Location {
  uri: string;
  range: Range;
}

/** The language server's answers (the Language Server Protocol's results). */
export class LanguageServer {
  readonly capabilities: Record<string, unknown>;
  /** The diagnostics last published for each URI. */
  readonly diagnostics: Map<string, LspDiagnostic[]>;
  /** Called with every notification the server sends. */
  onNotification: ((message: { method: string; params: unknown }) => void) | null;
  request(method: string, params: unknown): any;
  notify(method: string, params: unknown): void;
  /** Opens (or replaces) a document's text; gives its diagnostics. */
  open(uri: string, text: string): LspDiagnostic[];
  close(uri: string): void;
  hover(uri: string, line: number, character: number):
      { contents: { kind: string; value: string }; range?: Range } | null;
  completion(uri: string, line: number, character: number):
      { isIncomplete: boolean; items: Array<{ label: string; kind?: number; detail?: string;
                                              insertText?: string }> } | null;
  definition(uri: string, line: number, character: number): Location | null;
  references(uri: string, line: number, character: number): Location[] | null;
  highlight(uri: string, line: number, character: number): Array<{ range: Range }> | null;
  prepareRename(uri: string, line: number, character: number):
      { range: Range; placeholder: string } | null;
  rename(uri: string, line: number, character: number, newName: string):
      { changes: Record<string, TextEdit[]> } | null;
  formatting(uri: string, options?: { tabSize: number; insertSpaces: boolean }): TextEdit[] | null;
  symbols(uri: string): Array<{ name: string; detail?: string; kind: number; range: Range;
                                selectionRange: Range; children?: unknown[] }> | null;
}

export class DezazurError extends Error {
  /** The exit code the command line gave. */
  readonly code: number;
  /** What the program said on standard error. */
  readonly stderr: string;
}

export class Dezazur {
  readonly module: WebAssembly.Module;
  /** False for dezazur/core, whose languageServer() throws. */
  readonly hasLanguageServer: boolean;
  /** The program's table of render formats. */
  readonly renderFormats: readonly RenderFormat[];
  /** The formats exportTune writes. */
  exportFormats(): ExportFormat[];
  run(args: string[], files?: Record<string, Bytes>, options?: RunOptions): Promise<RunResult>;
  compile(text: Bytes, options?: CompileOptions): CompileResult;
  importTune(bytes: Bytes, options?: ImportTuneOptions): ImportResult;
  midiVoices(bytes: Bytes): MidiVoice[];
  exportTune(tune: Tune, format: ExportFormat, options?: ExportOptions): Promise<Uint8Array>;
  player(tune: Tune, options?: PlayerOptions): Promise<Player>;
  languageServer(): LanguageServer;
}

export function load(options?: LoadOptions): Promise<Dezazur>;
export function run(args: string[], files?: Record<string, Bytes>,
                    options?: RunOptions): Promise<RunResult>;
export function compile(text: Bytes, options?: CompileOptions): Promise<CompileResult>;
export function importTune(bytes: Bytes, options?: ImportTuneOptions): Promise<ImportResult>;
export function midiVoices(bytes: Bytes): Promise<MidiVoice[]>;
export function exportTune(tune: Tune, format: ExportFormat,
                           options?: ExportOptions): Promise<Uint8Array>;
export function player(tune: Tune, options?: PlayerOptions): Promise<Player>;
export function languageServer(): Promise<LanguageServer>;
export function exportFormats(): Promise<ExportFormat[]>;
