// Hover texts as untrusted markdown: the file's text can never become markup.
import type * as api from "monaco-editor/editor/editor.api";

/** A code span that holds any text, backticks included. */
export function codeSpan(text: string): string {
  const longest = Math.max(0, ...(text.match(/`+/g) ?? []).map((run) => run.length));
  const fence = "`".repeat(longest + 1);
  const pad = text.startsWith("`") || text.endsWith("`") ? " " : "";
  return `${fence}${pad}${text}${pad}${fence}`;
}

export function runningGlyphHover(topic: string): api.IMarkdownString {
  return { value: `**Consumer active** on ${codeSpan(topic)}`, isTrusted: false, supportHtml: false };
}
