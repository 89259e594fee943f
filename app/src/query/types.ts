// Records of the page's query language, filters, query files and alerts.

// The consumed-message record is the bridge's own.
export type { KafkaMessage, MessageFormat, MessageHeader, TimestampType } from "../bridge/types";
import type { KafkaMessage } from "../bridge/types";

// ---- query language ----

export type DslTokenType =
  | "EOF"
  | "OPERATOR"
  | "LPAREN"
  | "RPAREN"
  | "LBRACKET"
  | "RBRACKET"
  | "DOT"
  | "STRING"
  | "NUMBER"
  | "BOOLEAN"
  | "KEYWORD"
  | "IDENTIFIER";

export interface DslToken {
  type: DslTokenType;
  value: string;
  line: number;
  column: number;
}

export type ComparisonOperator = "=" | "!=" | ">" | "<" | ">=" | "<=";

export interface ComparisonNode {
  type: "comparison";
  field: string[];
  operator: ComparisonOperator;
  value: string | number | boolean;
}

export interface LogicalNode {
  type: "logical";
  operator: "AND" | "OR" | "NOT";
  left: ConditionNode;
  right?: ConditionNode;
}

export type DslFunctionName = "CONTAINS" | "STARTS_WITH" | "ENDS_WITH";

export interface FunctionNode {
  type: "function";
  name: DslFunctionName;
  field: string[];
  argument: string;
}

export type ConditionNode = ComparisonNode | LogicalNode | FunctionNode;

export type DslOffset = "earliest" | "latest" | { timestamp: string };

export interface DslStatement {
  type: "query" | "alert";
  alertName?: string;
  topicName: string;
  offset: DslOffset;
  whereCondition?: ConditionNode;
  line: number;
}

export interface DslParseError {
  message: string;
  line: number;
  column: number;
  suggestion?: string;
}

export interface DslParseResult {
  statements: DslStatement[];
  errors: DslParseError[];
}

/** The fields of a running query that locating its statement needs. */
export interface RunningQueryPosition {
  topicName: string;
  offset: DslOffset;
  originalLine: number;
}

// ---- filters ----

export type FilterType = "text" | "key" | "jsonPath" | "partition" | "isJson" | "header";

export type TextMatchOperator = "contains" | "equals" | "startsWith" | "endsWith" | "regex";

export interface MessageFilter {
  id: string;
  type: FilterType;
  label: string;
  enabled: boolean;
  value?: string;
  operator?: TextMatchOperator;
  partition?: number;
  boolValue?: boolean;
  headerKey?: string;
  headerValue?: string;
}

export type AlertCondition = MessageFilter;

// ---- query files ----

export interface QueryFile {
  id: string;
  clusterId: string;
  name: string;
  content: string;
  createdAt: string;
  updatedAt: string;
}

// ---- alerts ----

export interface AlertDefinition {
  id: string;
  clusterId: string;
  name: string;
  topicName: string;
  whereCondition?: ConditionNode;
  conditions?: AlertCondition[];
  sourceQueryFileId?: string;
  enabled: boolean;
  offset: DslOffset;
  createdAt: string;
  updatedAt: string;
}

export interface TriggeredAlert {
  id: string;
  alertId: string;
  alertName: string;
  clusterId: string;
  topicName: string;
  message: KafkaMessage;
  triggeredAt: string;
  isRead: boolean;
}

export interface LegacyAlert {
  id: string;
  clusterId: string;
  name: string;
  topicName: string;
  query: string;
  enabled: boolean;
}

/** One message of a flush with the consumer that read it. */
export interface ConsumedMessage {
  consumerId: string;
  message: KafkaMessage;
}
