import type { DslToken, DslTokenType } from "./types";

export const dslKeywords: ReadonlySet<string> = new Set([
  "FROM",
  "ALERT",
  "WHERE",
  "OFFSET",
  "AND",
  "OR",
  "NOT",
  "CONTAINS",
  "STARTS_WITH",
  "ENDS_WITH",
  "topic",
  "timestamp",
  "earliest",
  "latest",
  "true",
  "false",
]);

export const dslOperators: ReadonlySet<string> = new Set(["=", "!=", ">", "<", ">=", "<="]);

const isDigit = (c: string) => c >= "0" && c <= "9";
const isWordStart = (c: string) => (c >= "a" && c <= "z") || (c >= "A" && c <= "Z") || c === "_";
const isWordChar = (c: string) => isWordStart(c) || isDigit(c);

const SINGLE = new Map<string, DslTokenType>([
  ["(", "LPAREN"],
  [")", "RPAREN"],
  ["[", "LBRACKET"],
  ["]", "RBRACKET"],
  [".", "DOT"],
]);

/**
 * Splits query-language text into tokens. Never fails: characters that start
 * no token are dropped. Columns count UTF-16 code units, as the editor does.
 */
export class DslTokenizer {
  input: string;
  pos = 0;
  line = 1;
  column = 1;

  constructor(input: string) {
    this.input = input;
  }

  tokenize(): DslToken[] {
    const tokens: DslToken[] = [];
    while (this.pos < this.input.length) {
      this.skipWhitespace();
      if (this.pos >= this.input.length) break;
      const token = this.nextToken();
      if (token) tokens.push(token);
    }
    tokens.push({ type: "EOF", value: "", line: this.line, column: this.column });
    return tokens;
  }

  /** Moves one character on, keeping line and column. */
  private step(): string {
    const c = this.input[this.pos++];
    if (c === "\n") {
      this.line++;
      this.column = 1;
    } else {
      this.column++;
    }
    return c;
  }

  skipWhitespace(): void {
    const s = this.input;
    while (this.pos < s.length) {
      const c = s[this.pos];
      if (c === " " || c === "\t" || c === "\r" || c === "\n") {
        this.step();
      } else if (c === "-" && s[this.pos + 1] === "-") {
        while (this.pos < s.length && s[this.pos] !== "\n") this.step();
      } else {
        return;
      }
    }
  }

  nextToken(): DslToken | null {
    const s = this.input;
    const c = s[this.pos];
    const next = s[this.pos + 1] ?? "";
    const line = this.line;
    const column = this.column;

    if (c === "'" || c === '"') return this.readString(c, line, column);
    if (isDigit(c) || (c === "-" && isDigit(next))) return this.readNumber(line, column);
    if ((c === "!" || c === ">" || c === "<") && next === "=") {
      this.step();
      this.step();
      return { type: "OPERATOR", value: c + "=", line, column };
    }
    if (c === "=" || c === ">" || c === "<") {
      this.step();
      return { type: "OPERATOR", value: c, line, column };
    }
    const single = SINGLE.get(c);
    if (single !== undefined) {
      this.step();
      return { type: single, value: c, line, column };
    }
    if (isWordStart(c)) return this.readIdentifier(line, column);
    this.step();
    return null;
  }

  readString(quote: string, line: number, column: number): DslToken {
    const s = this.input;
    this.step();
    let content = "";
    while (this.pos < s.length && s[this.pos] !== quote) {
      const c = this.step();
      if (c === "\\" && this.pos < s.length) {
        const e = this.step();
        content += e === "n" ? "\n" : e === "t" ? "\t" : e === "r" ? "\r" : e;
      } else {
        content += c;
      }
    }
    if (this.pos < s.length) this.step();
    return { type: "STRING", value: content, line, column };
  }

  readNumber(line: number, column: number): DslToken {
    const s = this.input;
    const start = this.pos;
    if (s[this.pos] === "-") this.step();
    while (this.pos < s.length && (isDigit(s[this.pos]) || s[this.pos] === ".")) this.step();
    return { type: "NUMBER", value: s.slice(start, this.pos), line, column };
  }

  readIdentifier(line: number, column: number): DslToken {
    const s = this.input;
    const start = this.pos;
    while (this.pos < s.length && isWordChar(s[this.pos])) this.step();
    const word = s.slice(start, this.pos);
    const upper = word.toUpperCase();
    if (dslKeywords.has(upper) || dslKeywords.has(word)) {
      if (word === "true" || word === "false") return { type: "BOOLEAN", value: word, line, column };
      return { type: "KEYWORD", value: upper, line, column };
    }
    return { type: "IDENTIFIER", value: word, line, column };
  }
}

export function tokenize(input: string): DslToken[] {
  return new DslTokenizer(input).tokenize();
}
