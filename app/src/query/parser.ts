import { DslTokenizer } from "./tokenizer";
import type {
  ComparisonOperator,
  ConditionNode,
  DslFunctionName,
  DslOffset,
  DslParseError,
  DslParseResult,
  DslStatement,
  DslToken,
  DslTokenType,
  RunningQueryPosition,
} from "./types";

/**
 * How deep parentheses and NOT may nest. Far above anything written by hand;
 * it keeps a pathological text from exhausting the call stack.
 */
export const MAX_NESTING_DEPTH = 256;

/** Thrown by `expect` to abandon the statement being read. */
class StatementAbandoned extends Error {}

const SIMILAR_CANDIDATES = ["OFFSET", "WHERE", "FROM", "ALERT", "CONTAINS", "AND", "OR"];
const FUNCTION_NAMES: ReadonlySet<string> = new Set(["CONTAINS", "STARTS_WITH", "ENDS_WITH"]);

/** True when `word` is one or two edits (by position, plus length difference) from `candidate`. */
export function isSimilar(word: string, candidate: string): boolean {
  if (word === candidate) return false;
  const diff = Math.abs(word.length - candidate.length);
  if (diff > 2) return false;
  const shorter = Math.min(word.length, candidate.length);
  let count = diff;
  for (let i = 0; i < shorter; i++) {
    if (word[i] !== candidate[i]) count++;
  }
  return count === 1 || count === 2;
}

/** Reads the longest leading decimal of a NUMBER token's text ("1.2.3" reads as 1.2). */
function readLeadingNumber(text: string): number {
  const m = /^-?\d+(?:\.\d+)?/.exec(text);
  return m ? Number(m[0]) : 0;
}

export class DslParser {
  tokens: DslToken[];
  pos = 0;
  errors: DslParseError[] = [];
  private depth = 0;

  constructor(tokens: DslToken[]) {
    this.tokens = tokens;
  }

  parse(): DslParseResult {
    const statements: DslStatement[] = [];
    while (!this.isAtEnd()) {
      try {
        const statement = this.parseStatement();
        if (statement) statements.push(statement);
      } catch (e) {
        if (!(e instanceof StatementAbandoned)) throw e;
        this.depth = 0;
        this.synchronize();
      }
    }
    return { statements, errors: this.errors };
  }

  parseStatement(): DslStatement | null {
    if (this.check("KEYWORD", "ALERT")) return this.parseAlert();
    if (this.check("KEYWORD", "FROM")) return this.parseFrom();
    this.advance();
    return null;
  }

  parseAlert(): DslStatement {
    const line = this.advance().line;
    const alertName = this.expect("STRING").value;
    this.expect("KEYWORD", "FROM");
    return this.parseRest("alert", line, alertName);
  }

  parseFrom(): DslStatement {
    const line = this.advance().line;
    return this.parseRest("query", line);
  }

  private parseRest(type: "query" | "alert", line: number, alertName?: string): DslStatement {
    const topicName = this.parseTopic();
    this.skipUnexpectedTokens();
    const offset = this.parseOffset();
    this.skipUnexpectedTokens();
    const whereCondition = this.parseWhere();
    const statement: DslStatement = { type } as DslStatement;
    if (type === "alert") statement.alertName = alertName;
    statement.topicName = topicName;
    statement.offset = offset;
    if (whereCondition) statement.whereCondition = whereCondition;
    statement.line = line;
    return statement;
  }

  skipUnexpectedTokens(): void {
    while (this.check("IDENTIFIER")) {
      const token = this.peek();
      const upper = token.value.toUpperCase();
      const candidate = SIMILAR_CANDIDATES.find((c) => this.isSimilar(upper, c));
      if (candidate) {
        this.addErrorAt(
          token,
          `Unexpected token '${token.value}'. Did you mean '${candidate}'?`,
          `Replace '${token.value}' with '${candidate}'`,
        );
      }
      this.advance();
    }
  }

  isSimilar(word: string, candidate: string): boolean {
    return isSimilar(word, candidate);
  }

  parseTopic(): string {
    this.expect("KEYWORD", "TOPIC");
    this.expect("LPAREN");
    const name = this.expect("STRING").value;
    this.expect("RPAREN");
    return name;
  }

  parseOffset(): DslOffset {
    if (!this.check("KEYWORD", "OFFSET")) return "latest";
    this.advance();
    if (this.check("KEYWORD", "EARLIEST")) {
      this.advance();
      return "earliest";
    }
    if (this.check("KEYWORD", "LATEST")) {
      this.advance();
      return "latest";
    }
    if (this.check("KEYWORD", "TIMESTAMP")) {
      const word = this.advance();
      if (!this.check("LPAREN")) {
        this.addErrorAt(
          word,
          "timestamp requires a value: timestamp('2024-01-01T00:00:00Z')",
          "Add timestamp value in parentheses",
        );
        return "latest";
      }
      this.advance();
      if (!this.check("STRING")) {
        this.addError("timestamp requires a date string, e.g. timestamp('2024-01-01T00:00:00Z')", "Add a date string");
        return "latest";
      }
      const value = this.advance().value;
      if (this.check("RPAREN")) this.advance();
      else this.addError("Missing closing parenthesis after timestamp value");
      return { timestamp: value };
    }
    const token = this.peek();
    this.addError(
      `Invalid OFFSET value '${token.value}'. Use 'earliest', 'latest', or 'timestamp('...')'`,
      "Valid options: earliest, latest, timestamp('2024-01-01')",
    );
    if (!this.isAtEnd()) this.advance();
    return "latest";
  }

  parseWhere(): ConditionNode | undefined {
    if (!this.check("KEYWORD", "WHERE")) return undefined;
    this.advance();
    return this.parseOr();
  }

