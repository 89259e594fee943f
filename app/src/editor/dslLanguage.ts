// The query language as the code editor knows it: configuration, highlighting,
// completion, markers and themes. Registered once per page.
import type { DslParseError } from "../query";
import type { Monaco } from "./monaco";
import type * as api from "monaco-editor/editor/editor.api";

export const DSL_LANGUAGE_ID = "kafkadsl";
export const DSL_MARKER_OWNER = "kafkadsl";
export const DSL_DARK_THEME = "kafka-dsl-dark";
export const DSL_LIGHT_THEME = "kafka-dsl-light";

export const dslLanguageConfiguration: api.languages.LanguageConfiguration = {
  comments: { lineComment: "--" },
  brackets: [
    ["(", ")"],
    ["[", "]"],
  ],
  autoClosingPairs: [
    { open: "(", close: ")" },
    { open: "[", close: "]" },
    { open: "'", close: "'" },
    { open: '"', close: '"' },
  ],
  surroundingPairs: [
    { open: "(", close: ")" },
    { open: "[", close: "]" },
    { open: "'", close: "'" },
    { open: '"', close: '"' },
  ],
};

// First match wins, so the order is the meaning: offset is a statement word,
// timestamp a function word. Whole words only; the identifier rule eats any
// longer word before a keyword could match inside it.
export const dslTokenRules: api.languages.IMonarchLanguage = {
  ignoreCase: true,
  defaultToken: "",
  tokenizer: {
    root: [
      [/--.*$/, "comment"],
      [/'[^']*'/, "string"],
      [/"[^"]*"/, "string"],
      [/-?\d+(\.\d+)?/, "number"],
      [/\b(true|false)\b/, "keyword.boolean"],
      [/\b(FROM|ALERT|WHERE|OFFSET)\b/, "keyword.statement"],
      [/\b(AND|OR|NOT)\b/, "keyword.operator"],
      [/\b(CONTAINS|STARTS_WITH|ENDS_WITH)\b/, "keyword.function"],
      [/\b(topic|timestamp)\b/, "keyword.function"],
      [/\b(earliest|latest)\b/, "keyword.constant"],
      [/\b(key|value|partition|offset|timestamp)\b/, "variable.predefined"],
      [/[=!><]=?/, "operator"],
      [/[()]/, "delimiter.parenthesis"],
      [/[[\]]/, "delimiter.bracket"],
      [/\./, "delimiter"],
      [/[a-zA-Z_]\w*/, "identifier"],
      [/\s+/, "white"],
    ],
  },
};

type ItemKind = "keyword" | "function" | "field" | "operator";

export interface DslCompletionItem {
  label: string;
  kind: ItemKind;
  insertText: string;
  documentation: string;
}

const item = (label: string, kind: ItemKind, insertText: string, documentation: string): DslCompletionItem => ({
  label,
  kind,
  insertText,
  documentation,
});

const STATEMENT_ITEMS = [
  item("FROM", "keyword", "FROM topic('${1:topic_name}') WHERE ${2:condition}", "Query messages from a topic"),
  item("ALERT", "keyword", "ALERT '${1:alert_name}' FROM topic('${2:topic_name}') WHERE ${3:condition}", "Create an alert for matching messages"),
];
const TOPIC_ITEMS = [item("topic", "function", "topic('${1:topic_name}')", "Specify the Kafka topic")];
const OFFSET_ITEMS = [
  item("OFFSET earliest", "keyword", "OFFSET earliest", "Start consuming from the beginning"),
  item("OFFSET latest", "keyword", "OFFSET latest", "Start consuming from the latest offset"),
  item("OFFSET timestamp", "keyword", "OFFSET timestamp('${1:2025-01-01T00:00:00Z}')", "Start consuming from a specific timestamp"),
  item("WHERE", "keyword", "WHERE ", "Filter condition for messages"),
];
const CONDITION_ITEMS = [
  item("value", "field", "value.", "Message value (JSON)"),
  item("key", "field", "key", "Message key"),
  item("partition", "field", "partition", "Message partition"),
  item("offset", "field", "offset", "Message offset"),
  item("AND", "operator", "AND ", "Logical AND"),
  item("OR", "operator", "OR ", "Logical OR"),
  item("NOT", "operator", "NOT ", "Logical NOT"),
  item("CONTAINS", "function", "CONTAINS '${1:text}'", "Check if field contains text"),
  item("STARTS_WITH", "function", "STARTS_WITH '${1:prefix}'", "Check if field starts with text"),
  item("ENDS_WITH", "function", "ENDS_WITH '${1:suffix}'", "Check if field ends with text"),
];

/** The items offered for the text of the current line before the cursor. */
export function completionItemsFor(textBeforeCursor: string): DslCompletionItem[] {
  const text = textBeforeCursor.toUpperCase();
  const has = (word: string) => text.includes(word);
  const items: DslCompletionItem[] = [];
  if (!has("FROM") && !has("ALERT")) items.push(...STATEMENT_ITEMS);
  if (has("FROM") && !has("TOPIC")) items.push(...TOPIC_ITEMS);
  if (has("TOPIC") && !has("WHERE")) items.push(...OFFSET_ITEMS);
  if (has("WHERE")) items.push(...CONDITION_ITEMS);
  return items;
}