  parseOr(): ConditionNode {
    let left = this.parseAnd();
    while (this.check("KEYWORD", "OR")) {
      this.advance();
      const right = this.parseAnd();
      left = { type: "logical", operator: "OR", left, right };
    }
    return left;
  }

  parseAnd(): ConditionNode {
    let left = this.parseNot();
    while (this.check("KEYWORD", "AND")) {
      this.advance();
      const right = this.parseNot();
      left = { type: "logical", operator: "AND", left, right };
    }
    return left;
  }

  parseNot(): ConditionNode {
    if (!this.check("KEYWORD", "NOT")) return this.parsePrimary();
    this.advance();
    this.enterNesting();
    const operand = this.parseNot();
    this.depth--;
    return { type: "logical", operator: "NOT", left: operand };
  }

  parsePrimary(): ConditionNode {
    if (this.check("LPAREN")) {
      this.advance();
      this.enterNesting();
      const inner = this.parseOr();
      this.depth--;
      this.expect("RPAREN");
      return inner;
    }
    const field = this.parseFieldPath();
    const token = this.peek();
    if (token.type === "KEYWORD" && FUNCTION_NAMES.has(token.value)) {
      this.advance();
      const argument = this.expect("STRING").value;
      return { type: "function", name: token.value as DslFunctionName, field, argument };
    }
    if (token.type === "OPERATOR") {
      this.advance();
      return { type: "comparison", field, operator: token.value as ComparisonOperator, value: this.parseValue() };
    }
    this.addError("Expected operator or function after field path");
    return { type: "comparison", field, operator: "=", value: "" };
  }

  parseFieldPath(): string[] {
    const first = this.peek();
    if (first.type !== "IDENTIFIER" && first.type !== "KEYWORD") {
      this.addError(`Expected field name, got ${first.type}`);
      return ["value"];
    }
    this.advance();
    const path = [segmentOf(first)];
    for (;;) {
      if (this.check("DOT")) {
        this.advance();
        const name = this.peek();
        if (name.type !== "IDENTIFIER" && name.type !== "KEYWORD") {
          this.addError("Expected field name after '.'");
          break;
        }
        this.advance();
        path.push(segmentOf(name));
      } else if (this.check("LBRACKET")) {
        this.advance();
        const index = this.expect("NUMBER").value;
        this.expect("RBRACKET");
        path.push(`[${index}]`);
      } else {
        break;
      }
    }
    return path;
  }

  parseValue(): string | number | boolean {
    const token = this.peek();
    if (token.type === "STRING") {
      this.advance();
      return token.value;
    }
    if (token.type === "NUMBER") {
      this.advance();
      return readLeadingNumber(token.value);
    }
    if (token.type === "BOOLEAN") {
      this.advance();
      return token.value === "true";
    }
    this.addError("Expected value (string, number, or boolean)");
    if (!this.isAtEnd()) this.advance();
    return "";
  }

  private enterNesting(): void {
    if (++this.depth > MAX_NESTING_DEPTH) {
      this.addError(`Expression nested too deeply (more than ${MAX_NESTING_DEPTH} levels)`);
      throw new StatementAbandoned();
    }
  }

  peek(): DslToken {
    return this.tokens[this.pos];
  }

  advance(): DslToken {
    const token = this.tokens[this.pos];
    if (token.type !== "EOF") this.pos++;
    return token;
  }

  isAtEnd(): boolean {
    return this.peek().type === "EOF";
  }

  check(type: DslTokenType, value?: string): boolean {
    const token = this.peek();
    return token.type === type && (value === undefined || token.value === value);
  }

  expect(type: DslTokenType, value?: string): DslToken {
    if (this.check(type, value)) return this.advance();
    const found = this.peek();
    const wanted = value === undefined ? type : `${type} '${value}'`;
    this.addErrorAt(found, `Expected ${wanted}, got ${found.type} '${found.value}'`);
    throw new StatementAbandoned();
  }

  addError(message: string, suggestion?: string): void {
    this.addErrorAt(this.peek(), message, suggestion);
  }

  addErrorAt(token: DslToken, message: string, suggestion?: string): void {
    const error: DslParseError = { message, line: token.line, column: token.column };
    if (suggestion !== undefined) error.suggestion = suggestion;
    this.errors.push(error);
  }

  /** Skips to the next statement start so that one bad statement costs only itself. */
  synchronize(): void {
    while (!this.isAtEnd() && !this.check("KEYWORD", "FROM") && !this.check("KEYWORD", "ALERT")) this.advance();
  }
}

function segmentOf(token: DslToken): string {
  return token.type === "KEYWORD" ? token.value.toLowerCase() : token.value;
}

export function parseDsl(text: string): DslParseResult {
  return new DslParser(new DslTokenizer(text).tokenize()).parse();
}

export function getAlertStatements(statements: DslStatement[]): DslStatement[] {
  return statements.filter((s) => s.type === "alert");
}

export function getQueryStatements(statements: DslStatement[]): DslStatement[] {
  return statements.filter((s) => s.type === "query");
}

export function offsetsEqual(a: DslOffset, b: DslOffset): boolean {
  if (typeof a === "string" || typeof b === "string") {
    return typeof a === "string" && a === b;
  }
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object") return false;
  return typeof a.timestamp === "string" && a.timestamp === b.timestamp;
}

/** The line of the statement a running query belongs to, after edits may have moved it. */
export function findStatementLine(query: RunningQueryPosition, statements: DslStatement[]): number {
  let best: DslStatement | undefined;
  for (const s of statements) {
    if (s.topicName !== query.topicName || !offsetsEqual(s.offset, query.offset)) continue;
    if (!best || Math.abs(s.line - query.originalLine) < Math.abs(best.line - query.originalLine)) best = s;
  }
  return best ? best.line : query.originalLine;
}