export const DSL_TRIGGER_CHARACTERS = [" ", ".", "("];

export function dslCompletionProvider(m: Monaco): api.languages.CompletionItemProvider {
  const kinds: Record<ItemKind, api.languages.CompletionItemKind> = {
    keyword: m.languages.CompletionItemKind.Keyword,
    function: m.languages.CompletionItemKind.Function,
    field: m.languages.CompletionItemKind.Field,
    operator: m.languages.CompletionItemKind.Operator,
  };
  return {
    triggerCharacters: DSL_TRIGGER_CHARACTERS,
    provideCompletionItems(model, position) {
      const word = model.getWordUntilPosition(position);
      const range = new m.Range(position.lineNumber, word.startColumn, position.lineNumber, position.column);
      const before = model.getLineContent(position.lineNumber).slice(0, position.column - 1);
      const suggestions = completionItemsFor(before).map((i, n) => ({
        label: i.label,
        // Without a sort key the editor orders by label; the offered order is the meaning.
        sortText: String(n).padStart(4, "0"),
        kind: kinds[i.kind],
        insertText: i.insertText,
        insertTextRules: i.insertText.includes("${") ? m.languages.CompletionItemInsertTextRule.InsertAsSnippet : undefined,
        // Plain text: never markup taken from anywhere.
        documentation: i.documentation,
        range,
      }));
      return { suggestions };
    },
  };
}

let registered = false;

/** Registers the language once per page; later calls (and React's double effects) do nothing. */
export function registerDslLanguage(m: Monaco): void {
  if (registered || m.languages.getLanguages().some((l) => l.id === DSL_LANGUAGE_ID)) {
    registered = true;
    return;
  }
  registered = true;
  m.languages.register({ id: DSL_LANGUAGE_ID });
  m.languages.setLanguageConfiguration(DSL_LANGUAGE_ID, dslLanguageConfiguration);
  m.languages.setMonarchTokensProvider(DSL_LANGUAGE_ID, dslTokenRules);
  m.languages.registerCompletionItemProvider(DSL_LANGUAGE_ID, dslCompletionProvider(m));
}

// Token colours per class; a second entry is the font style.
type Palette = Record<string, [string, string?]>;

const darkPalette: Palette = {
  "keyword.statement": ["C586C0", "bold"],
  "keyword.operator": ["C586C0"],
  "keyword.function": ["DCDCAA"],
  "keyword.constant": ["4FC1FF"],
  "keyword.boolean": ["569CD6"],
  "variable.predefined": ["9CDCFE"],
  string: ["CE9178"],
  number: ["B5CEA8"],
  operator: ["D4D4D4"],
  comment: ["6A9955", "italic"],
  identifier: ["9CDCFE"],
};

const lightPalette: Palette = {
  "keyword.statement": ["AF00DB", "bold"],
  "keyword.operator": ["AF00DB"],
  "keyword.function": ["795E26"],
  "keyword.constant": ["0000FF"],
  "keyword.boolean": ["0000FF"],
  "variable.predefined": ["001080"],
  string: ["A31515"],
  number: ["098658"],
  operator: ["000000"],
  comment: ["008000", "italic"],
  identifier: ["001080"],
};

const themeRules = (palette: Palette): api.editor.ITokenThemeRule[] =>
  Object.entries(palette).map(([token, [foreground, fontStyle]]) => (fontStyle ? { token, foreground, fontStyle } : { token, foreground }));

export function defineDslThemes(m: Monaco): void {
  m.editor.defineTheme(DSL_DARK_THEME, { base: "vs-dark", inherit: true, rules: themeRules(darkPalette), colors: {} });
  m.editor.defineTheme(DSL_LIGHT_THEME, { base: "vs", inherit: true, rules: themeRules(lightPalette), colors: {} });
}

/** One error marker per parse error, ten columns wide. */
export function markersFor(errors: readonly DslParseError[], errorSeverity: number): api.editor.IMarkerData[] {
  return errors.map((e) => ({
    severity: errorSeverity,
    startLineNumber: e.line,
    startColumn: e.column,
    endLineNumber: e.line,
    endColumn: e.column + 10,
    message: e.suggestion ? `${e.message}\n${e.suggestion}` : e.message,
  }));
}

export function setDslMarkers(m: Monaco, model: api.editor.ITextModel, errors: readonly DslParseError[]): void {
  m.editor.setModelMarkers(model, DSL_MARKER_OWNER, markersFor(errors, m.MarkerSeverity.Error));
}

export function clearDslMarkers(m: Monaco, model: api.editor.ITextModel): void {
  m.editor.setModelMarkers(model, DSL_MARKER_OWNER, []);
}
